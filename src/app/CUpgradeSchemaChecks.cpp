#include "app/CUpgradeSchemaChecks.h"

#include "dbapi/CDBAPI.h"

CUpgradeSchemaChecks::CUpgradeSchemaChecks(CDBAPI& api)
    : m_Api(api)
{
}

bool CUpgradeSchemaChecks::columnExists(const QString& table, const QString& column)
{
    return m_Api.columnExists(table, column);
}

bool CUpgradeSchemaChecks::indexExists(const QString& table, const QString& index)
{
    return m_Api.indexExists(table, index);
}

bool CUpgradeSchemaChecks::defaultExists(const QString& table, const QString& column)
{
    return m_Api.defaultExists(table, column);
}

bool CUpgradeSchemaChecks::updateTableWithCondition(const QString& table, const QString& column, const QString& value,
                                                    const QString& condition)
{
    return m_Api.updateTableWithCondition(table, column, value, condition);
}

bool CUpgradeSchemaChecks::repairTable(const QString& table)
{
    return m_Api.repairTable(table);
}

void CUpgradeSchemaChecks::setSpaceRootPath(quint32 spaceID, const QString& rootPath)
{
    m_Api.setSpaceRootPath(spaceID, rootPath);
}
