#include "dbapi/CDBSpaceModelAPI.h"

#include <QHash>
#include <QSqlQuery>

#include "IniFile/CGlobalData.h"
#include "dbapi/CDBDeviceEntry.h"
#include "dbapi/CDBDownloadEntry.h"
#include "dbapi/CDBDuplicateEntryFound.h"
#include "dbapi/CDBLikePattern.h"
#include "dbapi/CDBNotificationMessageEntry.h"
#include "dbapi/CDBSecretMask.h"
#include "dbapi/CDBSpaceEntry.h"
#include "dbapi/CDBTransferDeleteEntry.h"
#include "dbapi/CDBTransferInInfo.h"
#include "dbapi/CDBUserEntry.h"
#include "dbapi/CDeviceEntry.h"
#include "dbapi/CFileEntry.h"
#include "dbapi/CPathEntry.h"
#include "dbapi/CSpaceEntry.h"
#include "dbapi/CUserEntry.h"
#include "dbapi/CUserMetaEntry.h"
#include "dbapi/CUserModelEntry.h"
#include "dbapi/CVersionEntry.h"
#include "dbapi/CVersionMetaEntry.h"
#include "dbapi/latin1Text.h"
#include "misc/dateTimeFromMSecs.h"
#include "threading/exceptions/CException.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
// The queue reads of the job manager log what passes through them and hand
// it on unchanged: the caller decides, the log tells where it came from.
template <class TBody>
auto loggingFailure(const char* operation, TBody&& body) -> decltype(body())
{
    try {
        return body();
    } catch (abi::__forced_unwind&) {
        KL_DEBUG << "forced unwind";
        throw;
    } catch (CException* exception) {
        KL_CRITICAL << "Failed to " << operation << exception->what();
        throw;
    } catch (std::exception& exception) {
        KL_CRITICAL << "Failed to " << operation << exception.what();
        throw;
    } catch (int value) {
        KL_CRITICAL << "Failed to " << operation << "catched int:" << value;
        throw;
    } catch (...) {
        KL_CRITICAL << "Failed to " << operation << "! Unkown exception.";
        throw;
    }
}

CRightMap::ERightFlags rightsOf(const QVariant& value)
{
    return static_cast<CRightMap::ERightFlags>(value.toInt());
}

// The columns s.ID to s.Deleted, which both space statements select first.
void fillSpaceHead(CSpaceEntry& space, const CDBSpaceEntry& row)
{
    space.setEntrySpaceID(row.m_ID.toUInt());
    space.setSpaceName(row.m_SpaceName.toString());
    space.setOriginalName(row.m_OriginalName.toString());
    space.setLocalName(row.m_LocalName.toString());
    space.setURL(row.m_URL.toString());
    space.setGlobalID(row.m_GlobalID.toString());
    space.setLocalUser(row.m_LocalUser.toUInt());
    space.setSpaceRoot(row.m_SpaceRoot.toString());
    space.setSpaceOwner(row.m_SpaceOwner.toUInt());
    space.setPollInterval(row.m_PollInterval.toUInt());
    space.setPriority(static_cast<qint32>(row.m_Priority.toUInt()));
    space.setSpaceKey(row.m_SpaceKey.toByteArray());
    space.setSpacePassword(row.m_SpacePassword.toString());
    space.setSpaceVersion(row.m_SpaceVersion.toUInt());
    space.setSpaceType(row.m_SpaceType.toString());
    space.setLastSuccess(row.m_LastSuccess.toUInt());
    space.setLastFailure(row.m_LastFailure.toUInt());
    space.setTransferEnabled(static_cast<quint8>(row.m_TransferEnabled.toUInt()));
    space.setDownloadContent(row.m_DownloadContent.toUInt());
    space.setSyncStatus(static_cast<quint8>(row.m_SyncStatus.toUInt()));
    space.setSpaceStatus(row.m_SpaceStatus.toUInt());
    space.setSpaceError(row.m_SpaceError.toUInt());
    space.setDeleted(static_cast<quint8>(row.m_Deleted.toUInt()));
    space.setVersionCount(row.m_VersionCount.toUInt());
    space.setDepotType(row.m_DepotType.toUInt());
    // The whole 64 bits: a restore id above 32 bits must come back as stored.
    space.setRestoreID(row.m_RestoreID.toULongLong());
    space.setDepotUserName(row.m_DepotUserName.toByteArray());
    space.setDepotPassword(row.m_DepotPassword.toByteArray());
    space.setDepotGlobalID(latin1Text(row.m_DepotGlobalID.toByteArray()));
}

