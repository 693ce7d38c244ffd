#pragma once

#include <QString>
#include <QStringList>

// Builders of SQL text. Each joins its pieces verbatim with the keywords and
// separators of its statement and nothing else: no quoting, no trimming.
// A required piece given as a character string must not be null; as a QString
// it must be neither null nor empty (a throwing assertion otherwise). An
// optional piece is left out with its keyword when it is a null character
// string or an empty QString; an empty character string is joined as given.
class CDBStatement
{
public:
    static QString insertInto(const char* tbl, const char* cols, const char* vals);
    static QString insertSelect(const char* tbl, const char* cols, const QString& selectStmt);

    static QString update(const char* tbl, const char* changes, const char* where = nullptr);
    static QString update(const char* tbl, const QString& changes, const char* where = nullptr);
    static QString update(const QString& tbl, const QString& changes, const QString& where = QString());

    static QString deleteFrom(const char* tbl, const char* where = nullptr);
    static QString deleteFrom(const char* tbl, const QString& where);

    static QString select(const char* tbls, const char* cols, const char* where = nullptr,
                          const char* groupBy = nullptr, const char* having = nullptr, const char* orderBy = nullptr,
                          bool distinct = false, bool forUpdate = false);
    static QString select(const QString& tbls, const QString& cols, const char* where = nullptr,
                          const char* groupBy = nullptr, const char* having = nullptr, const char* orderBy = nullptr,
                          bool distinct = false, bool forUpdate = false);
    static QString select(const QString& tbls, const QString& cols, const QString& where, const QString& groupBy,
                          const QString& having, const QString& orderBy, bool distinct = false,
                          bool forUpdate = false);

    // The locking select: the text of select(...) followed by " FOR UPDATE".
    static QString selectForUpdate(const char* tbls, const char* cols, const char* where = nullptr,
                                   const char* groupBy = nullptr, const char* having = nullptr,
                                   const char* orderBy = nullptr);
    static QString selectForUpdate(const QString& tbls, const QString& cols, const char* where = nullptr,
                                   const char* groupBy = nullptr, const char* having = nullptr,
                                   const char* orderBy = nullptr);
    static QString selectForUpdate(const QString& tbls, const QString& cols, const QString& where,
                                   const QString& groupBy = QString(), const QString& having = QString(),
                                   const QString& orderBy = QString());

    static QString subSelect(const char* tbls, const char* cols, const char* where = nullptr,
                             const char* groupBy = nullptr, const char* having = nullptr, bool distinct = false);
    static QString subSelect(const QString& tbls, const char* cols, const char* where = nullptr,
                             const char* groupBy = nullptr, const char* having = nullptr, bool distinct = false);
    static QString subSelect(const char* tbls, const char* cols, const QString& where, const char* groupBy = nullptr,
                             const char* having = nullptr, bool distinct = false);

    static QString unionSelect(const QString& selectStmt1, const QString& selectStmt2, const char* orderBy = nullptr,
                               bool forUpdate = false);
    static QString unionSelect(const QString& selectStmt1, const QString& selectStmt2, const QString& selectStmt3,
                               const char* orderBy = nullptr, bool forUpdate = false);
    static QString unionSelect(const QString& selectStmt1, const QString& selectStmt2, const QString& selectStmt3,
                               const QString& selectStmt4, const char* orderBy = nullptr, bool forUpdate = false);
    static QString unionSelect(const QString& selectStmt1, const QString& selectStmt2, const QString& selectStmt3,
                               const QString& selectStmt4, const QString& selectStmt5, const char* orderBy = nullptr,
                               bool forUpdate = false);
};
