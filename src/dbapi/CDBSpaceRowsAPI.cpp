// CDBSpaceRowsAPI: space rows (tbl_space) and space meta values
// (tbl_spacemeta).
#include "dbapi/CDBSpaceRowsAPI.h"

#include "dbapi/CDBOriginalName.h"
#include "dbapi/CDBSpaceEntry.h"
#include "dbapi/CDBSpaceMetaEntry.h"
#include "dbapi/CDBSpaceSecrets.h"
#include "dbapi/latin1Text.h"
#include "dbapi/raiseDBExceptions.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
// The stored form never passes for the key itself: the space stays listed,
// without its secrets.
// The name a space was created with, from its stored segment.
QVariant givenOriginalName(const QVariant& stored)
{
    return stored.isNull() ? stored : QVariant(CDBOriginalName::fromSegment(stored.toString()));
}

void logUnreadableSecrets(const QVariant& spaceID)
{
    KL_CRITICAL << "space secrets do not decrypt for the account, space:" << spaceID.toUInt();
}

void bindMemberColumnUpdate(QSqlQuery* query, quint32 spaceID, const QString& userGlobalID)
{
    query->bindValue(QStringLiteral(":uGlobalID"), userGlobalID);
    query->bindValue(QStringLiteral(":uGlobalID_1"), userGlobalID);
    query->bindValue(QStringLiteral(":uSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":uSpaceID_1"), spaceID);
    query->bindValue(QStringLiteral(":sID"), spaceID);
}

// The meta key columns are text; the record keeps type and name as bytes.
QString metaText(const QVariant& value)
{
    return QString::fromUtf8(value.toByteArray());
}

void bindSpaceMetaKey(QSqlQuery* query, const CDBSpaceMetaEntry& entry)
{
    query->bindValue(QStringLiteral(":smSpaceID"), entry.m_SpaceID);
    query->bindValue(QStringLiteral(":smType"), metaText(entry.m_Type));
    query->bindValue(QStringLiteral(":smName"), metaText(entry.m_Name));
}
} // namespace

CDBSpaceRowsAPI::CDBSpaceRowsAPI()
{
    registerStatements(m_Statements.data(), static_cast<int>(m_Statements.size()));
}

// ---- space rows ----------------------------------------------------------------------------------

bool CDBSpaceRowsAPI::deleteSpaceMetaEntryByName(const CDBSpaceMetaEntry& entry)
{
    QSqlQuery* query = getPreparedDeleteSpaceMetaEntryByNameQuery();
    query->bindValue(QStringLiteral(":smSpaceID"), entry.m_SpaceID);
    // Stored as text; the record holds the name as bytes.
    query->bindValue(QStringLiteral(":smName"), QString::fromUtf8(entry.m_Name.toByteArray()));
    return m_Connection.executeQuery(*query);
}

bool CDBSpaceRowsAPI::setPollInterval(quint32 pollInterval)
{
    QSqlQuery* query = getPreparedUpdateSpacePollInterval();
    query->bindValue(QStringLiteral(":sPollInterval"), pollInterval);
    return m_Connection.executeQuery(*query);
}

// ---- setters -------------------------------------------------------------------------------------

void CDBSpaceRowsAPI::setSpaceRootPath(quint32 spaceID, const QString& rootPath)
{
    QSqlQuery* query = getPreparedSetSpaceRootByID();
    query->bindValue(QStringLiteral(":sID"), spaceID);
    query->bindValue(QStringLiteral(":sSpaceRoot"), rootPath);
    if (!m_Connection.executeQuery(*query))
        return;
    if (!m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow))
        raiseOperationFailure("setSpaceRootPath", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
}

void CDBSpaceRowsAPI::setSpaceLocalName(quint32 spaceID, const QString& localName)
{
    QSqlQuery* query = getPreparedSetSpaceLocalNameQuery();
    query->bindValue(QStringLiteral(":sID"), spaceID);
    query->bindValue(QStringLiteral(":sLocalName"), localName);
    if (!m_Connection.executeQuery(*query))
        return;
    if (!m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow))
        raiseOperationFailure("setSpaceLocalName", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
}

bool CDBSpaceRowsAPI::updateUserInTblSpace(quint32 spaceID, const QString& userGlobalID)
{
    return runInTransaction(m_Connection, [&]() {
        QSqlQuery* query = getPreparedUpdateUserInTblSpaceQuery();
        bindMemberColumnUpdate(query, spaceID, userGlobalID);
        return executeChange(*query, CDBConnection::eExactlyOneRow, "updateUserInTblSpace", __FILE__, __LINE__);
    });
}

bool CDBSpaceRowsAPI::updateOwnerInTblSpace(quint32 spaceID, const QString& userGlobalID)
{
    return runInTransaction(m_Connection, [&]() {
        QSqlQuery* query = getPreparedUpdateOwnerInTblSpaceQuery();
        bindMemberColumnUpdate(query, spaceID, userGlobalID);
        return executeChange(*query, CDBConnection::eExactlyOneRow, "updateOwnerInTblSpace", __FILE__, __LINE__);
    });
}

bool CDBSpaceRowsAPI::updateSpaceDepotData(quint32 spaceID, const QString& url, quint32 depotType,
                                           const QByteArray& depotUserName, const QByteArray& depotPassword,
                                           const QByteArray& depotGlobalID)
{
    QSqlQuery* query = getPreparedUpdateSpaceDepotDataQuery();
    // Neither line names the depot user or the password.
    KL_DEBUG << quoted(url) << depotType << quoted(latin1Text(depotGlobalID));
    CDBSpaceEntry space;
    space.m_ID = spaceID;
    space.m_URL = url;
    space.m_DepotType = depotType;
    space.m_DepotUserName = depotUserName;
    space.m_DepotPassword = depotPassword;
    space.m_DepotGlobalID = latin1Text(depotGlobalID);
    query->bindValue(QStringLiteral(":sID"), space.m_ID);
    query->bindValue(QStringLiteral(":sURL"), space.m_URL);
    query->bindValue(QStringLiteral(":sDepotType"), space.m_DepotType);
    query->bindValue(QStringLiteral(":sDepotUserName"), space.m_DepotUserName);
    query->bindValue(QStringLiteral(":sDepotPassword"), space.m_DepotPassword);
    query->bindValue(QStringLiteral(":sDepotGlobalID"), space.m_DepotGlobalID);
    KL_DEBUG << quoted(query->lastQuery());
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.numRowsAffected(*query) == 1;
}

// ---- single reads --------------------------------------------------------------------------------

bool CDBSpaceRowsAPI::getLogPosition(quint32 spaceID, QString& logPosition)
{
    logPosition = QString(QLatin1String(""));
    QSqlQuery* query = getPreparedGetSpaceLogPositionQuery();
    query->bindValue(QStringLiteral(":sID"), spaceID);
    executeRead(*query, "getLogPosition", __FILE__, __LINE__);
    const int count = m_Connection.rowCount(*query);
    if (count >= 1 && query->isValid())
        logPosition = query->value(0).toString();
    return count == 1;
}

bool CDBSpaceRowsAPI::getSpaceVersion(quint32 spaceID, quint32& spaceVersion)
{
    spaceVersion = 0;
    QSqlQuery* query = getPreparedGetSpaceVersionQuery();
    query->bindValue(QStringLiteral(":sID"), spaceID);
    executeRead(*query, "getSpaceVersion", __FILE__, __LINE__);
    const int count = m_Connection.rowCount(*query);
    if (count >= 1 && query->isValid())
        spaceVersion = query->value(0).toUInt();
    return count == 1;
}

QString CDBSpaceRowsAPI::getGlobalUserIDBySpaceID(quint32 spaceID)
{
    QSqlQuery* query = getPreparedGlobalUserIDBySpaceIDQuery();
    query->bindValue(QStringLiteral(":uSpaceID"), spaceID);
    if (m_Connection.executeQuery(*query) && query->first())
        return query->value(0).toString();
    return QString(QLatin1String(""));
}

QString CDBSpaceRowsAPI::getSpaceDataForTransfer(quint32 spaceID)
{
    QSqlQuery* query = getPreparedSpaceDataForTransfer();
    query->bindValue(QStringLiteral(":sID"), spaceID);
    if (m_Connection.executeQuery(*query) && query->first())
        return query->value(7).toString();
    return QString(QLatin1String(""));
}

// ---- space creation ------------------------------------------------------------------------------

bool CDBSpaceRowsAPI::spaceExists(const QString& spaceName, const QString& spaceRoot, const QString& url,
                                  const QByteArray& globalID, quint32& spaceID, bool locking)
{
    CDBSpaceEntry space;
    space.m_SpaceName = spaceName;
    space.m_SpaceRoot = spaceRoot;
    space.m_URL = url;
    space.m_GlobalID = globalID;
    QSqlQuery* query = locking ? getPreparedSpaceExistsForUpdate() : getPreparedSpaceExists();
    query->bindValue(QStringLiteral(":sSpaceName"), space.m_SpaceName);
    query->bindValue(QStringLiteral(":sSpaceRoot"), space.m_SpaceRoot);
    query->bindValue(QStringLiteral(":sGlobalID"), space.m_GlobalID);
    if (!executeExistenceCheck(*query, "spaceExists", __FILE__, __LINE__))
        return false;
    if (!query->isValid())
        return false;
    spaceID = query->value(0).toUInt();
    return true;
}

// ---- space rows ----------------------------------------------------------------------------------

bool CDBSpaceRowsAPI::insertSpace(const CDBSpaceEntry& space, quint32& newSpaceID)
{
    CDBSpaceEntry stored(space);
    QString originalName;
    if (!CDBOriginalName::toSegment(space.m_OriginalName.toString(), originalName)) {
        KL_CRITICAL << "original name of a space is no folder name:" << space.m_OriginalName.toString();
        raiseOperationFailure("insertSpace", __FILE__, __LINE__, -1, -1, "Invalid original name of the space.");
    }
    if (!space.m_OriginalName.isNull())
        stored.m_OriginalName = originalName;
    // Nothing of the secrets is stored when they cannot be encrypted.
    if (!CDBSpaceSecrets().encrypt(stored))
        raiseOperationFailure("insertSpace", __FILE__, __LINE__, -1, -1, "Failed to encrypt the space secrets.");

    QSqlQuery* query = getPreparedInsertSpace();
    // The ID stays NULL: the database assigns it.
    query->bindValue(QStringLiteral(":sID"), QVariant(QVariant::UInt));
    query->bindValue(QStringLiteral(":sSpaceName"), stored.m_SpaceName);
    query->bindValue(QStringLiteral(":sOriginalName"), stored.m_OriginalName);
    query->bindValue(QStringLiteral(":sLocalName"), stored.m_LocalName);
    query->bindValue(QStringLiteral(":sURL"), stored.m_URL);
    query->bindValue(QStringLiteral(":sGlobalID"), stored.m_GlobalID);
    query->bindValue(QStringLiteral(":sLocalUser"), stored.m_LocalUser);
    query->bindValue(QStringLiteral(":sSpaceRoot"), stored.m_SpaceRoot);
    query->bindValue(QStringLiteral(":sSpaceOwner"), stored.m_SpaceOwner);
    query->bindValue(QStringLiteral(":sLogPosition"), stored.m_LogPosition);
    query->bindValue(QStringLiteral(":sPollInterval"), stored.m_PollInterval);
    query->bindValue(QStringLiteral(":sPriority"), stored.m_Priority);
    query->bindValue(QStringLiteral(":sSpaceKey"), stored.m_SpaceKey);
    query->bindValue(QStringLiteral(":sSpacePassword"), stored.m_SpacePassword);
    query->bindValue(QStringLiteral(":sSpaceVersion"), stored.m_SpaceVersion);
    query->bindValue(QStringLiteral(":sSpaceType"), stored.m_SpaceType);
    query->bindValue(QStringLiteral(":sLastSuccess"), stored.m_LastSuccess);
    query->bindValue(QStringLiteral(":sLastFailure"), stored.m_LastFailure);
    query->bindValue(QStringLiteral(":sTransferEnabled"), stored.m_TransferEnabled);
    query->bindValue(QStringLiteral(":sDownloadContent"), stored.m_DownloadContent);
    query->bindValue(QStringLiteral(":sSyncStatus"), stored.m_SyncStatus);
    query->bindValue(QStringLiteral(":sSpaceStatus"), stored.m_SpaceStatus);
    query->bindValue(QStringLiteral(":sSpaceError"), stored.m_SpaceError);
    query->bindValue(QStringLiteral(":sDeleted"), stored.m_Deleted);
    query->bindValue(QStringLiteral(":sMarkerID"), stored.m_MarkerID);
    query->bindValue(QStringLiteral(":sVersionCount"), stored.m_VersionCount);
    query->bindValue(QStringLiteral(":sDepotType"), stored.m_DepotType);
    query->bindValue(QStringLiteral(":sDepotGlobalID"), stored.m_DepotGlobalID);
    query->bindValue(QStringLiteral(":sDepotUserName"), stored.m_DepotUserName);
    query->bindValue(QStringLiteral(":sDepotPassword"), stored.m_DepotPassword);
    if (!m_Connection.executeQuery(*query))
        return false;
    // An insert without a new ID is no success: the caller would name a row that is not there.
    return m_Connection.lastInsertID(*query, newSpaceID);
}

bool CDBSpaceRowsAPI::getSpacesWithRoot(QList<CDBSpaceEntry>& spaces, QList<quint32>& rootIDs)
{
    QSqlQuery* query = getPreparedGetSpacesWithRootQuery();
    if (!m_Connection.executeQuery(*query))
        return false;
    const CDBSpaceSecrets secrets;
    QVariantList values;
    while (query->next()) {
        const bool plain = secrets.readRow(*query, 12, 13, values);
        CDBSpaceEntry space;
        space.m_ID = values.at(0);
        space.m_SpaceName = values.at(1);
        space.m_OriginalName = givenOriginalName(values.at(2));
        space.m_LocalName = values.at(3);
        space.m_URL = values.at(4);
        space.m_GlobalID = values.at(5);
        space.m_LocalUser = values.at(6);
        space.m_SpaceRoot = values.at(7);
        space.m_SpaceOwner = values.at(8);
        space.m_LogPosition = values.at(9);
        space.m_PollInterval = values.at(10);
        space.m_Priority = values.at(11);
        space.m_SpaceKey = values.at(12);
        space.m_SpacePassword = values.at(13);
        space.m_SpaceVersion = values.at(14);
        space.m_SpaceType = values.at(15);
        space.m_LastSuccess = values.at(16);
        space.m_LastFailure = values.at(17);
        space.m_TransferEnabled = values.at(18);
        space.m_DownloadContent = values.at(19);
        space.m_SyncStatus = values.at(20);
        space.m_SpaceStatus = values.at(21);
        space.m_SpaceError = values.at(22);
        space.m_Deleted = values.at(23);
        space.m_VersionCount = values.at(24);
        const quint32 rootID = values.at(25).toUInt();
        space.m_DepotType = values.at(26);
        space.m_RestoreID = values.at(27);
        space.m_DepotUserName = values.at(28);
        space.m_DepotPassword = values.at(29);
        space.m_DepotGlobalID = values.at(30);
        if (!plain)
            logUnreadableSecrets(space.m_ID);
        spaces.append(space);
        rootIDs.append(rootID);
    }
    return true;
}

bool CDBSpaceRowsAPI::getSpacesEntries(QList<QVariantList>& rows)
{
    QSqlQuery* query = getPreparedSpacesEntryQuery();
    if (!m_Connection.executeQuery(*query))
        return false;
    const CDBSpaceSecrets secrets;
    QVariantList values;
    while (query->next()) {
        if (!secrets.readRow(*query, 12, 13, values))
            logUnreadableSecrets(values.at(0));
        values[2] = givenOriginalName(values.at(2));
        rows.append(values);
    }
    return true;
}

bool CDBSpaceRowsAPI::getSpaceDataForTransfer(quint32 spaceID, QVariantList& values)
{
    QSqlQuery* query = getPreparedSpaceDataForTransfer();
    query->bindValue(QStringLiteral(":sID"), spaceID);
    executeRead(*query, "getSpaceDataForTransfer", __FILE__, __LINE__);
    if (!query->first())
        return false;
    if (!CDBSpaceSecrets().readRow(*query, 2, -1, values))
        logUnreadableSecrets(spaceID);
    return true;
}

bool CDBSpaceRowsAPI::setSpaceDeleted(quint32 spaceID, quint32 deleted)
{
    QSqlQuery* query = getPreparedSetSpaceDeleteEntryQuery();
    query->bindValue(QStringLiteral(":sID"), spaceID);
    query->bindValue(QStringLiteral(":sDeleted"), deleted);
    return m_Connection.executeQuery(*query);
}

bool CDBSpaceRowsAPI::setRestoreID(quint32 spaceID, quint64 restoreID)
{
    QSqlQuery* query = getPreparedSetRestoreIDQuery();
    query->bindValue(QStringLiteral(":sID"), spaceID);
    query->bindValue(QStringLiteral(":sRestoreID"), restoreID);
    return m_Connection.executeQuery(*query);
}

bool CDBSpaceRowsAPI::deleteMarker(quint32 spaceID)
{
    QSqlQuery* query = getPreparedDeleteMarker();
    query->bindValue(QStringLiteral(":sID"), spaceID);
    return m_Connection.executeQuery(*query);
}

bool CDBSpaceRowsAPI::updateSpaceSyncState(quint32 spaceID, quint32 syncStatus)
{
    QSqlQuery* query = getPreparedUpdateSpaceSyncState();
    query->bindValue(QStringLiteral(":sID"), spaceID);
    query->bindValue(QStringLiteral(":sSyncStatus"), syncStatus);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eAtLeastOneRow);
}

