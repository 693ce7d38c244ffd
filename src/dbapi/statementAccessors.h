#pragma once

#include <array>

// The statements of a database object's base, as its header lists them: an
// X-macro per base, `#define KL_DBAPI_X_STATEMENTS(X) X(Name1) X(Name2) ...`,
// gives each statement its accessor getPrepared<Name>, its member and its
// entry in the statement listing of CDBAPI.
//
// In the class (public):   KL_DBAPI_DECLARE_STATEMENTS(KL_DBAPI_X_STATEMENTS)
//                          KL_DBAPI_DECLARE_LIST_STATEMENTS(KL_DBAPI_X_LIST_STATEMENTS)
// In the class (private):  KL_DBAPI_STATEMENT_MEMBERS(KL_DBAPI_X_STATEMENTS, KL_DBAPI_X_LIST_STATEMENTS)
//                          (KL_DBAPI_NO_STATEMENTS where the base has no list statement)
// In its constructor:      registerStatements(m_Statements.data(), static_cast<int>(m_Statements.size()));
// In its source, one per statement, the text as an expression built by CDBStatement:
//                          KL_DBAPI_STATEMENT(Class, Name, CDBStatement::select(...))
// The text is built and prepared on the first call of the accessor only.

#define KL_DBAPI_NO_STATEMENTS(X)

#define KL_DBAPI_DECLARE_ACCESSOR(name) QSqlQuery* getPrepared##name();
#define KL_DBAPI_DECLARE_LIST_ACCESSOR(name) CDBPreparedStatement* getPrepared##name();
#define KL_DBAPI_DECLARE_STATEMENTS(list) list(KL_DBAPI_DECLARE_ACCESSOR)
#define KL_DBAPI_DECLARE_LIST_STATEMENTS(list) list(KL_DBAPI_DECLARE_LIST_ACCESSOR)

#define KL_DBAPI_ENUM_ENTRY(name) e##name,
#define KL_DBAPI_STATEMENT_MEMBERS(plain, lists)                                                                    \
    enum TStatement                                                                                                 \
    {                                                                                                               \
        plain(KL_DBAPI_ENUM_ENTRY) eStatementCount                                                                  \
    };                                                                                                              \
    enum TListStatement                                                                                             \
    {                                                                                                               \
        lists(KL_DBAPI_ENUM_ENTRY) eListStatementCount                                                              \
    };                                                                                                              \
    std::array<QSqlQuery, eStatementCount> m_Statements;                                                            \
    [[maybe_unused]] std::array<CDBPreparedStatement, eListStatementCount> m_ListStatements;

// The accessor of a plain statement: a failed prepare is the mapped database
// error of the connection (CDBAPIFrame::preparedQuery).
#define KL_DBAPI_STATEMENT(owner, name, ...)                                                                        \
    QSqlQuery* owner::getPrepared##name()                                                                           \
    {                                                                                                               \
        return preparedQuery(m_Statements[e##name], []() -> QString { return __VA_ARGS__; });                       \
    }

// The accessor of a statement whose failed prepare is reported as
// Exceptions::CDBAPIException 40 / 401 under the accessor's name.
#define KL_DBAPI_REPORTED_STATEMENT(owner, name, ...)                                                               \
    QSqlQuery* owner::getPrepared##name()                                                                           \
    {                                                                                                               \
        return preparedReportedQuery(m_Statements[e##name], []() -> QString { return __VA_ARGS__; },                \
                                     "getPrepared" #name);                                                          \
    }

// The accessor of a statement on a value list (CDBPreparedStatement).
#define KL_DBAPI_LIST_STATEMENT(owner, name, ...)                                                                   \
    CDBPreparedStatement* owner::getPrepared##name()                                                                \
    {                                                                                                               \
        return preparedList(m_ListStatements[e##name], []() -> QString { return __VA_ARGS__; });                    \
    }
