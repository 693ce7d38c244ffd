#include "dbapi/CDBAPI.h"

#include <cxxabi.h>

#include "dbapi/CDBScopedQuery.h"
#include "dbapi/CDBStatementCatalogue.h"
#include "dbapi/raiseDBExceptions.h"
#include "threading/logging/createLogStream.h"

namespace
{
struct TStatementEntry
{
    const char* name;
    QSqlQuery* (CDBAPI::*accessor)();
};

struct TListStatementEntry
{
    const char* name;
    CDBPreparedStatement* (CDBAPI::*accessor)();
};

#define KL_DBAPI_PLAIN_ENTRY(name) {"getPrepared" #name, &CDBAPI::getPrepared##name},
const TStatementEntry s_Statements[] = {KL_DBAPI_PLAIN_STATEMENTS(KL_DBAPI_PLAIN_ENTRY)
                                            KL_DBAPI_ROW_STATEMENTS(KL_DBAPI_PLAIN_ENTRY)
                                                KL_DBAPI_COMPOUND_STATEMENTS(KL_DBAPI_PLAIN_ENTRY)};
#undef KL_DBAPI_PLAIN_ENTRY

#define KL_DBAPI_LIST_ENTRY(name) {"getPrepared" #name, &CDBAPI::getPrepared##name},
const TListStatementEntry s_ListStatements[] = {KL_DBAPI_LIST_STATEMENTS(KL_DBAPI_LIST_ENTRY)};
#undef KL_DBAPI_LIST_ENTRY
} // namespace

CDBAPI::CDBAPI(const QString& name, const QString& databaseName)
    : m_Connection(name, databaseName)
{
}

CDBAPI::CDBAPI(const QString& name, const QString& databaseName, const CDBConnectionSettings& settings)
    : m_Connection(name, databaseName, settings)
{
}

CDBAPI::~CDBAPI()
{
    CDBAPI::cleanUpRessources();
}

void CDBAPI::cleanUpRessources()
{
    try {
        if (!m_Connection.isValid())
            return;
        for (QSqlQuery& statement : m_Prepared)
            statement.clear();
    } catch (abi::__forced_unwind&) {
        KL_DEBUG << "forced unwind";
        throw;
    } catch (CException* exception) {
        KL_CRITICAL << "Failed to CleanUpRessources failed." << exception->what();
        delete exception;
    } catch (int value) {
        KL_CRITICAL << "Failed to CleanUpRessources failed." << "catched int:" << value;
    } catch (...) {
        KL_CRITICAL << "Failed to CleanUpRessources failed." << "Unkown exception.";
    }
}

QStringList CDBAPI::statementNames()
{
    QStringList names;
    for (const TStatementEntry& entry : s_Statements)
        names.append(QLatin1String(entry.name));
    for (const TListStatementEntry& entry : s_ListStatements)
        names.append(QLatin1String(entry.name));
    return names;
}

QString CDBAPI::listAllStatements()
{
    QString listing;
    for (const TStatementEntry& entry : s_Statements) {
        const QSqlQuery* statement = (this->*entry.accessor)();
        listing += QLatin1String(entry.name) + QStringLiteral(":\n\t") + statement->lastQuery() + QLatin1Char('\n');
    }
    for (const TListStatementEntry& entry : s_ListStatements) {
        const CDBPreparedStatement* statement = (this->*entry.accessor)();
        listing += QLatin1String(entry.name) + QStringLiteral(":\n\t") + statement->getQuery() + QLatin1Char('\n');
    }
    return listing;
}

QString CDBAPI::listPreparedStatements()
{
    // One line per catalogue entry whose statement this object has: the
    // label, the statement's text (a list statement's with its last bound
    // values) and a line feed. Entries of statements not built into the
    // object are left out.
    QString listing;
    const int count = CDBStatementCatalogue::size();
    for (int index = 0; index < count; ++index) {
        const QByteArray accessor = "getPrepared" + CDBStatementCatalogue::statementName(index).toLatin1();
        QString text;
        bool found = false;
        for (const TStatementEntry& entry : s_Statements) {
            if (accessor == entry.name) {
                text = (this->*entry.accessor)()->lastQuery();
                found = true;
                break;
            }
        }
        for (const TListStatementEntry& entry : s_ListStatements) {
            if (found)
                break;
            if (accessor == entry.name) {
                text = (this->*entry.accessor)()->executedQuery();
                found = true;
            }
        }
        if (found)
            listing += CDBStatementCatalogue::label(index) + text + QLatin1Char('\n');
    }
    return listing;
}

bool CDBAPI::executeQuery(QSqlQuery* query)
{
    return m_Connection.executeQuery(*query);
}

