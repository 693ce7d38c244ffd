#include "CDBTestHelpers.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "CTestDatabase.h"
#include "dbapi/CDBConnection.h"
#include "dbapi/CDBSchema.h"
#include "dbapi/CDBScopedQuery.h"

QString single(const CTestDatabase& database, const QString& sql)
{
    QString output;
    database.runSql(sql, &output);
    return output.trimmed();
}

QString allRows(CDBConnection& observer)
{
    QString all;
    for (const QString& table : CDBSchema::tableNames()) {
        CDBScopedQuery scoped(observer);
        QSqlQuery& query = scoped.query();
        if (!query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table)))
            return QStringLiteral("failed: ") + table;
        all += table + QLatin1Char('\n');
        while (query.next()) {
            for (int column = 0; column < query.record().count(); ++column)
                all += (query.value(column).isNull() ? QStringLiteral("-") : query.value(column).toString()) +
                       QLatin1Char('\t');
            all += QLatin1Char('\n');
        }
    }
    return all;
}

bool runStatements(CDBConnection& connection, const QString& sql)
{
    for (const QString& statement : sql.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (statement.trimmed().isEmpty())
            continue;
        CDBScopedQuery scoped(connection);
        if (!scoped.query().exec(statement))
            return false;
    }
    return true;
}
