// CDBSchemaAPI: the checks of the schema that the revision updates ask before
// they change it (tables, columns, indexes, defaults), table-wide updates and
// index creation, table repair, the storage engine, and the schema upgrade
// primitives, one per form of ALTER TABLE. Each runs once on a query of its
// own; the names are the system's own, never outside input.
#include "dbapi/CDBSchemaAPI.h"

#include <QSqlError>

#include "dbapi/CDBSchema.h"
#include "dbapi/CDBScopedQuery.h"
#include "threading/exceptions/CException.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
// The catalogue compares the names as text: they are bound as values.
struct TBinding
{
    const char* placeholder;
    QString value;
};

// A prepare that meets a lost server connection gets one more attempt on the
// re-established one, so that a check never answers "no" for a lost session.
bool prepareOneShot(CDBConnection& connection, QSqlQuery& query, const QString& text,
                    std::initializer_list<TBinding> bindings)
{
    bool prepared = query.prepare(text);
    if (!prepared && connection.isConnectionLost(query.lastError())) {
        // Clears the lost session's statements (or raises inside a transaction).
        connection.checkLastError(query);
        prepared = query.prepare(text);
    }
    if (!prepared) {
        KL_CRITICAL << quoted(query.lastError().text());
        return false;
    }
    for (const TBinding& binding : bindings)
        query.bindValue(QLatin1String(binding.placeholder), binding.value);
    return true;
}

bool runOneShot(CDBConnection& connection, const QString& text)
{
    CDBScopedQuery scoped(connection);
    QSqlQuery& query = scoped.query();
    if (!prepareOneShot(connection, query, text, {}))
        return false;
    return connection.executeQuery(query);
}

} // namespace

// ---- existence checks ----------------------------------------------------------------------------

bool CDBSchemaAPI::tableExists(const QString& table)
{
    CDBScopedQuery scoped(m_Connection);
    QSqlQuery& query = scoped.query();
    if (!prepareOneShot(m_Connection, query,
                        QStringLiteral("SELECT * FROM INFORMATION_SCHEMA.COLUMNS WHERE table_schema = '%1' AND "
                                       "table_name = :table")
                            .arg(CDBSchema::databaseName()),
                        {{":table", table}}))
        return false;
    executeRead(query, "tableExists", __FILE__, __LINE__);
    const int count = m_Connection.rowCount(query);
    if (count == -1)
        raiseOperationFailure("tableExists", __FILE__, __LINE__, 10, 104, "Error retrieving row count.");
    return count > 0;
}

bool CDBSchemaAPI::columnExists(const QString& table, const QString& column)
{
    CDBScopedQuery scoped(m_Connection);
    QSqlQuery& query = scoped.query();
    if (!prepareOneShot(m_Connection, query,
                        QStringLiteral("SELECT * FROM INFORMATION_SCHEMA.COLUMNS WHERE table_schema = '%1' AND "
                                       "table_name = :table AND column_name = :column")
                            .arg(CDBSchema::databaseName()),
                        {{":table", table}, {":column", column}}))
        return false;
    return executeExistenceCheck(query, "columnExists", __FILE__, __LINE__);
}

bool CDBSchemaAPI::indexExists(const QString& table, const QString& index)
{
    CDBScopedQuery scoped(m_Connection);
    QSqlQuery& query = scoped.query();
    if (!prepareOneShot(m_Connection, query,
                        QStringLiteral("SELECT index_name FROM INFORMATION_SCHEMA.STATISTICS WHERE table_name = :table "
                                       "AND table_schema = '%1' AND index_name = :index GROUP BY index_name")
                            .arg(CDBSchema::databaseName()),
                        {{":table", table}, {":index", index}}))
        return false;
    return executeYesNoSelect(query, CDBConnection::eExactlyOneRow, "indexExists", __FILE__, __LINE__);
}

bool CDBSchemaAPI::defaultExists(const QString& table, const QString& column)
{
    CDBScopedQuery scoped(m_Connection);
    QSqlQuery& query = scoped.query();
    // The server's catalogue shows a NULL default as the text NULL.
    if (!prepareOneShot(m_Connection, query,
                        QStringLiteral("SELECT COLUMN_DEFAULT FROM INFORMATION_SCHEMA.COLUMNS WHERE table_schema = "
                                       "'%1' AND table_name = :table AND column_name = :column AND COLUMN_DEFAULT IS "
                                       "NOT NULL AND COLUMN_DEFAULT <> 'NULL'")
                            .arg(CDBSchema::databaseName()),
                        {{":table", table}, {":column", column}}))
        return false;
    return executeYesNoSelect(query, CDBConnection::eExactlyOneRow, "defaultExists", __FILE__, __LINE__);
}

// ---- changes -------------------------------------------------------------------------------------

bool CDBSchemaAPI::createIndex(const QString& index, const QString& table, const QString& columns)
{
    return runOneShot(m_Connection, QStringLiteral("CREATE INDEX %1 ON %2 %3").arg(index, table, columns));
}

bool CDBSchemaAPI::copyColumnValues(const QString& table, const QString& targetColumn, const QString& source,
                                    const QString& condition)
{
    QString text = QStringLiteral("UPDATE %1 SET %2 = %3").arg(table, targetColumn, source);
    if (!condition.isEmpty())
        text += QStringLiteral(" WHERE ") + condition;
    return runOneShot(m_Connection, text);
}

bool CDBSchemaAPI::updateTable(const QString& table, const QString& column, const QString& value)
{
    return runOneShot(m_Connection, QStringLiteral("Update %1 SET %2 = %3").arg(table, column, value));
}