bool CDBSpaceRowsAPI::setSpaceLogPosition(quint32 spaceID, const QString& logPosition)
{
    QSqlQuery* query = getPreparedSetSpaceLogPositionQuery();
    query->bindValue(QStringLiteral(":sID"), spaceID);
    query->bindValue(QStringLiteral(":sLogPosition"), logPosition);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow);
}

bool CDBSpaceRowsAPI::ownerExists(quint32 spaceID)
{
    QSqlQuery* query = getPreparedOwnerExistsQuery();
    query->bindValue(QStringLiteral(":sID"), spaceID);
    return executeExistenceCheck(*query, "ownerExists", __FILE__, __LINE__);
}

// ---- space meta values ---------------------------------------------------------------------------

bool CDBSpaceRowsAPI::insertSpaceMetaEntry(const CDBSpaceMetaEntry& entry)
{
    QSqlQuery* query = getPreparedInsertSpaceMetaEntryQuery();
    bindSpaceMetaKey(query, entry);
    query->bindValue(QStringLiteral(":smValue"), entry.m_Value);
    if (!m_Connection.executeQuery(*query))
        return false;
    quint32 newID = 0;
    m_Connection.lastInsertID(*query, newID);
    return true;
}

bool CDBSpaceRowsAPI::updateSpaceMetaEntry(const CDBSpaceMetaEntry& entry)
{
    QSqlQuery* query = getPreparedUpdateSpaceMetaEntryQuery();
    bindSpaceMetaKey(query, entry);
    query->bindValue(QStringLiteral(":smValue"), entry.m_Value);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (m_Connection.checkRowsAffected(*query, CDBConnection::eNoRow))
        return insertSpaceMetaEntry(entry);
    return m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow);
}