void fillPathEntry(CPathEntry& entry, const QSqlQuery& query, bool withVersionIDs)
{
    const quint32 fileFlags = query.value(7).toUInt();
    const bool isFile = (fileFlags & 1u) == 0;
    entry.setID(query.value(0).toUInt());
    entry.setName(query.value(1).toString());
    entry.setPath(query.value(2).toString());
    entry.setModifyTime(dateTimeFromMSecs(query.value(3).toDouble()));
    entry.setSize(query.value(4).toULongLong());
    entry.setCreator(query.value(5).toString());
    entry.setVersionNumber(query.value(6).toInt());
    entry.setIsFile(isFile);
    entry.setConflicted((fileFlags & 4u) != 0);
    entry.setArchived(isFile && (query.value(8).toUInt() & 8u) != 0);
    if (withVersionIDs) {
        entry.setCurrentVersionID(isFile ? query.value(9).toUInt() : 0u);
        entry.setCurrentInFSVersionID(query.value(10).toUInt());
    }
}

CUserEntry* userOfRow(const QSqlQuery& query)
{
    CUserEntry* user = new CUserEntry();
    user->setID(query.value(0).toInt());
    user->setEntrySpaceID(query.value(1).toUInt());
    user->setUserName(query.value(2).toString());
    user->setRegServerName(query.value(3).toString());
    user->setRegServerUserID(query.value(4).toUInt());
    user->setGlobalID(query.value(5).toString());
    user->setRights(rightsOf(query.value(6)));
    const QVariant localUser = query.value(8);
    if (!localUser.isNull() && localUser.toInt() == query.value(0).toInt())
        user->setLocal(true);
    else
        user->setStatus(query.value(7).toInt());
    return user;
}

CUserMetaEntry* userMetaOfRow(const QSqlQuery& query)
{
    CUserMetaEntry* meta = new CUserMetaEntry();
    meta->setID(query.value(0).toUInt());
    meta->setUserID(query.value(1).toUInt());
    meta->setSpaceID(query.value(2).toUInt());
    meta->setType(query.value(3).toString());
    meta->setName(query.value(4).toString());
    meta->setValue(query.value(5).toString());
    return meta;
}

CDeviceEntry* deviceOfRow(const QSqlQuery& query)
{
    CDeviceEntry* device = new CDeviceEntry();
    device->setID(query.value(0).toUInt());
    device->setSpaceID(query.value(1).toUInt());
    device->setUserID(query.value(2).toUInt());
    device->setRegServerDeviceID(query.value(3).toUInt());
    device->setGlobalID(query.value(4).toString());
    device->setDeviceName(query.value(5).toString());
    device->setLastOnline(query.value(6).toDouble());
    device->setDeviceStatus(query.value(7).toUInt());
    return device;
}
} // namespace

CDBSpaceModelAPI::CDBSpaceModelAPI(const QString& name, const QString& databaseName)
    : CDBAPIFrame(name, databaseName), CDBAPI(name, databaseName)
{
}

CDBSpaceModelAPI::CDBSpaceModelAPI(const QString& name, const CDBConnectionSettings& settings)
    : CDBAPIFrame(name, QString(), settings), CDBAPI(name, QString(), settings)
{
}

CDBSpaceModelAPI::~CDBSpaceModelAPI()
{
    CDBSpaceModelAPI::cleanUpRessources();
}

void CDBSpaceModelAPI::cleanUpRessources()
{
    catchAndLog(CFailureLog("cleanUpRessources").withUnmarkedUnknown(), [this]() {
        if (m_Connection.isValid())
            CDBAPI::cleanUpRessources();
    });
}

// ---- spaces and depots ------------------------------------------------------------------------------

int CDBSpaceModelAPI::getSpaceIDs(QList<quint32>& spaceIDs)
{
    QSqlQuery* query = getPreparedSpaceIDsEntryQuery();
    if (!m_Connection.executeQuery(*query))
        return 0;
    int count = 0;
    while (query->next()) {
        spaceIDs.append(query->value(0).toUInt());
        ++count;
    }
    return count;
}

int CDBSpaceModelAPI::getSpaces(QList<CSpaceEntry*>& spaces)
{
    QList<QVariantList> rows;
    if (!getSpacesEntries(rows))
        return 0;
    for (const QVariantList& values : qAsConst(rows)) {
        CDBSpaceEntry row;
        row.m_ID = values.at(0);
        row.m_SpaceName = values.at(1);
        row.m_OriginalName = values.at(2);
        row.m_LocalName = values.at(3);
        row.m_URL = values.at(4);
        row.m_GlobalID = values.at(5);
        row.m_LocalUser = values.at(6);
        row.m_SpaceRoot = values.at(7);
        row.m_SpaceOwner = values.at(8);
        row.m_PollInterval = values.at(10);
        row.m_Priority = values.at(11);
        row.m_SpaceKey = values.at(12);
        row.m_SpacePassword = values.at(13);
        row.m_SpaceVersion = values.at(14);
        row.m_SpaceType = values.at(15);
        row.m_LastSuccess = values.at(16);
        row.m_LastFailure = values.at(17);
        row.m_TransferEnabled = values.at(18);
        row.m_DownloadContent = values.at(19);
        row.m_SyncStatus = values.at(20);
        row.m_SpaceStatus = values.at(21);
        row.m_SpaceError = values.at(22);
        row.m_Deleted = values.at(23);
        row.m_DepotType = values.at(24);
        row.m_RestoreID = values.at(25);
        row.m_DepotUserName = values.at(26);
        row.m_DepotPassword = values.at(27);
        row.m_DepotGlobalID = values.at(28);
        row.m_VersionCount = values.at(29);
        CSpaceEntry* space = new CSpaceEntry();
        fillSpaceHead(*space, row);
        space->setRootFileID(values.at(30).toUInt());
        space->setUserRights(rightsOf(values.at(31)));
        space->setServerSpaceStatus(values.at(32).toInt());
        space->setDepotTrafficLimit(values.at(34).toULongLong());
        space->setDepotTrafficUsed(values.at(35).toULongLong());
        space->setDepotDiscLimit(values.at(36).toULongLong());
        space->setDepotDiscUsed(values.at(37).toULongLong());
        spaces.append(space);
    }
    return rows.size();
}

