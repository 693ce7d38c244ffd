// CDBAPI: the statements and operations on space rows (tbl_space) and space
// meta values (tbl_spacemeta).
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBOriginalName.h"
#include "dbapi/CDBSpaceEntry.h"
#include "dbapi/CDBSpaceMetaEntry.h"
#include "dbapi/CDBSpaceSecrets.h"
#include "dbapi/CDBStatement.h"
#include "threading/logging/createLogStream.h"

#define KL_STATEMENT(name, text)                                                                                   \
    QSqlQuery* CDBAPI::getPrepared##name()                                                                          \
    {                                                                                                               \
        return preparedQuery(e##name, []() -> QString { return text; });                                          \
    }

namespace
{
const char* const s_InsertSpaceColumns =
    "ID , SpaceName , OriginalName , LocalName , URL , GlobalID , LocalUser , SpaceRoot , SpaceOwner , LogPosition , "
    "PollInterval , Priority , SpaceKey , SpacePassword , SpaceVersion , SpaceType , LastSuccess , LastFailure , "
    "TransferEnabled , DownloadContent , SyncStatus , SpaceStatus , SpaceError , Deleted , MarkerID , VersionCount , "
    "DepotType , DepotGlobalID , DepotUserName , DepotPassword";
const char* const s_InsertSpaceValues =
    ":sID , :sSpaceName , :sOriginalName , :sLocalName , :sURL , :sGlobalID , :sLocalUser , :sSpaceRoot , "
    ":sSpaceOwner , :sLogPosition , :sPollInterval , :sPriority , :sSpaceKey , :sSpacePassword , :sSpaceVersion , "
    ":sSpaceType , :sLastSuccess , :sLastFailure , :sTransferEnabled , :sDownloadContent , :sSyncStatus , "
    ":sSpaceStatus , :sSpaceError , :sDeleted , :sMarkerID , :sVersionCount , :sDepotType , :sDepotGlobalID , "
    ":sDepotUserName , :sDepotPassword";
const char* const s_SpacesWithRootColumns =
    "s.ID , s.SpaceName , s.OriginalName , s.LocalName , s.URL , s.GlobalID , s.LocalUser , s.SpaceRoot , "
    "s.SpaceOwner , s.LogPosition , s.PollInterval , s.Priority , s.SpaceKey , s.SpacePassword , s.SpaceVersion , "
    "s.SpaceType , s.LastSuccess , s.LastFailure , s.TransferEnabled , s.DownloadContent , s.SyncStatus , "
    "s.SpaceStatus , s.SpaceError , s.Deleted , s.VersionCount , f.ID , s.DepotType , s.RestoreID , "
    "s.DepotUserName , s.DepotPassword , s.DepotGlobalID";
const char* const s_SpaceExistsCondition = "(SpaceName = :sSpaceName AND SpaceRoot = :sSpaceRoot) OR GlobalID = :sGlobalID";

// The meta key columns are text; the record keeps type and name as bytes.
QString metaText(const QVariant& value)
{
    return QString::fromUtf8(value.toByteArray());
}
} // namespace

// ---- space rows ----------------------------------------------------------------------------------

KL_STATEMENT(DeleteMarker, CDBStatement::update("tbl_space", "MarkerID = NULL", "ID = :sID"))
KL_STATEMENT(UpdateSpaceURLForUpdate, CDBStatement::update("tbl_space", "URL = :sURL", "ID = :sID"))
KL_STATEMENT(SetRestoreIDQuery, CDBStatement::update("tbl_space", "RestoreID = :sRestoreID", "ID = :sID"))
KL_STATEMENT(SetSpaceDeleteEntryQuery, CDBStatement::update("tbl_space", "Deleted = :sDeleted", "ID = :sID"))
KL_STATEMENT(SetSpaceErrorQuery, CDBStatement::update("tbl_space", "SpaceError = :sSpaceError", "ID = :sID"))
KL_STATEMENT(SetSpaceStatusQuery, CDBStatement::update("tbl_space", "SpaceStatus = :sSpaceStatus", "ID = :sID"))
KL_STATEMENT(SetSpaceDownloadContentQuery,
             CDBStatement::update("tbl_space", "DownloadContent = :sDownloadContent", "ID = :sID"))
// The space version only rises: the same value is bound to both placeholders.
KL_STATEMENT(SetSpaceVersionQuery, CDBStatement::update("tbl_space", "SpaceVersion = :sSpaceVersion",
                                                        "ID = :sID AND SpaceVersion < :sSpaceVersion_1"))
KL_STATEMENT(SetSpaceTransferEnabledQuery,
             CDBStatement::update("tbl_space", "TransferEnabled = :sTransferEnabled", "ID = :sID"))
KL_STATEMENT(SetSpaceSyncStatusQuery, CDBStatement::update("tbl_space", "SyncStatus = :sSyncStatus", "ID = :sID"))
KL_STATEMENT(UpdateSpaceSyncState, CDBStatement::update("tbl_space", "SyncStatus = :sSyncStatus", "ID = :sID"))
KL_STATEMENT(SetSpaceLogPositionQuery, CDBStatement::update("tbl_space", "LogPosition = :sLogPosition", "ID = :sID"))
// OriginalName is stored as one URL path segment (insertSpace), so the URL
// built here ends in exactly one folder below the depot URL.
KL_STATEMENT(UpdateSpaceURLAndDepotByGlobalIDQuery,
             CDBStatement::update("tbl_space",
                                  "URL = CONCAT(:sURL , OriginalName , '/') , DepotType = :sDepotType , DepotUserName = "
                                  ":sDepotUserName , DepotPassword = :sDepotPassword",
                                  "GlobalID = :sGlobalID"))
KL_STATEMENT(UpdateSpaceDepotDataQuery,
             CDBStatement::update("tbl_space",
                                  "URL = :sURL , DepotType = :sDepotType , DepotUserName = :sDepotUserName , "
                                  "DepotPassword = :sDepotPassword , DepotGlobalID = :sDepotGlobalID",
                                  "ID = :sID"))
KL_STATEMENT(InsertSpace, CDBStatement::insertInto("tbl_space", s_InsertSpaceColumns, s_InsertSpaceValues))
KL_STATEMENT(DeleteSpaceEntryQuery, CDBStatement::deleteFrom("tbl_space", "ID = :sID"))
KL_STATEMENT(SpaceDataForTransfer,
             CDBStatement::select("tbl_space",
                                  "URL,LogPosition,SpaceKey,TransferEnabled,SyncStatus,SpaceStatus, SpaceRoot , MarkerID",
                                  "ID =:sID"))
KL_STATEMENT(ReadInSpaceOrder, CDBStatement::select("tbl_space", "ID,Priority"))
KL_STATEMENT(OwnerExistsQuery,
             CDBStatement::select("tbl_space", "ID", "ID = :sID AND SpaceOwner != 0 AND SpaceOwner IS NOT NULL "))
KL_STATEMENT(SpaceExistsForUpdate,
             CDBStatement::select("tbl_space", "ID", s_SpaceExistsCondition, nullptr, nullptr, nullptr, false, true))
KL_STATEMENT(SpaceExists, CDBStatement::select("tbl_space", "ID", s_SpaceExistsCondition))
KL_STATEMENT(GetSpaceLogPositionQuery, CDBStatement::select("tbl_space", "LogPosition", "ID = :sID"))
KL_STATEMENT(UserInfoQuery, CDBStatement::select("tbl_user u , tbl_space s",
                                                 "u.UserName, u.RegServerName, u.GlobalID, s.GlobalID",
                                                 "u.ID = :uID AND u.SpaceID = :uSpaceID AND u.SpaceID = s.ID"))
KL_STATEMENT(GlobalUserIDBySpaceIDQuery, CDBStatement::select("tbl_user u, tbl_space s", "u.GlobalID",
                                                              "u.SpaceID = :uSpaceID AND s.LocalUser = u.ID"))

// ---- space meta values ---------------------------------------------------------------------------

KL_STATEMENT(InsertSpaceMetaEntryQuery, CDBStatement::insertInto("tbl_spacemeta", "SpaceID , Type , Name , Value",
                                                                 ":smSpaceID , :smType , :smName , :smValue"))
KL_STATEMENT(UpdateSpaceMetaEntryQuery, CDBStatement::update("tbl_spacemeta", "Value = :smValue",
                                                             "SpaceID = :smSpaceID AND Type = :smType AND Name = :smName"))
KL_STATEMENT(ExistsSpaceMetaEntryQuery, CDBStatement::select("tbl_spacemeta", "ID,Value",
                                                             "SpaceID = :smSpaceID AND Type = :smType AND Name = :smName"))
KL_STATEMENT(SpaceMetaEntryValueExistsQuery,
             CDBStatement::select("tbl_spacemeta", "ID",
                                  "SpaceID = :smSpaceID AND Type = :smType AND Name = :smName AND Value = :smValue"))
KL_STATEMENT(DeleteAllSpaceMetaEntriesByTypeQuery, CDBStatement::deleteFrom("tbl_spacemeta", "Type = :smType"))
KL_STATEMENT(DeleteSpaceMetaEntriesByValueQuery, CDBStatement::deleteFrom("tbl_spacemeta", "Value = :smValue"))
KL_STATEMENT(DeleteSpaceMetaBySpaceIDEntryQuery, CDBStatement::deleteFrom("tbl_spacemeta", "SpaceID = :smSpaceID"))
KL_STATEMENT(DeleteAllSpaceMetaEntriesQuery, CDBStatement::deleteFrom("tbl_spacemeta"))

// ---- the spaces with their root entry (the join with tbl_file) -----------------------------------

KL_STATEMENT(GetSpacesWithRootQuery,
             CDBStatement::select("tbl_space s , tbl_file f", s_SpacesWithRootColumns,
                                  "s.ID = f.SpaceID AND f.Path = '' AND f.Name = '/' ", nullptr, nullptr,
                                  "s.Priority ASC , s.ID DESC "))

#undef KL_STATEMENT

// ---- operations on space rows --------------------------------------------------------------------

bool CDBAPI::insertSpace(const CDBSpaceEntry& space, quint32& newSpaceID)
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

bool CDBAPI::getSpacesWithRoot(QList<CDBSpaceEntry>& spaces, QList<quint32>& rootIDs)
{
    QSqlQuery* query = getPreparedGetSpacesWithRootQuery();
    if (!m_Connection.executeQuery(*query))
        return false;
    const CDBSpaceSecrets secrets;
    while (query->next()) {
        CDBSpaceEntry space;
        space.m_ID = query->value(0);
        space.m_SpaceName = query->value(1);
        space.m_OriginalName = query->value(2);
        space.m_LocalName = query->value(3);
        space.m_URL = query->value(4);
        space.m_GlobalID = query->value(5);
        space.m_LocalUser = query->value(6);
        space.m_SpaceRoot = query->value(7);
        space.m_SpaceOwner = query->value(8);
        space.m_LogPosition = query->value(9);
        space.m_PollInterval = query->value(10);
        space.m_Priority = query->value(11);
        space.m_SpaceKey = query->value(12);
        space.m_SpacePassword = query->value(13);
        space.m_SpaceVersion = query->value(14);
        space.m_SpaceType = query->value(15);
        space.m_LastSuccess = query->value(16);
        space.m_LastFailure = query->value(17);
        space.m_TransferEnabled = query->value(18);
        space.m_DownloadContent = query->value(19);
        space.m_SyncStatus = query->value(20);
        space.m_SpaceStatus = query->value(21);
        space.m_SpaceError = query->value(22);
        space.m_Deleted = query->value(23);
        space.m_VersionCount = query->value(24);
        const quint32 rootID = query->value(25).toUInt();
        space.m_DepotType = query->value(26);
        space.m_RestoreID = query->value(27);
        space.m_DepotUserName = query->value(28);
        space.m_DepotPassword = query->value(29);
        space.m_DepotGlobalID = query->value(30);
        if (!secrets.decrypt(space)) {
            // The stored form never passes for the key itself: the space
            // stays listed, without its secrets.
            KL_CRITICAL << "space secrets do not decrypt for the account, space:" << space.m_ID.toUInt();
            space.m_SpaceKey = QVariant(QVariant::ByteArray);
            space.m_SpacePassword = QVariant(QVariant::String);
        }
        spaces.append(space);
        rootIDs.append(rootID);
    }
    return true;
}

bool CDBAPI::setSpaceDeleted(quint32 spaceID, quint32 deleted)
{
    QSqlQuery* query = getPreparedSetSpaceDeleteEntryQuery();
    query->bindValue(QStringLiteral(":sID"), spaceID);
    query->bindValue(QStringLiteral(":sDeleted"), deleted);
    return m_Connection.executeQuery(*query);
}

bool CDBAPI::setRestoreID(quint32 spaceID, quint64 restoreID)
{
    QSqlQuery* query = getPreparedSetRestoreIDQuery();
    query->bindValue(QStringLiteral(":sID"), spaceID);
    query->bindValue(QStringLiteral(":sRestoreID"), restoreID);
    return m_Connection.executeQuery(*query);
}

bool CDBAPI::deleteMarker(quint32 spaceID)
{
    QSqlQuery* query = getPreparedDeleteMarker();
    query->bindValue(QStringLiteral(":sID"), spaceID);
    return m_Connection.executeQuery(*query);
}

bool CDBAPI::updateSpaceSyncState(quint32 spaceID, quint32 syncStatus)
{
    QSqlQuery* query = getPreparedUpdateSpaceSyncState();
    query->bindValue(QStringLiteral(":sID"), spaceID);
    query->bindValue(QStringLiteral(":sSyncStatus"), syncStatus);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eAtLeastOneRow);
}

