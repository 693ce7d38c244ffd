#include "dbapi/CDBSpaceModelAPI.h"

#include "dbapi/CSpaceEntry.h"
#include "threading/exceptions/CException.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"

namespace
{
const QString kSpaceColumns = QStringLiteral(
    "s.ID , s.SpaceName , s.URL , s.GlobalID , s.SpaceRoot , s.TransferEnabled , s.SpaceStatus , s.SpaceError , "
    "s.Deleted , f.ID");
const QString kRootCondition = QStringLiteral("s.ID = f.SpaceID AND f.Path = '' AND f.Name = '/'");
const QString kOrder = QStringLiteral(" ORDER BY s.Priority ASC , s.ID DESC");
} // namespace

CDBSpaceModelAPI::CDBSpaceModelAPI(const QString& name)
    : CDBAPIFrame(name, QString()), CDBAPI(name, QString())
{
}

CDBSpaceModelAPI::CDBSpaceModelAPI(const QString& name, const CDBConnectionSettings& settings)
    : CDBAPIFrame(name, QString(), settings), CDBAPI(name, QString(), settings)
{
}

bool CDBSpaceModelAPI::getTransferOutID(quint32 spaceID, const QString& file)
{
    QSqlQuery* query = getPreparedGetTransferOutByFileQuery();
    query->bindValue(QStringLiteral(":toutSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":toutFile"), file);
    return executeYesNoSelect(*query, CDBConnection::eAtLeastOneRow, "getTransferOutID", __FILE__, __LINE__);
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

CDBSpaceModelAPI::~CDBSpaceModelAPI()
{
    CDBSpaceModelAPI::cleanUpRessources();
}

void CDBSpaceModelAPI::cleanUpRessources()
{
    catchAndLog(CFailureLog("cleanUpRessources").withUnmarkedUnknown(), [&] {
        if (!m_Connection.isValid())
            return;
        for (QSqlQuery* query : {&m_SpacesQuery, &m_SpacesWithoutUserInfoQuery, &m_SetSpaceStatusQuery,
                                 &m_SetSpaceErrorQuery, &m_SetTransferEnabledQuery}) {
            m_Connection.forgetQuery(query);
            query->clear();
        }
        CDBAPI::cleanUpRessources();
    });
}

int CDBSpaceModelAPI::readSpaces(QSqlQuery& query, QList<CSpaceEntry*>& spaces, bool withUserRights)
{
    if (!m_Connection.executeQuery(query))
        return 0;
    int count = 0;
    while (query.next()) {
        CSpaceEntry* space = new CSpaceEntry();
        space->setID(query.value(0).toUInt());
        space->setSpaceName(query.value(1).toString());
        space->setURL(query.value(2).toString());
        space->setGlobalID(query.value(3).toString());
        space->setSpaceRoot(query.value(4).toString());
        space->setTransferEnabled(quint8(query.value(5).toUInt()));
        space->setSpaceStatus(query.value(6).toUInt());
        space->setSpaceError(query.value(7).toUInt());
        space->setDeleted(quint8(query.value(8).toUInt()));
        space->setRootFileID(query.value(9).toUInt());
        if (withUserRights)
            space->setUserRights(query.value(10).toInt());
        spaces.append(space);
        ++count;
    }
    return count;
}

int CDBSpaceModelAPI::getSpaces(QList<CSpaceEntry*>& spaces)
{
    if (m_SpacesQuery.lastQuery().isEmpty()) {
        m_SpacesQuery = QSqlQuery(m_Connection.getConnection());
        if (!m_SpacesQuery.prepare(QStringLiteral("SELECT ") + kSpaceColumns +
                                   QStringLiteral(" , u.UserType FROM tbl_space s , tbl_file f , tbl_user u WHERE ") +
                                   kRootCondition + QStringLiteral(" AND u.ID = s.LocalUser") + kOrder))
            m_Connection.checkLastError(m_SpacesQuery);
    }
    return readSpaces(m_SpacesQuery, spaces, true);
}

int CDBSpaceModelAPI::getSpacesWithoutUserInfo(QList<CSpaceEntry*>& spaces)
{
    if (m_SpacesWithoutUserInfoQuery.lastQuery().isEmpty()) {
        m_SpacesWithoutUserInfoQuery = QSqlQuery(m_Connection.getConnection());
        if (!m_SpacesWithoutUserInfoQuery.prepare(QStringLiteral("SELECT ") + kSpaceColumns +
                                                  QStringLiteral(" FROM tbl_space s , tbl_file f WHERE ") +
                                                  kRootCondition + kOrder))
            m_Connection.checkLastError(m_SpacesWithoutUserInfoQuery);
    }
    return readSpaces(m_SpacesWithoutUserInfoQuery, spaces, false);
}

bool CDBSpaceModelAPI::updateSpaceColumn(QSqlQuery& query, const QString& column, quint32 spaceID, quint32 value)
{
    if (query.lastQuery().isEmpty()) {
        query = QSqlQuery(m_Connection.getConnection());
        if (!query.prepare(QStringLiteral("UPDATE tbl_space SET %1 = :s%1 WHERE ID = :sID").arg(column)))
            m_Connection.checkLastError(query);
    }
    query.bindValue(QStringLiteral(":s") + column, value);
    query.bindValue(QStringLiteral(":sID"), spaceID);
    return m_Connection.executeQuery(query);
}

bool CDBSpaceModelAPI::setSpaceStatus(quint32 spaceID, quint32 status)
{
    return updateSpaceColumn(m_SetSpaceStatusQuery, QStringLiteral("SpaceStatus"), spaceID, status) &&
           m_Connection.checkRowsAffected(m_SetSpaceStatusQuery, CDBConnection::eExactlyOneRow);
}

bool CDBSpaceModelAPI::setSpaceError(quint32 spaceID, quint32 error)
{
    return updateSpaceColumn(m_SetSpaceErrorQuery, QStringLiteral("SpaceError"), spaceID, error) &&
           m_Connection.checkRowsAffected(m_SetSpaceErrorQuery, CDBConnection::eExactlyOneRow);
}

bool CDBSpaceModelAPI::setTransferEnabled(quint32 spaceID, bool enabled)
{
    return updateSpaceColumn(m_SetTransferEnabledQuery, QStringLiteral("TransferEnabled"), spaceID, enabled ? 1 : 0);
}