int CDBSpaceModelAPI::getSpacesWithoutUserInfo(QList<CSpaceEntry*>& spaces)
{
    QList<CDBSpaceEntry> rows;
    QList<quint32> rootIDs;
    if (!getSpacesWithRoot(rows, rootIDs))
        return 0;
    for (int i = 0; i < rows.size(); ++i) {
        CSpaceEntry* space = new CSpaceEntry();
        fillSpaceHead(*space, rows.at(i));
        space->setRootFileID(rootIDs.at(i));
        spaces.append(space);
    }
    return rows.size();
}

bool CDBSpaceModelAPI::updateSpaceColumn(QSqlQuery* query, const QString& placeholder, quint32 spaceID,
                                         quint32 value)
{
    query->bindValue(QStringLiteral(":sID"), spaceID);
    query->bindValue(placeholder, value);
    return m_Connection.executeQuery(*query);
}

bool CDBSpaceModelAPI::setSpaceStatus(quint32 spaceID, quint32 status)
{
    QSqlQuery* query = getPreparedSetSpaceStatusQuery();
    return updateSpaceColumn(query, QStringLiteral(":sSpaceStatus"), spaceID, status) &&
           m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow);
}

bool CDBSpaceModelAPI::setSpaceError(quint32 spaceID, quint32 error)
{
    QSqlQuery* query = getPreparedSetSpaceErrorQuery();
    return updateSpaceColumn(query, QStringLiteral(":sSpaceError"), spaceID, error) &&
           m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow);
}

bool CDBSpaceModelAPI::setSyncStatus(quint32 spaceID, quint32 syncStatus)
{
    return updateSpaceColumn(getPreparedSetSpaceSyncStatusQuery(), QStringLiteral(":sSyncStatus"), spaceID,
                             syncStatus);
}

bool CDBSpaceModelAPI::setDownloadContent(quint32 spaceID, quint32 downloadContent)
{
    return updateSpaceColumn(getPreparedSetSpaceDownloadContentQuery(), QStringLiteral(":sDownloadContent"),
                             spaceID, downloadContent);
}

bool CDBSpaceModelAPI::setTransferEnabled(quint32 spaceID, quint32 transferEnabled)
{
    return updateSpaceColumn(getPreparedSetSpaceTransferEnabledQuery(), QStringLiteral(":sTransferEnabled"),
                             spaceID, transferEnabled);
}

bool CDBSpaceModelAPI::setSpaceVersion(quint32 spaceID, quint32 spaceVersion)
{
    QSqlQuery* query = getPreparedSetSpaceVersionQuery();
    query->bindValue(QStringLiteral(":sSpaceVersion_1"), spaceVersion);
    return updateSpaceColumn(query, QStringLiteral(":sSpaceVersion"), spaceID, spaceVersion);
}

quint32 CDBSpaceModelAPI::getSpaceIDByVersionGlobalID(const QString& versionGlobalID)
{
    QSqlQuery* query = getPreparedGetVersionSpaceByGlobalIDQuery();
    query->bindValue(QStringLiteral(":vGlobalID"), versionGlobalID);
    executeRead(*query, "getSpaceIDByVersionGlobalID", __FILE__, __LINE__);
    if (!query->first())
        return 0;
    return query->value(0).toUInt();
}

bool CDBSpaceModelAPI::updateDepotByGlobalDepotID(const QByteArray& depotGlobalID, const QString& depotURL,
                                                  quint32 depotType, const QByteArray& depotUserName,
                                                  const QByteArray& depotPassword)
{
    QSqlQuery* query = getPreparedUpdateSpaceURLAndDepotQuery();
    query->bindValue(QStringLiteral(":sDepotGlobalID"), depotGlobalID);
    query->bindValue(QStringLiteral(":sURL"), depotURL);
    query->bindValue(QStringLiteral(":sDepotType"), depotType);
    query->bindValue(QStringLiteral(":sDepotUserName"), depotUserName);
    query->bindValue(QStringLiteral(":sDepotPassword"), depotPassword);
    return m_Connection.executeQuery(*query);
}