bool CDBAPI::setSpaceLogPosition(quint32 spaceID, const QString& logPosition)
{
    QSqlQuery* query = getPreparedSetSpaceLogPositionQuery();
    query->bindValue(QStringLiteral(":sID"), spaceID);
    query->bindValue(QStringLiteral(":sLogPosition"), logPosition);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow);
}

bool CDBAPI::ownerExists(quint32 spaceID)
{
    QSqlQuery* query = getPreparedOwnerExistsQuery();
    query->bindValue(QStringLiteral(":sID"), spaceID);
    if (!m_Connection.executeQuery(*query))
        return false;
    return checkSingleRowByCount(*query, "ownerExists", __LINE__);
}

// ---- operations on space meta values -------------------------------------------------------------

namespace
{
void bindSpaceMetaKey(QSqlQuery* query, const CDBSpaceMetaEntry& entry)
{
    query->bindValue(QStringLiteral(":smSpaceID"), entry.m_SpaceID);
    query->bindValue(QStringLiteral(":smType"), metaText(entry.m_Type));
    query->bindValue(QStringLiteral(":smName"), metaText(entry.m_Name));
}
} // namespace

bool CDBAPI::insertSpaceMetaEntry(const CDBSpaceMetaEntry& entry)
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

bool CDBAPI::updateSpaceMetaEntry(const CDBSpaceMetaEntry& entry)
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

