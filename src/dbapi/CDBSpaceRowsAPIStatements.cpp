// CDBSpaceRowsAPI: space rows (tbl_space) and space meta values
// (tbl_spacemeta).
// The statement accessors.
#include "dbapi/CDBSpaceRowsAPI.h"

#include <cstring>

#include "dbapi/CDBStatement.h"

namespace
{
// The member row of the space with the global ID. The space row is matched only
// when that member exists, so that an unknown member is a failed row check and
// never a NULL in the column.
QString memberColumnUpdateText(const char* column, const char* condition)
{
    const QString member = CDBStatement::subSelect("tbl_user", "ID", "GlobalID = :uGlobalID AND SpaceID = :uSpaceID");
    const QString memberExists =
        CDBStatement::subSelect("tbl_user", "ID", "GlobalID = :uGlobalID_1 AND SpaceID = :uSpaceID_1");
    return CDBStatement::update(QStringLiteral("tbl_space"), QLatin1String(column) + QStringLiteral(" = ") + member,
                                QLatin1String(condition) + QStringLiteral(" AND EXISTS ") + memberExists);
}

// The six server statistics of a space, NULL where the space has none.
QString spacesEntryTables()
{
    static const char* const names[] = {"SPACE_STATUS",       "DEPOT_ID",         "DEPOT_TRAFFIC_LIMIT",
                                        "DEPOT_TRAFFIC_USED", "DEPOT_DISC_LIMIT", "DEPOT_DISC_USED"};
    QString tables = QStringLiteral("tbl_space s");
    int alias = 1;
    for (const char* name : names) {
        tables += QStringLiteral(" LEFT JOIN ( tbl_spacemeta sm%1 ) ON (\ts.ID = sm%1.SpaceID AND sm%1.Type = "
                                 "'KL2_INTERNAL_HOST' AND sm%1.Name = '%2')")
                      .arg(alias++)
                      .arg(QLatin1String(name));
    }
    return tables + QStringLiteral(", tbl_file f , tbl_user u");
}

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

const char* const s_SpaceExistsCondition =
    "(SpaceName = :sSpaceName AND SpaceRoot = :sSpaceRoot) OR GlobalID = :sGlobalID";
} // namespace

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, DeleteSpaceMetaEntryByNameQuery,
                   CDBStatement::deleteFrom("tbl_spacemeta", "SpaceID = :smSpaceID AND Name = :smName"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, SetSpaceRootByID,
                   CDBStatement::update("tbl_space", "SpaceRoot = :sSpaceRoot", "ID = :sID"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, SetSpaceLocalNameQuery,
                   CDBStatement::update("tbl_space", "LocalName = :sLocalName", "ID = :sID"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, UpdateSpaceURLAndDepotQuery,
                   CDBStatement::update("tbl_space",
                                        "URL = CONCAT(:sURL , OriginalName , '/') , DepotType = :sDepotType , "
                                        "DepotUserName = :sDepotUserName , DepotPassword = :sDepotPassword",
                                        "DepotGlobalID = :sDepotGlobalID"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, UpdateSpaceURLByGlobalIDQuery,
                   CDBStatement::update("tbl_space", "URL = :sURL , DepotType = :sDepotType", "GlobalID = :sGlobalID"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, UpdateSpacePollInterval,
                   CDBStatement::update("tbl_space", "PollInterval = :sPollInterval"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, UpdateUserInTblSpaceQuery, memberColumnUpdateText("LocalUser", "ID = :sID"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, UpdateOwnerInTblSpaceQuery,
                   memberColumnUpdateText("SpaceOwner", "ID = :sID AND SpaceOwner = 0 "))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, SpaceIDsEntryQuery,
                   CDBStatement::select("tbl_space s , tbl_file f", "s.ID",
                                        "s.ID = f.SpaceID AND f.Path = '' AND f.Name = '/'"))

KL_DBAPI_STATEMENT(
    CDBSpaceRowsAPI, SpacesEntryQuery,
    CDBStatement::select(
        spacesEntryTables(),
        QStringLiteral(
            "s.ID , s.SpaceName , s.OriginalName , s.LocalName , s.URL , s.GlobalID , s.LocalUser , s.SpaceRoot "
            ", s.SpaceOwner , s.LogPosition , s.PollInterval , s.Priority , s.SpaceKey , s.SpacePassword , "
            "s.SpaceVersion , s.SpaceType , s.LastSuccess , s.LastFailure , s.TransferEnabled , "
            "s.DownloadContent , s.SyncStatus , s.SpaceStatus , s.SpaceError , s.Deleted , s.DepotType , "
            "s.RestoreID , s.DepotUserName , s.DepotPassword , s.DepotGlobalID , s.VersionCount , f.ID , "
            "u.UserType , sm1.Value , sm2.Value , sm3.Value , sm4.Value , sm5.Value , sm6.Value"),
        "s.ID = f.SpaceID AND f.Path = '' AND f.Name = '/' AND u.ID = s.LocalUser", nullptr, nullptr,
        "s.Priority ASC , s.ID DESC "))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, DeleteMarker, CDBStatement::update("tbl_space", "MarkerID = NULL", "ID = :sID"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, UpdateSpaceURLForUpdate,
                   CDBStatement::update("tbl_space", "URL = :sURL", "ID = :sID"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, SetRestoreIDQuery,
                   CDBStatement::update("tbl_space", "RestoreID = :sRestoreID", "ID = :sID"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, SetSpaceDeleteEntryQuery,
                   CDBStatement::update("tbl_space", "Deleted = :sDeleted", "ID = :sID"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, SetSpaceErrorQuery,
                   CDBStatement::update("tbl_space", "SpaceError = :sSpaceError", "ID = :sID"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, SetSpaceStatusQuery,
                   CDBStatement::update("tbl_space", "SpaceStatus = :sSpaceStatus", "ID = :sID"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, SetSpaceDownloadContentQuery,
                   CDBStatement::update("tbl_space", "DownloadContent = :sDownloadContent", "ID = :sID"))

// The space version only rises: the same value is bound to both placeholders.
KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, SetSpaceVersionQuery,
                   CDBStatement::update("tbl_space", "SpaceVersion = :sSpaceVersion",
                                        "ID = :sID AND SpaceVersion < :sSpaceVersion_1"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, SetSpaceTransferEnabledQuery,
                   CDBStatement::update("tbl_space", "TransferEnabled = :sTransferEnabled", "ID = :sID"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, SetSpaceSyncStatusQuery,
                   CDBStatement::update("tbl_space", "SyncStatus = :sSyncStatus", "ID = :sID"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, UpdateSpaceSyncState,
                   CDBStatement::update("tbl_space", "SyncStatus = :sSyncStatus", "ID = :sID"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, SetSpaceLogPositionQuery,
                   CDBStatement::update("tbl_space", "LogPosition = :sLogPosition", "ID = :sID"))

// OriginalName is stored as one URL path segment (insertSpace), so the URL
// built here ends in exactly one folder below the depot URL.
KL_DBAPI_STATEMENT(
    CDBSpaceRowsAPI, UpdateSpaceURLAndDepotByGlobalIDQuery,
    CDBStatement::update("tbl_space",
                         "URL = CONCAT(:sURL , OriginalName , '/') , DepotType = :sDepotType , DepotUserName = "
                         ":sDepotUserName , DepotPassword = :sDepotPassword",
                         "GlobalID = :sGlobalID"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, UpdateSpaceDepotDataQuery,
                   CDBStatement::update("tbl_space",
                                        "URL = :sURL , DepotType = :sDepotType , DepotUserName = :sDepotUserName , "
                                        "DepotPassword = :sDepotPassword , DepotGlobalID = :sDepotGlobalID",
                                        "ID = :sID"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, InsertSpace,
                   CDBStatement::insertInto("tbl_space", s_InsertSpaceColumns, s_InsertSpaceValues))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, DeleteSpaceEntryQuery, CDBStatement::deleteFrom("tbl_space", "ID = :sID"))

KL_DBAPI_STATEMENT(
    CDBSpaceRowsAPI, SpaceDataForTransfer,
    CDBStatement::select("tbl_space",
                         "URL,LogPosition,SpaceKey,TransferEnabled,SyncStatus,SpaceStatus, SpaceRoot , MarkerID",
                         "ID =:sID"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, ReadInSpaceOrder, CDBStatement::select("tbl_space", "ID,Priority"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, OwnerExistsQuery,
                   CDBStatement::select("tbl_space", "ID", "ID = :sID AND SpaceOwner != 0 AND SpaceOwner IS NOT NULL "))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, SpaceExistsForUpdate,
                   CDBStatement::selectForUpdate("tbl_space", "ID", s_SpaceExistsCondition))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, SpaceExists, CDBStatement::select("tbl_space", "ID", s_SpaceExistsCondition))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, GetSpaceLogPositionQuery,
                   CDBStatement::select("tbl_space", "LogPosition", "ID = :sID"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, GetSpaceVersionQuery,
                   CDBStatement::select("tbl_space", "SpaceVersion", "ID = :sID"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, GlobalUserIDBySpaceIDQuery,
                   CDBStatement::select("tbl_user u, tbl_space s", "u.GlobalID",
                                        "u.SpaceID = :uSpaceID AND s.LocalUser = u.ID"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, InsertSpaceMetaEntryQuery,
                   CDBStatement::insertInto("tbl_spacemeta", "SpaceID , Type , Name , Value",
                                            ":smSpaceID , :smType , :smName , :smValue"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, UpdateSpaceMetaEntryQuery,
                   CDBStatement::update("tbl_spacemeta", "Value = :smValue",
                                        "SpaceID = :smSpaceID AND Type = :smType AND Name = :smName"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, ExistsSpaceMetaEntryQuery,
                   CDBStatement::select("tbl_spacemeta", "ID,Value",
                                        "SpaceID = :smSpaceID AND Type = :smType AND Name = :smName"))

KL_DBAPI_STATEMENT(
    CDBSpaceRowsAPI, SpaceMetaEntryValueExistsQuery,
    CDBStatement::select("tbl_spacemeta", "ID",
                         "SpaceID = :smSpaceID AND Type = :smType AND Name = :smName AND Value = :smValue"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, DeleteAllSpaceMetaEntriesByTypeQuery,
                   CDBStatement::deleteFrom("tbl_spacemeta", "Type = :smType"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, DeleteSpaceMetaEntriesByValueQuery,
                   CDBStatement::deleteFrom("tbl_spacemeta", "Value = :smValue"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, DeleteSpaceMetaBySpaceIDEntryQuery,
                   CDBStatement::deleteFrom("tbl_spacemeta", "SpaceID = :smSpaceID"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, DeleteAllSpaceMetaEntriesQuery, CDBStatement::deleteFrom("tbl_spacemeta"))

KL_DBAPI_STATEMENT(CDBSpaceRowsAPI, GetSpacesWithRootQuery,
                   CDBStatement::select("tbl_space s , tbl_file f", s_SpacesWithRootColumns,
                                        "s.ID = f.SpaceID AND f.Path = '' AND f.Name = '/' ", nullptr, nullptr,
                                        "s.Priority ASC , s.ID DESC "))