bool CDBSpaceModelAPI::updateSpaceURL(const QByteArray& spaceGlobalID, quint32 depotType, const QString& url)
{
    QSqlQuery* query = getPreparedUpdateSpaceURLByGlobalIDQuery();
    query->bindValue(QStringLiteral(":sGlobalID"), spaceGlobalID);
    query->bindValue(QStringLiteral(":sURL"), url);
    query->bindValue(QStringLiteral(":sDepotType"), depotType);
    return m_Connection.executeQuery(*query);
}

bool CDBSpaceModelAPI::updateSpaceDepot(const QByteArray& spaceGlobalID, const QString& depotURL, quint32 depotType,
                                        const QByteArray& depotUserName, const QByteArray& depotPassword)
{
    QSqlQuery* query = getPreparedUpdateSpaceURLAndDepotByGlobalIDQuery();
    query->bindValue(QStringLiteral(":sGlobalID"), spaceGlobalID);
    query->bindValue(QStringLiteral(":sURL"), depotURL);
    query->bindValue(QStringLiteral(":sDepotType"), depotType);
    query->bindValue(QStringLiteral(":sDepotUserName"), depotUserName);
    query->bindValue(QStringLiteral(":sDepotPassword"), depotPassword);
    return m_Connection.executeQuery(*query);
}

// ---- members, devices and profile values ------------------------------------------------------------

int CDBSpaceModelAPI::getUserEntries(QList<CUserModelEntry>& users)
{
    QSqlQuery* members = getPreparedUserEntryQuery();
    if (!m_Connection.executeQuery(*members))
        return 0;
    QSqlQuery* metas = getPreparedGetUserMetaEntriesByUserIDQuery();
    QSqlQuery* devices = getPreparedGetDevicesByUserIDQuery();
    if (!m_Connection.executeQuery(*metas) || !m_Connection.executeQuery(*devices))
        return 0;
    // One pass over each table, grouped by member: the lists keep result order.
    QHash<quint32, QList<CUserMetaEntry*>> metaByUser;
    while (metas->next())
        metaByUser[metas->value(1).toUInt()].append(userMetaOfRow(*metas));
    QHash<quint32, QList<CDeviceEntry*>> devicesByUser;
    while (devices->next())
        devicesByUser[devices->value(2).toUInt()].append(deviceOfRow(*devices));
    int count = 0;
    while (members->next()) {
        CUserModelEntry entry;
        entry.user = userOfRow(*members);
        const quint32 userID = static_cast<quint32>(entry.user->getID());
        entry.metaEntries = metaByUser.take(userID);
        entry.deviceEntries = devicesByUser.take(userID);
        users.append(entry);
        ++count;
    }
    // Rows of members not listed (kicked ones) were read for nothing.
    for (const QList<CUserMetaEntry*>& rest : qAsConst(metaByUser))
        qDeleteAll(rest);
    for (const QList<CDeviceEntry*>& rest : qAsConst(devicesByUser))
        qDeleteAll(rest);
    return count;
}

bool CDBSpaceModelAPI::getUserEntryByLocalID(quint32 spaceID, quint32 userID, CUserModelEntry& entry)
{
    QSqlQuery* member = getPreparedUserEntryByLocalID();
    member->bindValue(QStringLiteral(":uSpaceID"), spaceID);
    member->bindValue(QStringLiteral(":uID"), userID);
    executeRead(*member, "getUserEntryByLocalID", __FILE__, __LINE__);
    QSqlQuery* metas = getPreparedGetUserMetaEntriesQuery();
    metas->bindValue(QStringLiteral(":umUserID"), userID);
    metas->bindValue(QStringLiteral(":umSpaceID"), spaceID);
    QSqlQuery* devices = getPreparedGetDevicesBySpaceAndUserIDQuery();
    devices->bindValue(QStringLiteral(":dSpaceID"), spaceID);
    devices->bindValue(QStringLiteral(":dUserID"), userID);
    if (!m_Connection.executeQuery(*metas) || !m_Connection.executeQuery(*devices))
        return false;
    if (!member->first())
        return false;
    entry.user = userOfRow(*member);
    entry.metaEntries.clear();
    while (metas->next())
        entry.metaEntries.append(userMetaOfRow(*metas));
    entry.deviceEntries.clear();
    while (devices->next())
        entry.deviceEntries.append(deviceOfRow(*devices));
    return true;
}

int CDBSpaceModelAPI::getUserMetaEntries(QList<CUserMetaEntry*>& metaEntries, quint32 spaceID, quint32 userID)
{
    QSqlQuery* query = getPreparedGetUserMetaEntriesQuery();
    query->bindValue(QStringLiteral(":umUserID"), userID);
    query->bindValue(QStringLiteral(":umSpaceID"), spaceID);
    if (!m_Connection.executeQuery(*query))
        return 0;
    int count = 0;
    while (query->next()) {
        metaEntries.append(userMetaOfRow(*query));
        ++count;
    }
    return count;
}