bool CDBAPI::deleteAllSpaceMetaEntriesByType(const QString& type)
{
    QSqlQuery* query = getPreparedDeleteAllSpaceMetaEntriesByTypeQuery();
    query->bindValue(QStringLiteral(":smType"), type);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eAtLeastOneRow);
}

bool CDBAPI::deleteSpaceMetaEntriesByValue(const QString& value)
{
    QSqlQuery* query = getPreparedDeleteSpaceMetaEntriesByValueQuery();
    query->bindValue(QStringLiteral(":smValue"), value);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eAtLeastOneRow);
}

bool CDBAPI::spaceMetaEntryValueExists(const CDBSpaceMetaEntry& entry)
{
    QSqlQuery* query = getPreparedSpaceMetaEntryValueExistsQuery();
    bindSpaceMetaKey(query, entry);
    query->bindValue(QStringLiteral(":smValue"), entry.m_Value);
    return executeSelect(*query, CDBConnection::eExactlyOneRow);
}

bool CDBAPI::existsSpaceMetaEntry(const CDBSpaceMetaEntry& entry)
{
    QSqlQuery* query = getPreparedExistsSpaceMetaEntryQuery();
    bindSpaceMetaKey(query, entry);
    return executeSelect(*query, CDBConnection::eAtLeastOneRow);
}

bool CDBAPI::getSpaceMetaEntryValue(quint32 spaceID, const QString& type, const QString& name, QString& value)
{
    QSqlQuery* query = getPreparedExistsSpaceMetaEntryQuery();
    query->bindValue(QStringLiteral(":smSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":smType"), type);
    query->bindValue(QStringLiteral(":smName"), name);
    if (!executeSelect(*query, CDBConnection::eAtLeastOneRow))
        return false;
    value = query->value(1).toString();
    return true;
}

bool CDBAPI::getSpaceFileSystemType(quint32 spaceID, QString& value)
{
    return getSpaceMetaEntryValue(spaceID, QStringLiteral("KL2_INTERNAL_FILESYSTEM"), QStringLiteral("SPACE_FS"),
                                  value);
}