bool CDBSchemaAPI::updateTableWithCondition(const QString& table, const QString& column, const QString& value,
                                            const QString& condition)
{
    return runOneShot(m_Connection,
                      QStringLiteral("Update %1 SET %2 = %3 WHERE %4").arg(table, column, value, condition));
}

// ---- repair and engine ---------------------------------------------------------------------------

bool CDBSchemaAPI::repairTable(const QString& table)
{
    return catchAndLog(CFailureLog::headline(QStringLiteral("Failed to repairTable")), false, [&] {
        CDBScopedQuery scoped(m_Connection);
        QSqlQuery& query = scoped.query();
        query.prepare(QStringLiteral("REPAIR TABLE ") + table);
        return m_Connection.executeQuery(query);
    });
}

bool CDBSchemaAPI::repairTables()
{
    QStringList tables;
    {
        CDBScopedQuery scoped(m_Connection);
        QSqlQuery& query = scoped.query();
        if (!prepareOneShot(m_Connection, query,
                            QStringLiteral("SELECT table_name FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = '%1'")
                                .arg(CDBSchema::databaseName()),
                            {}))
            return false;
        executeRead(query, "repairTables", __FILE__, __LINE__);
        const int count = m_Connection.rowCount(query);
        if (count == -1)
            raiseOperationFailure("repairTables", __FILE__, __LINE__, 10, 104, "Error retrieving row count.");
        if (count == 0)
            return false;
        do {
            tables.append(query.value(0).toString());
        } while (query.next());
    }
    // Every table is tried, whatever the ones before it gave.
    bool result = true;
    for (const QString& table : qAsConst(tables)) {
        CDBScopedQuery scoped(m_Connection);
        QSqlQuery& query = scoped.query();
        query.prepare(QStringLiteral("REPAIR TABLE ") + table);
        result = m_Connection.executeQuery(query) && result;
    }
    return result;
}

bool CDBSchemaAPI::engineTypeVXXT()
{
    CDBScopedQuery scoped(m_Connection);
    QSqlQuery& query = scoped.query();
    // The server knows the system's engine under its own name.
    query.prepare(QStringLiteral("show table status from %1 where Engine=\"%2\"")
                      .arg(CDBSchema::databaseName(), CDBSchema::storageEngine()));
    executeRead(query, "engineTypeVXXT", __FILE__, __LINE__);
    const int count = m_Connection.rowCount(query);
    if (count == -1)
        raiseOperationFailure("engineTypeVXXT", __FILE__, __LINE__, 10, 104, "Error retrieving row count.");
    return count > 0;
}

// ---- schema upgrade ------------------------------------------------------------------------------

bool CDBSchemaAPI::runAlterStatement(const QString& text)
{
    // A statement that did not run because the server connection had just
    // been lost gets one more attempt on the re-established connection.
    for (int attempt = 0; attempt < 2; ++attempt) {
        CDBScopedQuery scoped(m_Connection);
        QSqlQuery& query = scoped.query();
        if (!query.prepare(text)) {
            const QSqlError error = query.lastError();
            if (m_Connection.isConnectionLost(error)) {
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

bool CDBSchemaAPI::alterTable(const QString& table, const QString& clauses)
{
    return runAlterStatement(QStringLiteral("ALTER IGNORE TABLE %1 %2").arg(table, clauses));
}

bool CDBSchemaAPI::alterTableChangeColumnAfterColumn(const QString& table, const QString& column,
                                                     const QString& newName, const QString& definition,
                                                     const QString& afterColumn)
{
    return runAlterStatement(QStringLiteral("ALTER IGNORE TABLE %1 CHANGE column %2 %3 %4 AFTER %5")
                                 .arg(table, column, newName, definition, afterColumn));
}

bool CDBSchemaAPI::alterTableAlterColumn(const QString& table, const QString& column, const QString& alteration)
{
    return runAlterStatement(QStringLiteral("ALTER IGNORE TABLE %1 ALTER COLUMN %2 %3").arg(table, column, alteration));
}

bool CDBSchemaAPI::alterTableChangeColumn(const QString& table, const QString& column, const QString& newName,
                                          const QString& definition)
{
    return runAlterStatement(
        QStringLiteral("ALTER IGNORE TABLE %1 CHANGE column %2 %3 %4").arg(table, column, newName, definition));
}

bool CDBSchemaAPI::alterTableDropColumn(const QString& table, const QString& column)
{
    return runAlterStatement(QStringLiteral("ALTER IGNORE table %1 DROP COLUMN %2").arg(table, column));
}

bool CDBSchemaAPI::alterTableAddColumnAfterColumn(const QString& table, const QString& column,
                                                  const QString& definition, const QString& afterColumn)
{
    return runAlterStatement(
        QStringLiteral("ALTER IGNORE table %1 ADD COLUMN %2 %3 AFTER %4").arg(table, column, definition, afterColumn));
}

bool CDBSchemaAPI::alterTableAddColumn(const QString& table, const QString& column, const QString& definition)
{
    return runAlterStatement(QStringLiteral("ALTER IGNORE table %1 ADD COLUMN %2 %3").arg(table, column, definition));
}

bool CDBSchemaAPI::alterTableChangeEngine(const QString& table, const QString& engine)
{
    // The server knows the system's engine under its own name.
    return runAlterStatement(
        QStringLiteral("ALTER IGNORE table %1 ENGINE=%2").arg(table, CDBSchema::serverEngineName(engine)));
}

bool CDBSchemaAPI::alterAllTablesEngine()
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