int CDBSpaceModelAPI::getDeviceEntries(QList<CDeviceEntry*>& devices, quint32 spaceID, quint32 userID)
{
    QSqlQuery* query = getPreparedGetDevicesBySpaceAndUserIDQuery();
    query->bindValue(QStringLiteral(":dSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":dUserID"), userID);
    if (!m_Connection.executeQuery(*query))
        return 0;
    int count = 0;
    while (query->next()) {
        if (query->value(7).toUInt() != 0)
            continue;
        devices.append(deviceOfRow(*query));
        ++count;
    }
    return count;
}

bool CDBSpaceModelAPI::storeUserModelEntry(CUserModelEntry& entry, const QString& email,
                                           const QString& storeForwardToClear, const QString& storeForwardEmail)
{
    if (!entry.user)
        return false;
    return runInTransaction(m_Connection, [&]() {
        CUserEntry& user = *entry.user;
        CDBUserEntry row;
        row.m_ID = user.getID();
        row.m_SpaceID = user.getEntrySpaceID();
        row.m_UserName = user.getUserName();
        row.m_RegServerName = user.getRegServerName();
        row.m_RegServerUserID = user.getRegServerUserID();
        row.m_GlobalID = user.getGlobalID().toLatin1();
        row.m_UserType = static_cast<quint32>(user.getRights());
        row.m_UserStatus = user.getStatus();
        quint32 userID = 0;
        bool result = storeUserData(row, email, storeForwardToClear, storeForwardEmail, false, userID);
        user.setID(static_cast<qint32>(userID));

        for (CDeviceEntry* device : qAsConst(entry.deviceEntries)) {
            if (!result)
                break;
            CDBDeviceEntry deviceRow;
            deviceRow.m_ID = 0u;
            deviceRow.m_SpaceID = device->getSpaceID();
            deviceRow.m_UserID = userID;
            deviceRow.m_RegServerDeviceID = device->getRegServerDeviceID();
            deviceRow.m_GlobalID = device->getGlobalID().toLatin1();
            deviceRow.m_DeviceName = device->getDeviceName();
            // Whole milliseconds, as the time of a date-time.
            deviceRow.m_LastOnline = static_cast<double>(
                QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(device->getLastOnline()), Qt::UTC)
                    .toMSecsSinceEpoch());
            deviceRow.m_DeviceStatus = device->getDeviceStatus();
            quint32 deviceID = 0;
            result = insertOrUpdateDeviceEntry(deviceRow, deviceID);
            device->setID(deviceID);
            device->setUserID(userID);
        }

        // A value that updated the member's existing row gives back no id but
        // is stored: it stays, with the id it had. Only a failed store leaves.
        QList<CUserMetaEntry*> kept;
        for (CUserMetaEntry* meta : qAsConst(entry.metaEntries)) {
            quint32 metaID = 0;
            if (result)
                result = setUserMetaEntry(userID, meta->getSpaceID(), meta->getType(), meta->getName(),
                                          meta->getValue(), metaID);
            if (!result) {
                delete meta;
                continue;
            }
            if (metaID != 0)
                meta->setID(metaID);
            meta->setUserID(userID);
            kept.append(meta);
        }
        entry.metaEntries = kept;
        return result;
    });
}

// ---- folders, files and versions --------------------------------------------------------------------

int CDBSpaceModelAPI::getPathEntries(const QString& path, quint32 spaceID, QList<CPathEntry*>& entries)
{
    QSqlQuery* query = getPreparedGetFileVersionListQuery();
    query->bindValue(QStringLiteral(":fPath_1"), path);
    query->bindValue(QStringLiteral(":fPath_2"), path);
    query->bindValue(QStringLiteral(":fSpaceID_1"), spaceID);
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fSpaceID_2"), spaceID);
    if (!m_Connection.executeQuery(*query))
        return 0;
    int count = 0;
    while (query->next()) {
        CPathEntry* entry = new CPathEntry();
        fillPathEntry(*entry, *query, true);
        entries.append(entry);
        ++count;
    }
    return count;
}

int CDBSpaceModelAPI::getTrashEntries(quint32 spaceID, QList<CPathEntry*>& entries)
{
    QSqlQuery* query = getPreparedWasteBasketEntries();
    query->bindValue(QStringLiteral(":fSpaceID_1"), spaceID);
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    if (!m_Connection.executeQuery(*query))
        return 0;
    int count = 0;
    while (query->next()) {
        CPathEntry* entry = new CPathEntry();
        fillPathEntry(*entry, *query, false);
        entries.append(entry);
        ++count;
    }
    return count;
}

bool CDBSpaceModelAPI::getPathEntryByID(quint32 spaceID, quint32 fileID, CPathEntry& entry)
{
    QSqlQuery* query = getPreparedGetFileCurrentVersionInfoQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":dSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vFileID"), fileID);
    query->bindValue(QStringLiteral(":vFileID_1"), fileID);
    executeRead(*query, "getPathEntryByID", __FILE__, __LINE__);
    if (!query->first())
        return false;
    fillPathEntry(entry, *query, true);
    return true;
}

void CDBSpaceModelAPI::getFileNamesInPath(quint32 spaceID, const QString& path, QStringList& names)
{
    QSqlQuery* query = getPreparedGetEntriesByPathQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fPath"), path);
    if (!m_Connection.executeQuery(*query))
        return;
    while (query->next())
        names.append(query->value(0).toString());
}

