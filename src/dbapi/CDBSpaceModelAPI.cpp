#include "dbapi/CDBSpaceModelAPI.h"

CDBSpaceModelAPI::CDBSpaceModelAPI(const QString& name)
    : CDBAPI(name, QString())
{
}

CDBSpaceModelAPI::CDBSpaceModelAPI(const QString& name, const CDBConnectionSettings& settings)
    : CDBAPI(name, QString(), settings)
{
}

bool CDBSpaceModelAPI::getTransferOutID(quint32 spaceID, const QString& file)
{
    QSqlQuery* query = getPreparedGetTransferOutByFileQuery();
    query->bindValue(QStringLiteral(":toutSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":toutFile"), file);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkSelectResult(*query, CDBConnection::eAtLeastOneRow);
}

int CDBSpaceModelAPI::findVersionGlobalIDs(quint32 spaceID, const QString& pattern, QStringList& globalIDs)
{
    QSqlQuery* query = getPreparedGetVersionsByGlobalIDPatternQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vGlobalID"), pattern.toLatin1());
    if (!m_Connection.executeQuery(*query))
        return 0;
    int count = 0;
    while (query->next()) {
        globalIDs.append(QString::fromLatin1(query->value(0).toByteArray()));
        ++count;
    }
    return count;
}

bool CDBSpaceModelAPI::getMessageDownloadsByStatus(int status, QList<TMessageDownload>& downloads)
{
    QSqlQuery* query = getPreparedTransferInTable();
    query->bindValue(QStringLiteral(":tinStatus"), status);
    if (!m_Connection.executeQuery(*query))
        return false;
    while (query->next()) {
        TMessageDownload download;
        download.rowID = query->value(0).toUInt();
        download.spaceID = query->value(1).toUInt();
        download.file = query->value(2).toString();
        downloads.append(download);
    }
    return true;
}
