#include "app/CUpgradeSchemaChecks.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "dbapi/CDBAPI.h"
#include "dbapi/CDBAPIException.h"
#include "dbapi/CDBScopedQuery.h"
#include "dbapi/CDBSchema.h"
#include "threading/logging/createLogStream.h"

namespace
{
QString schemaCondition()
{
    return QStringLiteral("table_schema = '%1'").arg(CDBSchema::databaseName());
}

[[noreturn]] void raiseFailure(CDBConnection& connection, const char* origin, int line, int primary, int secondary,
                               const char* subException)
{
    const QByteArray details = QStringLiteral("[%1]\nQuery: %2")
                                   .arg(connection.getConnectionName(), connection.getLastQuery())
                                   .toLocal8Bit();
    throw new Exceptions::CDBAPIException(origin, __FILE__, unsigned(line), details.constData(), CCallStack(), nullptr,
                                          primary, secondary, subException);
}
} // namespace

CUpgradeSchemaChecks::CUpgradeSchemaChecks(CDBAPI& api)
    : m_Api(api)
{
}

bool CUpgradeSchemaChecks::columnExists(const QString& table, const QString& column)
{
    CDBConnection& connection = m_Api.getConnection();
    CDBScopedQuery scoped(connection);
    QSqlQuery& query = scoped.query();
    query.prepare(QStringLiteral("SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE %1 AND table_name = :table "
                                 "AND column_name = :column")
                      .arg(schemaCondition()));
    query.bindValue(QStringLiteral(":table"), table);
    query.bindValue(QStringLiteral(":column"), column);
    if (!connection.executeQuery(query))
        return false;
    const int rows = connection.rowCount(query);
    if (rows < 0)
        raiseFailure(connection, "columnExists", __LINE__, 10, 104, "Error retrieving row count.");
    if (rows > 1)
        raiseFailure(connection, "columnExists", __LINE__, 20, 203, "No or multiple entries found.");
    return rows == 1;
}

bool CUpgradeSchemaChecks::indexExists(const QString& table, const QString& index)
{
    CDBConnection& connection = m_Api.getConnection();
    CDBScopedQuery scoped(connection);
    QSqlQuery& query = scoped.query();
    query.prepare(QStringLiteral("SELECT INDEX_NAME FROM INFORMATION_SCHEMA.STATISTICS WHERE %1 AND table_name = :table "
                                 "AND index_name = :index GROUP BY INDEX_NAME")
                      .arg(schemaCondition()));
    query.bindValue(QStringLiteral(":table"), table);
    query.bindValue(QStringLiteral(":index"), index);
    return connection.executeQuery(query) && query.next();
}

bool CUpgradeSchemaChecks::defaultExists(const QString& table, const QString& column)
{
    CDBConnection& connection = m_Api.getConnection();
    CDBScopedQuery scoped(connection);
    QSqlQuery& query = scoped.query();
    // The server's catalogue shows a NULL default as the text NULL.
    query.prepare(QStringLiteral("SELECT COLUMN_DEFAULT FROM INFORMATION_SCHEMA.COLUMNS WHERE %1 AND table_name = "
                                 ":table AND column_name = :column AND COLUMN_DEFAULT IS NOT NULL AND COLUMN_DEFAULT "
                                 "<> 'NULL'")
                      .arg(schemaCondition()));
    query.bindValue(QStringLiteral(":table"), table);
    query.bindValue(QStringLiteral(":column"), column);
    return connection.executeQuery(query) && query.next();
}

bool CUpgradeSchemaChecks::updateTableWithCondition(const QString& table, const QString& column, const QString& value,
                                                    const QString& condition)
{
    CDBConnection& connection = m_Api.getConnection();
    CDBScopedQuery scoped(connection);
    QSqlQuery& query = scoped.query();
    if (!query.prepare(QStringLiteral("Update %1 SET %2 = %3 WHERE %4").arg(table, column, value, condition))) {
        KL_CRITICAL << query.lastError().text();
        return false;
    }
    return connection.executeQuery(query);
}

bool CUpgradeSchemaChecks::repairTable(const QString& table)
{
    try {
        CDBConnection& connection = m_Api.getConnection();
        CDBScopedQuery scoped(connection);
        QSqlQuery& query = scoped.query();
        query.prepare(QStringLiteral("REPAIR TABLE ") + table);
        return connection.executeQuery(query);
    } catch (CException* exception) {
        KL_CRITICAL << "Failed to repairTable" << exception->what();
        delete exception;
    } catch (...) {
        KL_CRITICAL << "Failed to repairTable" << "! Unkown exception.";
    }
    return false;
}

void CUpgradeSchemaChecks::setSpaceRootPath(quint32 spaceID, const QString& rootPath)
{
    CDBConnection& connection = m_Api.getConnection();
    CDBScopedQuery scoped(connection);
    QSqlQuery& query = scoped.query();
    query.prepare(QStringLiteral("UPDATE tbl_space SET SpaceRoot = :sSpaceRoot WHERE ID = :sID"));
    query.bindValue(QStringLiteral(":sSpaceRoot"), rootPath);
    query.bindValue(QStringLiteral(":sID"), spaceID);
    if (!connection.executeQuery(query))
        return;
    if (!connection.checkRowsAffected(query, CDBConnection::eExactlyOneRow))
        raiseFailure(connection, "setSpaceRootPath", __LINE__, 20, 202, "Unexpected rows affected.");
}