CFileEntry* CDBSpaceModelAPI::getFileByID(quint32 spaceID, quint32 fileID)
{
    QSqlQuery* query = getPreparedFileEntryQuery();
    query->bindValue(QStringLiteral(":fID"), fileID);
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    executeRead(*query, "getFileByID", __FILE__, __LINE__);
    if (!query->first())
        return nullptr;
    CFileEntry* file = new CFileEntry();
    file->setID(query->value(0).toUInt());
    file->setSpaceID(query->value(1).toUInt());
    file->setCreatorID(query->value(2).toString());
    file->setCurrentVersionID(query->value(3).toUInt());
    file->setName(query->value(4).toString());
    file->setPath(query->value(5).toString());
    file->setGlobalID(query->value(6).toString());
    file->setCreated(query->value(7).toDouble());
    file->setTrashTime(query->value(8).toDouble());
    file->setFlags(query->value(9).toUInt());
    return file;
}

int CDBSpaceModelAPI::getVersionEntries(quint32 spaceID, quint32 fileID, QList<CVersionEntry*>& versions)
{
    QSqlQuery* query = getPreparedVersionEntryQuery();
    query->bindValue(QStringLiteral(":vFileID"), fileID);
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    const bool versionsRead = m_Connection.executeQuery(*query);
    QSqlQuery* parents = getPreparedParentVersionsQuery();
    parents->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    parents->bindValue(QStringLiteral(":pvFileID"), fileID);
    const bool parentsRead = m_Connection.executeQuery(*parents);
    QSqlQuery* clones = getPreparedClonedVersionsQuery();
    clones->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    clones->bindValue(QStringLiteral(":pvFileID"), fileID);
    const bool clonesRead = m_Connection.executeQuery(*clones);
    if (!versionsRead || !parentsRead || !clonesRead)
        return 0;
    // Related rows by version id: versions of equal absolute number (conflicts)
    // may come in another order in the related results than in the versions'.
    QHash<quint32, QList<qint32>> parentNumbers;
    while (parents->next())
        parentNumbers[parents->value(0).toUInt()].append(parents->value(1).toInt());
    QHash<quint32, qint32> clonedFrom;
    while (clones->next()) {
        const quint32 versionID = clones->value(0).toUInt();
        if (!clonedFrom.contains(versionID))
            clonedFrom.insert(versionID, clones->value(1).toInt());
    }
    int count = 0;
    while (query->next()) {
        CVersionEntry* version = new CVersionEntry();
        version->setID(query->value(0).toUInt());
        version->setSpaceID(query->value(1).toUInt());
        version->setFileID(query->value(2).toUInt());
        version->setCreatorID(query->value(3).toString());
        version->setGlobalID(query->value(4).toString());
        version->setCreated(query->value(5).toDouble());
        version->setSize(query->value(6).toULongLong());
        version->setVersionNumber(query->value(7).toInt());
        version->setFlags(query->value(8).toUInt());
        version->setAddedToSpace(query->value(9).toDouble());
        version->setUserName(query->value(10).toString());
        version->setCurrentVersionID(query->value(11).toUInt());
        version->setCurrentVersionInFSID(query->value(12).toUInt());
        version->setParentVersionNumbers(parentNumbers.value(version->getID()));
        version->setClonedFromVersionNumber(clonedFrom.value(version->getID(), 0));
        versions.append(version);
        ++count;
    }
    return count;
}

int CDBSpaceModelAPI::getVersionMetaEntries(quint32 versionID, QList<CVersionMetaEntry*>& metaEntries)
{
    QSqlQuery* query = getPreparedVersionMetaEntryQuery();
    query->bindValue(QStringLiteral(":vmVersionID"), versionID);
    if (!m_Connection.executeQuery(*query))
        return 0;
    int count = 0;
    while (query->next()) {
        CVersionMetaEntry* meta = new CVersionMetaEntry();
        meta->setID(query->value(0).toUInt());
        meta->setSpaceID(query->value(1).toUInt());
        meta->setVersionID(query->value(2).toUInt());
        meta->setType(query->value(3).toString());
        meta->setName(query->value(4).toString());
        meta->setValue(query->value(5).toString());
        meta->setCreated(dateTimeFromMSecs(query->value(6).toDouble()));
        meta->setCreatorID(query->value(7).toString());
        meta->setUserName(query->value(8).toString());
        meta->setGlobalID(query->value(9).toString());
        metaEntries.append(meta);
        ++count;
    }
    return count;
}

bool CDBSpaceModelAPI::readPackageRows(QSqlQuery* query, quint32 spaceID, const QString& prefix)
{
    // The prefix comes from message names on the server's log: its wildcard
    // characters must not reach other files' versions.
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vGlobalID"), CDBLikePattern::prefix(prefix));
    return m_Connection.executeQuery(*query);
}

