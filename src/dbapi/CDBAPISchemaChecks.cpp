// CDBAPI: the checks of the schema that the revision updates ask before they
// change it (tables, columns, indexes, defaults), table-wide updates and index
// creation, table repair, and the check of the storage engine. Each runs once
// on a query of its own; the names are the system's own, never outside input.
#include "dbapi/CDBAPI.h"

#include <QSqlError>

#include "dbapi/CDBSchema.h"
#include "dbapi/CDBScopedQuery.h"
#include "threading/logging/quoted.h"
#include "threading/exceptions/CException.h"
#include "threading/logging/createLogStream.h"

namespace
{
// The catalogue compares the names as text: they are bound as values.
struct TBinding
{
    const char* placeholder;
    QString value;
};

bool prepareOneShot(QSqlQuery& query, const QString& text, std::initializer_list<TBinding> bindings)
{
    if (!query.prepare(text)) {
        KL_CRITICAL << quoted(query.lastError().text());
        return false;
    }
    for (const TBinding& binding : bindings)
        query.bindValue(QLatin1String(binding.placeholder), binding.value);
    return true;
}
} // namespace

// ---- existence checks ----------------------------------------------------------------------------

bool CDBAPI::tableExists(const QString& table)
{
    CDBScopedQuery scoped(m_Connection);
    QSqlQuery& query = scoped.query();
    if (!prepareOneShot(query,
                        QStringLiteral("SELECT * FROM INFORMATION_SCHEMA.COLUMNS WHERE table_schema = '%1' AND "
                                       "table_name = :table")
                            .arg(CDBSchema::databaseName()),
                        {{":table", table}}))
        return false;
    if (!m_Connection.executeQuery(query))
        return false;
    const int count = m_Connection.rowCount(query);
    if (count == -1)
        raiseOperationFailure("tableExists", __FILE__, __LINE__, 10, 104, "Error retrieving row count.");
    return count > 0;
}

bool CDBAPI::columnExists(const QString& table, const QString& column)
{
    CDBScopedQuery scoped(m_Connection);
    QSqlQuery& query = scoped.query();
    if (!prepareOneShot(query,
                        QStringLiteral("SELECT * FROM INFORMATION_SCHEMA.COLUMNS WHERE table_schema = '%1' AND "
                                       "table_name = :table AND column_name = :column")
                            .arg(CDBSchema::databaseName()),
                        {{":table", table}, {":column", column}}))
        return false;
    if (!m_Connection.executeQuery(query))
        return false;
    return checkSingleRowByCount(query, "columnExists", __LINE__);
}

bool CDBAPI::indexExists(const QString& table, const QString& index)
{
    CDBScopedQuery scoped(m_Connection);
    QSqlQuery& query = scoped.query();
    if (!prepareOneShot(query,
                        QStringLiteral("SELECT index_name FROM INFORMATION_SCHEMA.STATISTICS WHERE table_name = :table "
                                       "AND table_schema = '%1' AND index_name = :index GROUP BY index_name")
                            .arg(CDBSchema::databaseName()),
                        {{":table", table}, {":index", index}}))
        return false;
    return executeSelect(query, CDBConnection::eExactlyOneRow);
}

bool CDBAPI::defaultExists(const QString& table, const QString& column)
{
    CDBScopedQuery scoped(m_Connection);
    QSqlQuery& query = scoped.query();
    // The server's catalogue shows a NULL default as the text NULL.
    if (!prepareOneShot(query,
                        QStringLiteral("SELECT COLUMN_DEFAULT FROM INFORMATION_SCHEMA.COLUMNS WHERE table_schema = "
                                       "'%1' AND table_name = :table AND column_name = :column AND COLUMN_DEFAULT IS "
                                       "NOT NULL AND COLUMN_DEFAULT <> 'NULL'")
                            .arg(CDBSchema::databaseName()),
                        {{":table", table}, {":column", column}}))
        return false;
    return executeSelect(query, CDBConnection::eExactlyOneRow);
}

// ---- changes -------------------------------------------------------------------------------------

namespace
{
bool runOneShot(CDBConnection& connection, const QString& text)
{
    CDBScopedQuery scoped(connection);
    QSqlQuery& query = scoped.query();
    if (!prepareOneShot(query, text, {}))
        return false;
    return connection.executeQuery(query);
}
} // namespace

bool CDBAPI::createIndex(const QString& index, const QString& table, const QString& columns)
{
    return runOneShot(m_Connection, QStringLiteral("CREATE INDEX %1 ON %2 %3").arg(index, table, columns));
}

bool CDBAPI::copyColumnValues(const QString& table, const QString& targetColumn, const QString& source,
                              const QString& condition)
{
    QString text = QStringLiteral("UPDATE %1 SET %2 = %3").arg(table, targetColumn, source);
    if (!condition.isEmpty())
        text += QStringLiteral(" WHERE ") + condition;
    return runOneShot(m_Connection, text);
}

bool CDBAPI::updateTable(const QString& table, const QString& column, const QString& value)
{
    return runOneShot(m_Connection, QStringLiteral("Update %1 SET %2 = %3").arg(table, column, value));
}

bool CDBAPI::updateTableWithCondition(const QString& table, const QString& column, const QString& value,
                                      const QString& condition)
{
    return runOneShot(m_Connection, QStringLiteral("Update %1 SET %2 = %3 WHERE %4").arg(table, column, value, condition));
}

// ---- repair and engine ---------------------------------------------------------------------------

bool CDBAPI::repairTable(const QString& table)
{
    try {
        CDBScopedQuery scoped(m_Connection);
        QSqlQuery& query = scoped.query();
        query.prepare(QStringLiteral("REPAIR TABLE ") + table);
        return m_Connection.executeQuery(query);
    } catch (CException* exception) {
        KL_CRITICAL << "Failed to repairTable" << exception->what();
        delete exception;
    } catch (CException& exception) {
        KL_CRITICAL << "Failed to repairTable" << exception.what();
    } catch (...) {
        KL_CRITICAL << "Failed to repairTable" << "! Unkown exception.";
    }
    return false;
}

bool CDBAPI::repairTables()
{
    QStringList tables;
    {
        CDBScopedQuery scoped(m_Connection);
        QSqlQuery& query = scoped.query();
        if (!prepareOneShot(query,
                            QStringLiteral("SELECT table_name FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = '%1'")
                                .arg(CDBSchema::databaseName()),
                            {}))
            return false;
        if (!m_Connection.executeQuery(query))
            return false;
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

bool CDBAPI::engineTypeVXXT()
{
    CDBScopedQuery scoped(m_Connection);
    QSqlQuery& query = scoped.query();
    // The server knows the system's engine under its own name.
    query.prepare(QStringLiteral("show table status from %1 where Engine=\"%2\"")
                      .arg(CDBSchema::databaseName(), CDBSchema::storageEngine()));
    if (!m_Connection.executeQuery(query))
        return false;
    const int count = m_Connection.rowCount(query);
    if (count == -1)
        raiseOperationFailure("engineTypeVXXT", __FILE__, __LINE__, 10, 104, "Error retrieving row count.");
    return count > 0;
}