QSqlQuery* CDBAPI::preparedQuery(TStatement statement, QString (*buildText)())
{
    QSqlQuery& member = m_Prepared[statement];
    if (!member.lastQuery().isEmpty())
        return &member;
    const QString text = buildText();
    // A prepare that meets a lost connection re-establishes it; one more
    // attempt then runs on the new session.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSqlQuery query(m_Connection.getConnection());
        if (query.prepare(text)) {
            member = query;
            m_Connection.trackQuery(&member);
            return &member;
        }
        m_Connection.checkLastError(query);
    }
    const QByteArray message =
        QStringLiteral("ConnectionError caused by %1 - server connection lost while preparing")
            .arg(m_Connection.getConnectionName())
            .toLatin1();
    raiseCDataBaseConnectionError("preparedQuery", __FILE__, __LINE__, message.constData(), 1, 2006, nullptr);
}

QSqlQuery* CDBAPI::preparedReportedQuery(TStatement statement, QString (*buildText)(), const char* origin)
{
    QSqlQuery& member = m_Prepared[statement];
    if (!member.lastQuery().isEmpty())
        return &member;
    const QString text = buildText();
    QSqlQuery query(m_Connection.getConnection());
    if (!query.prepare(text)) {
        const QByteArray details = text.toLocal8Bit();
        raiseCDBAPIException(origin, __FILE__, __LINE__, details.constData(), 40, 401, nullptr,
                             "Failed to prepare Statement.");
    }
    member = query;
    m_Connection.trackQuery(&member);
    return &member;
}

CDBPreparedStatement* CDBAPI::preparedList(TListStatement statement, QString (*buildText)())
{
    CDBPreparedStatement& member = m_PreparedLists[statement];
    if (member.isPrepared())
        return &member;
    CDBPreparedStatement prepared;
    prepared.prepare(m_Connection.getDriver(), buildText());
    member = prepared;
    return &member;
}

bool CDBAPI::executeListStatement(CDBPreparedStatement& statement, int& rowsAffected)
{
    rowsAffected = -1;
    CDBScopedQuery scoped(m_Connection);
    QSqlQuery& query = scoped.query();
    const QString text = statement.executedQuery();
    if (!query.prepare(text)) {
        // Throws unless the connection was lost outside a transaction; then
        // the re-established connection gets one more attempt.
        m_Connection.checkLastError(query);
        if (!query.prepare(text)) {
            m_Connection.checkLastError(query);
            return false;
        }
    }
    statement.bindTo(query);
    if (!m_Connection.executeQuery(query))
        return false;
    rowsAffected = query.isSelect() ? m_Connection.rowCount(query) : m_Connection.numRowsAffected(query);
    return true;
}

void CDBAPI::raiseOperationFailure(const char* origin, const char* file, int line, int primaryCode,
                                   int secondaryCode, const char* subException, const CException* cause) const
{
    const QByteArray details = QStringLiteral("[%1]\nQuery: %2")
                                   .arg(m_Connection.getConnectionName(), m_Connection.getLastQuery())
                                   .toLocal8Bit();
    raiseCDBAPIException(origin, file, line, details.constData(), primaryCode, secondaryCode, cause, subException);
}

bool CDBAPI::checkSingleRowByCount(QSqlQuery& query, const char* origin, int line)
{
    const int count = m_Connection.rowCount(query);
    if (count == 0)
        return false;
    if (count == 1)
        return true;
    if (count == -1)
        raiseOperationFailure(origin, __FILE__, line, 10, 104, "Error retrieving row count.");
    raiseOperationFailure(origin, __FILE__, line, 20, 203, "Multiple entries found.");
}

bool CDBAPI::executeChange(QSqlQuery& query, int mode, const char* origin, const char* file, int line,
                           int secondaryCode, const char* subException)
{
    if (!m_Connection.executeQuery(query))
        return false;
    if (!m_Connection.checkRowsAffected(query, mode))
        raiseOperationFailure(origin, file, line, 20, secondaryCode, subException);
    return true;
}

bool CDBAPI::executeSelect(QSqlQuery& query, int mode)
{
    return m_Connection.executeQuery(query) && m_Connection.checkSelectResult(query, mode);
}

void CDBAPI::raiseUnexpectedRows(QSqlQuery& query, const char* origin, const char* file, int line)
{
    if (CLogLevelGate::isEnabled(eLogCritical)) {
        createLogStream(file, origin, line, eLogCritical) << "rows affected:" << m_Connection.numRowsAffected(query);
        createLogStream(file, origin, line, eLogCritical)
            << QString(QLatin1Char('"') + query.lastQuery() + QLatin1Char('"'));
    }
    raiseOperationFailure(origin, file, line, 20, 202, "Unexpected rows affected.");
}

bool CDBAPI::executeSingleRowSelect(QSqlQuery& query, const char* origin, const char* file, int line,
                                    int secondaryCode)
{
    if (!m_Connection.executeQuery(query))
        return false;
    if (!m_Connection.checkSelectResult(query, CDBConnection::eExactlyOneRow))
        raiseOperationFailure(origin, file, line, 20, secondaryCode, "No or multiple entries found.");
    return true;
}