int CDBSpaceModelAPI::getPackageFiles(quint32 spaceID, const QString& prefix, QMap<QString, QString>& files)
{
    QSqlQuery* query = getPreparedGetPathsByVersionGlobalIDPatternQuery();
    if (!readPackageRows(query, spaceID, prefix))
        return 0;
    int count = 0;
    while (query->next()) {
        const QString path = query->value(0).toString();
        files.insert(path + query->value(1).toString(), path);
        ++count;
    }
    return count;
}

int CDBSpaceModelAPI::getPackageGlobalVersionIDs(quint32 spaceID, const QString& prefix, QStringList& globalIDs)
{
    QSqlQuery* query = getPreparedGetVersionsByGlobalIDPatternQuery();
    if (!readPackageRows(query, spaceID, prefix))
        return 0;
    int count = 0;
    while (query->next()) {
        globalIDs.append(query->value(0).toString());
        ++count;
    }
    return count;
}

// ---- transfers, downloads, log positions, notifications ---------------------------------------------

bool CDBSpaceModelAPI::updateLogForSpace(quint32 spaceID, const QByteArray& spaceLogPosition,
                                         const QByteArray& messageLogPosition, const QByteArray& messageGlobalID,
                                         qint64 messageSize)
{
    return runInTransaction(m_Connection, [&]() {
        bool result = setSpaceLogPosition(spaceID, QString::fromUtf8(spaceLogPosition));
        if (messageGlobalID.isEmpty())
            return result;
        const quint64 size = static_cast<quint64>(qMax<qint64>(messageSize, 0));
        try {
            result = insertLogPosition(spaceID, messageLogPosition, messageGlobalID, size);
        } catch (Exceptions::CDBDuplicateEntryFound* duplicate) {
            delete duplicate;
            KL_DEBUG << "Duplicate GlobalID: " << quoted(QString::fromLatin1(messageGlobalID)) << " in Space: "
                     << spaceID << " --> updating LogPosition";
            result = updateLogPosition(spaceID, messageLogPosition, messageGlobalID, size);
        }
        return result;
    });
}

bool CDBSpaceModelAPI::queueDownload(quint32 spaceID, const QString& globalID, qint64 size)
{
    // A version already queued is no failure: the run goes on.
    insertTransferLoad(spaceID, globalID, 0, QString(), size, false);
    return true;
}

bool CDBSpaceModelAPI::messageOfVersionIsLogged(quint32 spaceID, const QString& versionGlobalID)
{
    const QByteArray messageID = versionGlobalID.section(QLatin1Char('_'), 0, 0).toLatin1() + 'M';
    QByteArray logPosition;
    quint64 size = 0;
    if (getLogPositionEntry(spaceID, messageID, logPosition, size))
        return true;
    KL_CRITICAL << "No log position for space-id: " << spaceID << " and globalid: " << quoted(versionGlobalID);
    return false;
}

bool CDBSpaceModelAPI::makeDownloadEntries(quint32 spaceID, quint8 downloadMode, quint32 versionCount,
                                           bool checkMessageVersions)
{
    if (versionCount == 0)
        return true;
    return runInTransaction(m_Connection, [&]() {
        bool result = false;
        QSqlQuery* current = getPreparedGetDownloadEntriesCurrent();
        current->bindValue(QStringLiteral(":fSpaceID"), spaceID);
        KL_DEBUG << quoted(current->lastQuery()) << CDBSecretMask::boundValuesText(*current);
        if (m_Connection.executeQuery(*current)) {
            while (current->next())
                queueDownload(spaceID, current->value(1).toString(), current->value(2).toLongLong());
            result = true;
        }
        if (versionCount <= 1 || (downloadMode & 2u) != 0)
            return result;

        QSqlQuery* older = getPreparedGetDownloadEntriesRemaining();
        older->bindValue(QStringLiteral(":vSpaceID_1"), spaceID);
        KL_DEBUG << quoted(older->lastQuery()) << CDBSecretMask::boundValuesText(*older);
        if (!m_Connection.executeQuery(*older))
            return result;
        quint32 fileID = 0;
        quint32 counter = 0;
        bool first = true;
        while (older->next()) {
            const quint32 rowFileID = older->value(1).toUInt();
            if (first || rowFileID != fileID) {
                fileID = rowFileID;
                counter = 1;
                first = false;
            }
            if (counter > versionCount)
                continue;
            const QString globalID = older->value(2).toString();
            const bool carriedByMessage = globalID.endsWith(QLatin1Char('M'));
            if (!carriedByMessage || (checkMessageVersions && messageOfVersionIsLogged(spaceID, globalID)))
                queueDownload(spaceID, globalID, older->value(5).toLongLong());
            ++counter;
        }
        return true;
    });
}

bool CDBSpaceModelAPI::getAllDownloads(QList<CDBDownloadEntry*>& downloads)
{
    return loggingFailure("getAllDownloads failed.", [&]() {
        QSqlQuery* query = getPreparedGetAllDownloads();
        if (!m_Connection.executeQuery(*query))
            return false;
        while (query->next()) {
            CDBDownloadEntry* download = new CDBDownloadEntry();
            download->m_SpaceID = query->value(0).toUInt();
            download->m_GlobalID = query->value(1).toString().toUtf8();
            download->m_FileName = query->value(2).toString().toUtf8();
            download->m_Size = query->value(3).toULongLong();
            downloads.append(download);
        }
        return true;
    });
}

