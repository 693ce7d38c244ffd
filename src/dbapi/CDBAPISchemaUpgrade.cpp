// CDBAPI: the schema upgrade primitives, one per form of ALTER TABLE, and the
// move of every table to the system's storage engine.
#include "dbapi/CDBAPI.h"

#include <QSqlError>

#include "dbapi/CDBSchema.h"
#include "dbapi/CDBScopedQuery.h"
#include "threading/logging/quoted.h"
#include "threading/exceptions/CException.h"
#include "threading/logging/createLogStream.h"

namespace
{
// MariaDB client errors of a lost server connection.
bool isConnectionLost(const QSqlError& error)
{
    const QString number = error.nativeErrorCode();
    return number == QLatin1String("2006") || number == QLatin1String("2013");
}
} // namespace

bool CDBAPI::runAlterStatement(const QString& text)
{
    // A statement that did not run because the server connection had just
    // been lost gets one more attempt on the re-established connection.
    for (int attempt = 0; attempt < 2; ++attempt) {
        CDBScopedQuery scoped(m_Connection);
        QSqlQuery& query = scoped.query();
        if (!query.prepare(text)) {
            const QSqlError error = query.lastError();
            if (isConnectionLost(error)) {
                // Clears the lost session's statements (or raises inside a transaction).
                m_Connection.checkLastError(query);
                continue;
            }
            KL_CRITICAL << quoted(error.text());
            return false;
        }
        if (m_Connection.executeQuery(query))
            return true;
    }
    return false;
}

bool CDBAPI::alterTable(const QString& table, const QString& clauses)
{
    return runAlterStatement(QStringLiteral("ALTER IGNORE TABLE %1 %2").arg(table, clauses));
}

bool CDBAPI::alterTableChangeColumnAfterColumn(const QString& table, const QString& column, const QString& newName,
                                               const QString& definition, const QString& afterColumn)
{
    return runAlterStatement(
        QStringLiteral("ALTER IGNORE TABLE %1 CHANGE column %2 %3 %4 AFTER %5").arg(table, column, newName, definition, afterColumn));
}

bool CDBAPI::alterTableAlterColumn(const QString& table, const QString& column, const QString& alteration)
{
    return runAlterStatement(QStringLiteral("ALTER IGNORE TABLE %1 ALTER COLUMN %2 %3").arg(table, column, alteration));
}

bool CDBAPI::alterTableChangeColumn(const QString& table, const QString& column, const QString& newName,
                                    const QString& definition)
{
    return runAlterStatement(
        QStringLiteral("ALTER IGNORE TABLE %1 CHANGE column %2 %3 %4").arg(table, column, newName, definition));
}

bool CDBAPI::alterTableDropColumn(const QString& table, const QString& column)
{
    return runAlterStatement(QStringLiteral("ALTER IGNORE table %1 DROP COLUMN %2").arg(table, column));
}

bool CDBAPI::alterTableAddColumnAfterColumn(const QString& table, const QString& column, const QString& definition,
                                            const QString& afterColumn)
{
    return runAlterStatement(
        QStringLiteral("ALTER IGNORE table %1 ADD COLUMN %2 %3 AFTER %4").arg(table, column, definition, afterColumn));
}

bool CDBAPI::alterTableAddColumn(const QString& table, const QString& column, const QString& definition)
{
    return runAlterStatement(QStringLiteral("ALTER IGNORE table %1 ADD COLUMN %2 %3").arg(table, column, definition));
}

bool CDBAPI::alterTableChangeEngine(const QString& table, const QString& engine)
{
    // The server knows the system's engine under its own name.
    return runAlterStatement(
        QStringLiteral("ALTER IGNORE table %1 ENGINE=%2").arg(table, CDBSchema::serverEngineName(engine)));
}

bool CDBAPI::alterAllTablesEngine()
{
    QStringList tables;
    {
        CDBScopedQuery scoped(m_Connection);
        QSqlQuery& query = scoped.query();
        query.prepare(QStringLiteral("SHOW TABLES"));
        if (!m_Connection.executeQuery(query))
            return false;
        while (query.next()) {
            const QString table = query.value(0).toString();
            if (!table.isEmpty())
                tables.append(table);
        }
    }
    // Every table is tried; the first failure is the one reported, whatever
    // the tables after it do.
    bool result = true;
    CException* firstFailure = nullptr;
    for (const QString& table : qAsConst(tables)) {
        try {
            if (!alterTableChangeEngine(table, CDBSchema::systemEngineName()))
                result = false;
        } catch (CException* exception) {
            KL_CRITICAL << "Failed to change the engine of" << table << exception->what();
            if (firstFailure)
                delete exception;
            else
                firstFailure = exception;
            result = false;
        }
    }
    if (firstFailure)
        throw firstFailure;
    return result;
}
