#include "dbapi/CDBStatement.h"

#include "threading/assertions/assertion.h"

namespace
{
void appendClause(QString& text, const char* keyword, const char* piece)
{
    if (piece)
        text += QLatin1String(keyword) + QString::fromUtf8(piece);
}

void appendClause(QString& text, const char* keyword, const QString& piece)
{
    if (!piece.isEmpty())
        text += QLatin1String(keyword) + piece;
}

QString text(const char* piece)
{
    return QString::fromUtf8(piece);
}

template <class TWhere, class TGroup>
QString selectText(const QString& tbls, const QString& cols, const TWhere& where, const TGroup& groupBy,
                   const TGroup& having, const TGroup& orderBy, bool distinct, bool forUpdate)
{
    QString result = distinct ? QStringLiteral("SELECT DISTINCT ") : QStringLiteral("SELECT ");
    result += cols + QStringLiteral(" FROM ") + tbls;
    appendClause(result, " WHERE ", where);
    appendClause(result, " GROUP BY ", groupBy);
    appendClause(result, " HAVING ", having);
    appendClause(result, " ORDER BY ", orderBy);
    if (forUpdate)
        result += QStringLiteral(" FOR UPDATE");
    return result;
}

template <class TWhere>
QString subSelectText(const QString& tbls, const QString& cols, const TWhere& where, const char* groupBy,
                      const char* having, bool distinct)
{
    QString result = distinct ? QStringLiteral("(SELECT DISTINCT ") : QStringLiteral("(SELECT ");
    result += cols + QStringLiteral(" FROM ") + tbls;
    appendClause(result, " WHERE ", where);
    appendClause(result, " GROUP BY ", groupBy);
    appendClause(result, " HAVING ", having);
    return result + QLatin1Char(')');
}

QString unionText(const QStringList& statements, const char* orderBy, bool forUpdate)
{
    QString result = QLatin1Char('(') + statements.join(QStringLiteral(") UNION (")) + QLatin1Char(')');
    appendClause(result, " ORDER BY ", orderBy);
    if (forUpdate)
        result += QStringLiteral(" FOR UPDATE");
    return result;
}
} // namespace

QString CDBStatement::insertInto(const char* tbl, const char* cols, const char* vals)
{
    KL_THROW_ASSERT(tbl);
    KL_THROW_ASSERT(cols);
    KL_THROW_ASSERT(vals);
    return QStringLiteral("INSERT INTO ") + text(tbl) + QStringLiteral(" (") + text(cols) +
           QStringLiteral(") VALUES (") + text(vals) + QLatin1Char(')');
}

QString CDBStatement::insertSelect(const char* tbl, const char* cols, const QString& selectStmt)
{
    KL_THROW_ASSERT(tbl);
    KL_THROW_ASSERT(cols);
    KL_THROW_ASSERT(((!selectStmt.isNull()) && (!selectStmt.isEmpty())));
    return QStringLiteral("INSERT INTO ") + text(tbl) + QStringLiteral(" (") + text(cols) + QStringLiteral(") ") +
           selectStmt;
}

QString CDBStatement::update(const char* tbl, const char* changes, const char* where)
{
    KL_THROW_ASSERT(tbl);
    KL_THROW_ASSERT(changes);
    QString result = QStringLiteral("UPDATE ") + text(tbl) + QStringLiteral(" SET ") + text(changes);
    appendClause(result, " WHERE ", where);
    return result;
}

QString CDBStatement::update(const char* tbl, const QString& changes, const char* where)
{
    KL_THROW_ASSERT(tbl);
    KL_THROW_ASSERT(((!changes.isNull()) && (!changes.isEmpty())));
    QString result = QStringLiteral("UPDATE ") + text(tbl) + QStringLiteral(" SET ") + changes;
    appendClause(result, " WHERE ", where);
    return result;
}

QString CDBStatement::update(const QString& tbl, const QString& changes, const QString& where)
{
    KL_THROW_ASSERT(((!tbl.isNull()) && (!tbl.isEmpty())));
    KL_THROW_ASSERT(((!changes.isNull()) && (!changes.isEmpty())));
    QString result = QStringLiteral("UPDATE ") + tbl + QStringLiteral(" SET ") + changes;
    appendClause(result, " WHERE ", where);
    return result;
}

QString CDBStatement::deleteFrom(const char* tbl, const char* where)
{
    KL_THROW_ASSERT(tbl);
    QString result = QStringLiteral("DELETE FROM ") + text(tbl);
    appendClause(result, " WHERE ", where);
    return result;
}

QString CDBStatement::deleteFrom(const char* tbl, const QString& where)
{
    KL_THROW_ASSERT(tbl);
    QString result = QStringLiteral("DELETE FROM ") + text(tbl);
    appendClause(result, " WHERE ", where);
    return result;
}

QString CDBStatement::select(const char* tbls, const char* cols, const char* where, const char* groupBy,
                             const char* having, const char* orderBy, bool distinct, bool forUpdate)
{
    KL_THROW_ASSERT(tbls);
    KL_THROW_ASSERT(cols);
    return selectText(text(tbls), text(cols), where, groupBy, having, orderBy, distinct, forUpdate);
}