int CDBSpaceModelAPI::getTransferDeleteEntries(QList<CDBTransferDeleteEntry*>& entries)
{
    entries.clear();
    QSqlQuery* query = getPreparedTransferDeleteTable();
    if (!m_Connection.executeQuery(*query))
        return 0;
    while (query->next()) {
        CDBTransferDeleteEntry* entry = new CDBTransferDeleteEntry();
        entry->m_ID = query->value(0).toUInt();
        entry->m_SpaceID = query->value(1).toUInt();
        entry->m_Created = query->value(2).toDateTime();
        entry->m_GlobalID = query->value(3).toString().toUtf8();
        entry->m_Status = query->value(4).toUInt();
        entry->m_Flags = query->value(5).toUInt();
        entries.append(entry);
    }
    return entries.size();
}

int CDBSpaceModelAPI::getNewMessagesDownload(QList<CDBTransferInInfo*>& downloads, quint32 status)
{
    downloads.clear();
    QSqlQuery* query = getPreparedTransferInTable();
    query->bindValue(QStringLiteral(":tinStatus"), status);
    if (!m_Connection.executeQuery(*query))
        return 0;
    while (query->next()) {
        CDBTransferInInfo* download = new CDBTransferInInfo();
        download->m_ID = query->value(0).toUInt();
        download->m_SpaceID = query->value(1).toUInt();
        download->m_File = query->value(2).toString();
        downloads.append(download);
    }
    return downloads.size();
}

bool CDBSpaceModelAPI::getNotificationMessagesByTypeAndStatus(quint32 type, quint32 status,
                                                              QList<CDBNotificationMessageEntry*>& messages)
{
    return loggingFailure("getNotificationMessagesByTypeAndStatus failed.", [&]() {
        QSqlQuery* query = getPreparedGetNotificationMessagesByTypeAndStatusQuery();
        query->bindValue(QStringLiteral(":nmType"), type);
        query->bindValue(QStringLiteral(":nmStatus"), status);
        if (!m_Connection.executeQuery(*query))
            return false;
        while (query->next()) {
            CDBNotificationMessageEntry* message = new CDBNotificationMessageEntry();
            message->m_ID = query->value(0).toUInt();
            message->m_SpaceID = query->value(1).toUInt();
            message->m_FileID = query->value(2).toUInt();
            message->m_VersionID = query->value(3).toUInt();
            message->m_Type = query->value(4).toUInt();
            message->m_Status = query->value(5).toUInt();
            message->m_Created = query->value(6).toDateTime();
            message->m_Subject = latin1Text(query->value(7).toByteArray());
            message->m_MessageText = query->value(8).toString();
            message->m_Receivers = query->value(9).toString();
            messages.append(message);
        }
        return true;
    });
}

bool CDBSpaceModelAPI::uploadPackageExists(quint32 spaceID, const QString& packageFile)
{
    QSqlQuery* query = getPreparedGetTransferOutByFileQuery();
    query->bindValue(QStringLiteral(":toutSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":toutFile"), packageFile);
    return executeYesNoSelect(*query, CDBConnection::eAtLeastOneRow, "uploadPackageExists", __FILE__, __LINE__);
}

qint32 CDBSpaceModelAPI::readCounter(QSqlQuery* query, const QString& placeholder, quint32 spaceID,
                                     const char* origin)
{
    query->bindValue(placeholder, spaceID);
    executeRead(*query, origin, __FILE__, __LINE__);
    if (!query->first())
        return 0;
    return query->value(0).toInt();
}

qint32 CDBSpaceModelAPI::getPendingEventOutCount(quint32 spaceID)
{
    return readCounter(getPreparedPendingEventOutCountQuery(), QStringLiteral(":eoutSpaceID"), spaceID,
                       "getPendingEventOutCount");
}

qint32 CDBSpaceModelAPI::getMessageUploadCount(quint32 spaceID)
{
    return readCounter(getPreparedMessageUploadCountBySpaceID(), QStringLiteral(":toutSpaceID"), spaceID,
                       "getMessageUploadCount");
}

qint32 CDBSpaceModelAPI::getPendingUploadEventCount(quint32 spaceID)
{
    return readCounter(getPreparedTransferOutEventCountQuery(), QStringLiteral(":toutSpaceID"), spaceID,
                       "getPendingUploadEventCount");
}

qint32 CDBSpaceModelAPI::getIncomingEventCount(quint32 spaceID)
{
    QSqlQuery* query = getPreparedEventInCountQuery();
    query->bindValue(QStringLiteral(":einCreatorID"), CGlobalData::instance()->getGlobalDeviceID().toLatin1());
    query->bindValue(QStringLiteral(":einFlags"), 1u);
    query->bindValue(QStringLiteral(":einFlags_1"), 2u);
    return readCounter(query, QStringLiteral(":einSpaceID"), spaceID, "getIncomingEventCount");
}