bool CDBSpaceRowsAPI::deleteAllSpaceMetaEntriesByType(const QString& type)
{
    QSqlQuery* query = getPreparedDeleteAllSpaceMetaEntriesByTypeQuery();
    query->bindValue(QStringLiteral(":smType"), type);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eAtLeastOneRow);
}

bool CDBSpaceRowsAPI::deleteSpaceMetaEntriesByValue(const QString& value)
{
    QSqlQuery* query = getPreparedDeleteSpaceMetaEntriesByValueQuery();
    query->bindValue(QStringLiteral(":smValue"), value);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eAtLeastOneRow);
}

bool CDBSpaceRowsAPI::spaceMetaEntryValueExists(const CDBSpaceMetaEntry& entry)
{
    QSqlQuery* query = getPreparedSpaceMetaEntryValueExistsQuery();
    bindSpaceMetaKey(query, entry);
    query->bindValue(QStringLiteral(":smValue"), entry.m_Value);
    return executeYesNoSelect(*query, CDBConnection::eExactlyOneRow, "spaceMetaEntryValueExists", __FILE__, __LINE__);
}

bool CDBSpaceRowsAPI::existsSpaceMetaEntry(const CDBSpaceMetaEntry& entry)
{
    QSqlQuery* query = getPreparedExistsSpaceMetaEntryQuery();
    bindSpaceMetaKey(query, entry);
    return executeYesNoSelect(*query, CDBConnection::eAtLeastOneRow, "existsSpaceMetaEntry", __FILE__, __LINE__);
}

bool CDBSpaceRowsAPI::getSpaceMetaEntryValue(quint32 spaceID, const QString& type, const QString& name, QString& value)
{
    QSqlQuery* query = getPreparedExistsSpaceMetaEntryQuery();
    query->bindValue(QStringLiteral(":smSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":smType"), type);
    query->bindValue(QStringLiteral(":smName"), name);
    if (!executeYesNoSelect(*query, CDBConnection::eAtLeastOneRow, "getSpaceMetaEntryValue", __FILE__, __LINE__))
        return false;
    value = query->value(1).toString();
    return true;
}

bool CDBSpaceRowsAPI::getSpaceFileSystemType(quint32 spaceID, QString& value)
{
    return getSpaceMetaEntryValue(spaceID, QStringLiteral("KL2_INTERNAL_FILESYSTEM"), QStringLiteral("SPACE_FS"),
                                  value);
}