QString CDBStatement::select(const QString& tbls, const QString& cols, const char* where, const char* groupBy,
                             const char* having, const char* orderBy, bool distinct, bool forUpdate)
{
    KL_THROW_ASSERT(((!tbls.isNull()) && (!tbls.isEmpty())));
    KL_THROW_ASSERT(((!cols.isNull()) && (!cols.isEmpty())));
    return selectText(tbls, cols, where, groupBy, having, orderBy, distinct, forUpdate);
}

QString CDBStatement::select(const QString& tbls, const QString& cols, const QString& where, const QString& groupBy,
                             const QString& having, const QString& orderBy, bool distinct, bool forUpdate)
{
    KL_THROW_ASSERT(((!tbls.isNull()) && (!tbls.isEmpty())));
    KL_THROW_ASSERT(((!cols.isNull()) && (!cols.isEmpty())));
    return selectText(tbls, cols, where, groupBy, having, orderBy, distinct, forUpdate);
}

QString CDBStatement::selectForUpdate(const char* tbls, const char* cols, const char* where, const char* groupBy,
                                      const char* having, const char* orderBy)
{
    return select(tbls, cols, where, groupBy, having, orderBy, false, true);
}

QString CDBStatement::selectForUpdate(const QString& tbls, const QString& cols, const char* where,
                                      const char* groupBy, const char* having, const char* orderBy)
{
    return select(tbls, cols, where, groupBy, having, orderBy, false, true);
}

QString CDBStatement::selectForUpdate(const QString& tbls, const QString& cols, const QString& where,
                                      const QString& groupBy, const QString& having, const QString& orderBy)
{
    return select(tbls, cols, where, groupBy, having, orderBy, false, true);
}

QString CDBStatement::subSelect(const char* tbls, const char* cols, const char* where, const char* groupBy,
                                const char* having, bool distinct)
{
    KL_THROW_ASSERT(tbls);
    KL_THROW_ASSERT(cols);
    return subSelectText(text(tbls), text(cols), where, groupBy, having, distinct);
}

QString CDBStatement::subSelect(const QString& tbls, const char* cols, const char* where, const char* groupBy,
                                const char* having, bool distinct)
{
    KL_THROW_ASSERT(((!tbls.isNull()) && (!tbls.isEmpty())));
    KL_THROW_ASSERT(cols);
    return subSelectText(tbls, text(cols), where, groupBy, having, distinct);
}

QString CDBStatement::subSelect(const char* tbls, const char* cols, const QString& where, const char* groupBy,
                                const char* having, bool distinct)
{
    KL_THROW_ASSERT(tbls);
    KL_THROW_ASSERT(cols);
    return subSelectText(text(tbls), text(cols), where, groupBy, having, distinct);
}

QString CDBStatement::unionSelect(const QString& selectStmt1, const QString& selectStmt2, const char* orderBy,
                                  bool forUpdate)
{
    KL_THROW_ASSERT(((!selectStmt1.isNull()) && (!selectStmt1.isEmpty())));
    KL_THROW_ASSERT(((!selectStmt2.isNull()) && (!selectStmt2.isEmpty())));
    return unionText({selectStmt1, selectStmt2}, orderBy, forUpdate);
}

QString CDBStatement::unionSelect(const QString& selectStmt1, const QString& selectStmt2, const QString& selectStmt3,
                                  const char* orderBy, bool forUpdate)
{
    KL_THROW_ASSERT(((!selectStmt1.isNull()) && (!selectStmt1.isEmpty())));
    KL_THROW_ASSERT(((!selectStmt2.isNull()) && (!selectStmt2.isEmpty())));
    KL_THROW_ASSERT(((!selectStmt3.isNull()) && (!selectStmt3.isEmpty())));
    return unionText({selectStmt1, selectStmt2, selectStmt3}, orderBy, forUpdate);
}

QString CDBStatement::unionSelect(const QString& selectStmt1, const QString& selectStmt2, const QString& selectStmt3,
                                  const QString& selectStmt4, const char* orderBy, bool forUpdate)
{
    KL_THROW_ASSERT(((!selectStmt1.isNull()) && (!selectStmt1.isEmpty())));
    KL_THROW_ASSERT(((!selectStmt2.isNull()) && (!selectStmt2.isEmpty())));
    KL_THROW_ASSERT(((!selectStmt3.isNull()) && (!selectStmt3.isEmpty())));
    KL_THROW_ASSERT(((!selectStmt4.isNull()) && (!selectStmt4.isEmpty())));
    return unionText({selectStmt1, selectStmt2, selectStmt3, selectStmt4}, orderBy, forUpdate);
}

QString CDBStatement::unionSelect(const QString& selectStmt1, const QString& selectStmt2, const QString& selectStmt3,
                                  const QString& selectStmt4, const QString& selectStmt5, const char* orderBy,
                                  bool forUpdate)
{
    KL_THROW_ASSERT(((!selectStmt1.isNull()) && (!selectStmt1.isEmpty())));
    KL_THROW_ASSERT(((!selectStmt2.isNull()) && (!selectStmt2.isEmpty())));
    KL_THROW_ASSERT(((!selectStmt3.isNull()) && (!selectStmt3.isEmpty())));
    KL_THROW_ASSERT(((!selectStmt4.isNull()) && (!selectStmt4.isEmpty())));
    KL_THROW_ASSERT(((!selectStmt5.isNull()) && (!selectStmt5.isEmpty())));
    return unionText({selectStmt1, selectStmt2, selectStmt3, selectStmt4, selectStmt5}, orderBy, forUpdate);
}
