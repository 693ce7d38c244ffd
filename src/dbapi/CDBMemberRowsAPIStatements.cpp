// CDBMemberRowsAPI: members (tbl_user), their meta rows (tbl_usermeta),
// devices (tbl_device) and device keys (tbl_key).
// The statement accessors.
#include "dbapi/CDBMemberRowsAPI.h"

#include "dbapi/CDBStatement.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
const quint32 s_ActiveStatus = 0;

// The rights of the local member, a count of active admins and the space's
// sync state; the admins counted by the inner select given.
QString activeAdminsText(const QString& admins)
{
    return CDBStatement::select(
        QStringLiteral("tbl_user u, tbl_space s"),
        QStringLiteral("u.UserType") + QStringLiteral(", ( ") + admins + QStringLiteral(" ) as countadmin") +
            QStringLiteral(", ") + QStringLiteral("s.SyncStatus"),
        QStringLiteral("u.SpaceID = :uSpaceID AND u.UserStatus = %1 AND u.ID = s.LocalUser").arg(s_ActiveStatus),
        QString(), QString(), QString());
}

// One row per member: the newest LastOnline over his devices.
QString memberListText(const QString& innerCondition, const QString& outerCondition, const QString& order)
{
    const QString inner = CDBStatement::subSelect(
        "tbl_user u LEFT JOIN ( tbl_device d , tbl_space s ) ON ( u.ID = d.UserID AND u.SpaceID = s.ID ) ",
        "u.ID , u.SpaceID , u.UserName , u.RegServerName , u.RegServerUserID , u.GlobalID , u.UserType , "
        "u.UserStatus , s.LocalUser , d.LastOnline",
        innerCondition);
    KL_DEBUG << quoted(inner);
    return CDBStatement::select(inner + QStringLiteral(" AS X"),
                                QStringLiteral("ID , SpaceID , UserName , RegServerName , RegServerUserID , GlobalID , "
                                               "UserType , UserStatus , LocalUser , MAX(LastOnline)"),
                                outerCondition, QStringLiteral("X.ID"), QString(), order);
}

// A member by global ID, profile e-mail, either store-and-forward address, or
// user and registration-server name; one row per member found. The locking
// form locks in every branch: a lock on the derived table alone takes none
// on the member rows.
QString memberLookupText(bool forUpdate)
{
    const QString byGlobalID = CDBStatement::select(
        "tbl_user u", "u.ID",
        "u.SpaceID = :uSpaceID_1 AND u.GlobalID = :uGlobalID AND u.GlobalID != '' AND u.GlobalID IS NOT NULL ", nullptr,
        nullptr, nullptr, false, forUpdate);
    const QString byEmail = CDBStatement::select("tbl_user u, tbl_usermeta um", "u.ID",
                                                 "um.UserID = u.ID AND um.SpaceID = :umSpaceID_1 AND um.Type = "
                                                 "'KL_USERPROFILE' AND um.Name = 'Email' AND um.Value = :umValue_1",
                                                 nullptr, nullptr, nullptr, false, forUpdate);
    const QString byStoreForward = CDBStatement::select(
        "tbl_user u, tbl_usermeta um", "u.ID",
        "um.UserID = u.ID AND um.SpaceID = :umSpaceID_2 AND um.Type = 'KL_STOREFORWARD' AND um.Name = 'SFEmail' AND "
        "um.Value = :umValue_2",
        nullptr, nullptr, nullptr, false, forUpdate);
    const QString bySecondStoreForward = CDBStatement::select(
        "tbl_user u, tbl_usermeta um", "u.ID",
        "um.UserID = u.ID AND um.SpaceID = :umSpaceID_3 AND um.Type = 'KL_STOREFORWARD' AND um.Name = 'SFEmail' AND "
        "um.Value = :umValue_3",
        nullptr, nullptr, nullptr, false, forUpdate);
    const QString byName = CDBStatement::select("tbl_user u", "u.ID",
                                                "u.SpaceID = :uSpaceID_4 AND u.UserName = :uUserName AND "
                                                "u.RegServerName = :uRegServerName AND u.UserName != '' AND "
                                                "u.UserName IS NOT NULL ",
                                                nullptr, nullptr, nullptr, false, forUpdate);
    return CDBStatement::unionSelect(byGlobalID, byEmail, byStoreForward, bySecondStoreForward, byName);
}

const char* const s_UserMetaColumns = "ID , UserID , SpaceID , Type , Name , Value";

QString userExistsInAllSpacesText()
{
    return CDBStatement::unionSelect(
        CDBStatement::select("tbl_user", "ID",
                             "GlobalID = :uGlobalID AND GlobalID != '' AND GlobalID IS NOT NULL AND ID != :uID_1"),
        CDBStatement::select("tbl_usermeta", "UserID",
                             "Type = 'KL_USERPROFILE' AND Name = 'Email' AND Value != '' AND Value = :umValue_1 AND "
                             "UserID != :umUserID_1"),
        CDBStatement::select("tbl_usermeta", "UserID",
                             "Type = 'KL_STOREFORWARD' AND Name = 'SFEmail' AND Value != '' AND Value = :umValue_2 "
                             "AND UserID != :umUserID_2"),
        CDBStatement::select("tbl_user", "ID",
                             "UserName = :uUserName AND RegServerName = :uRegServerName AND UserName != '' AND "
                             "UserName IS NOT NULL AND ID != :uID_2"));
}

QString userExistsText()
{
    return CDBStatement::unionSelect(
        CDBStatement::select("tbl_user u", "u.ID",
                             "u.SpaceID = :uSpaceID_1 AND u.GlobalID = :uGlobalID AND u.GlobalID != '' AND u.GlobalID "
                             "IS NOT NULL "),
        CDBStatement::select("tbl_user u, tbl_usermeta um", "u.ID",
                             "um.UserID = u.ID AND um.SpaceID = :umSpaceID_1 AND um.Type = 'KL_USERPROFILE' AND "
                             "um.Name = 'Email' AND um.Value = :umValue_1"),
        CDBStatement::select("tbl_user u, tbl_usermeta um", "u.ID",
                             "um.UserID = u.ID AND um.SpaceID = :umSpaceID_2 AND um.Type = 'KL_STOREFORWARD' AND "
                             "um.Name = 'SFEmail' AND um.Value = :umValue_2"),
        CDBStatement::select("tbl_user u, tbl_usermeta um", "u.ID",
                             "um.UserID = u.ID AND um.SpaceID = :umSpaceID_3 AND um.Type = 'KL_STOREFORWARD' AND "
                             "um.Name = 'SFEmail' AND um.Value = :umValue_3"),
        CDBStatement::select("tbl_user u", "u.ID",
                             "u.SpaceID = :uSpaceID_4 AND u.UserName = :uUserName AND u.RegServerName = "
                             ":uRegServerName AND u.UserName != '' AND u.UserName IS NOT NULL "));
}

QString spacesWithoutDeviceText()
{
    const QString inner = QStringLiteral("SELECT d.SpaceID FROM tbl_device d WHERE d.GlobalID = :dGlobalID");
    return CDBStatement::select(
        QStringLiteral("tbl_space s"), QStringLiteral("s.ID , s.LocalUser"),
        QStringLiteral("(s.MarkerID IS NULL OR s.MarkerID = '') AND s.ID NOT IN (%1)").arg(inner), QString(), QString(),
        QString());
}

// The members of the space whom no other space knows: kept as members
// without a space. Members of other spaces with no user name or no
// registration server name match nobody, and must not turn "NOT IN" into
// NULL for everyone (which would keep no member at all).
QString userForSpaceDeleteText()
{
    const QString otherSpacesMembers =
        CDBStatement::select("tbl_user u1", "CONCAT(u1.UserName, '::', u1.RegServerName)",
                             "u1.SpaceID != u.SpaceID AND u1.UserName IS NOT NULL AND u1.RegServerName IS NOT NULL");
    const QString condition =
        QStringLiteral("u.SpaceID = :uSpaceID AND u.UserName != ''  AND u.UserName IS NOT NULL AND "
                       "CONCAT(u.UserName, '::', u.RegServerName) NOT IN ") +
        QLatin1Char('(') + otherSpacesMembers + QLatin1Char(')');
    const QString membersToKeep = CDBStatement::select(QStringLiteral("tbl_user u"), QStringLiteral("u.ID"), condition,
                                                       QString(), QString(), QString());
    const QString tables =
        QStringLiteral("tbl_user u") + QStringLiteral(" , (") + membersToKeep + QStringLiteral(") as x");
    return CDBStatement::update(tables,
                                QStringLiteral("u.SpaceID = 0, u.RegServerUserID = 0, u.GlobalID = '', u.UserType = 0, "
                                               "u.UserStatus = 0"),
                                QStringLiteral("u.ID = x.ID"));
}

QString activeAdminsForSpaceLeaveEntryQueryText()
{
    // One per active device of an active admin.
    return activeAdminsText(CDBStatement::select(
        QStringLiteral("tbl_user u1, tbl_device d"), QStringLiteral("count( u1.ID ) "),
        QStringLiteral("u1.UserType = :uUserType AND u1.SpaceID = :uSpaceID_1 AND u1.UserStatus = %1 AND "
                       "d.DeviceStatus = %2 AND d.UserID = u1.ID")
            .arg(s_ActiveStatus)
            .arg(s_ActiveStatus),
        QString(), QString(), QString()));
}
} // namespace

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, InsertKeyEntryQuery,
                   CDBStatement::insertInto("tbl_key", "DeviceName , CreationTime , Data",
                                            ":kDeviceName , :kCreationTime , :kData"))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, ActiveAdminsForSpaceLeaveEntryQuery, activeAdminsForSpaceLeaveEntryQueryText())

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, ActiveAdminsEntryQuery,
                   activeAdminsText(CDBStatement::select(
                       QStringLiteral("tbl_user u1"), QStringLiteral("count( u1.ID ) "),
                       QStringLiteral("u1.UserType = :uUserType AND u1.SpaceID = :uSpaceID_1 AND u1.UserStatus = %1")
                           .arg(s_ActiveStatus),
                       QString(), QString(), QString())))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, UserEntryByLocalID,
                   memberListText(QString(), QStringLiteral("X.ID = :uID AND X.SpaceID = :uSpaceID"), QString()))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, UserEntryQuery,
                   memberListText(QStringLiteral("u.UserStatus != %1").arg(s_RemovedStatus), QString(),
                                  QStringLiteral("X.ID")))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, DeleteAllUserMetaEntriesByUserIDSpaceIDQuery,
                   CDBStatement::deleteFrom("tbl_usermeta", "UserID = :umUserID AND SpaceID = :umSpaceID"))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, UserExistsForUpdateQuery,
                   QStringLiteral("SELECT a.ID FROM (") + memberLookupText(true) + QStringLiteral(") AS a FOR UPDATE"))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, GetUserMetaEntriesBySpaceIDQuery,
                   CDBStatement::select("tbl_usermeta", "ID , UserID , SpaceID , Type , Name , Value",
                                        "UserID = :umUserID AND SpaceID = :umSpaceID"))

KL_DBAPI_STATEMENT(
    CDBMemberRowsAPI, InsertUserEntryQuery,
    CDBStatement::insertInto("tbl_user",
                             "ID , SpaceID , UserName , RegServerName , RegServerUserID , GlobalID , UserType , "
                             "UserStatus",
                             ":uID , :uSpaceID , :uUserName , :uRegServerName , :uRegServerUserID , :uGlobalID , "
                             ":uUserType , :uUserStatus"))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, UpdateUserTypeUserEntryQuery,
                   CDBStatement::update("tbl_user", "UserType = :uUserType", "SpaceID = :uSpaceID AND ID = :uID"))

// The member row stays, cut from its space.
KL_DBAPI_STATEMENT(CDBMemberRowsAPI, SetUserToSpaceIDZeroQuery,
                   CDBStatement::update("tbl_user",
                                        "SpaceID = 0, RegServerUserID = 0, GlobalID = '', UserType = 0, UserStatus = 0",
                                        "SpaceID = :uSpaceID AND ID = :uID"))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, GetUserByIDEntry,
                   CDBStatement::select("tbl_user u LEFT JOIN (tbl_usermeta um) ON (um.UserID = u.ID AND um.Type = "
                                        "'KL_USERPROFILE' AND um.Name = 'Email')",
                                        "u.ID,u.SpaceID,u.UserName,u.RegServerName,u.GlobalID,u.UserType,um.Value",
                                        "u.ID = :uID AND u.SpaceID = :uSpaceID"))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, GlobalUserIDByLocalIDQuery,
                   CDBStatement::select("tbl_user", "GlobalID", "ID = :uID"))

KL_DBAPI_STATEMENT(
    CDBMemberRowsAPI, GetUserNameByGlobalDeviceIDQuery,
    CDBStatement::select("tbl_user u , tbl_device d", "u.UserName",
                         "d.SpaceID = :dSpaceID AND d.GlobalID = :dGlobalID AND u.SpaceID = d.SpaceID AND "
                         "d.UserID = u.ID"))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, InsertUserMetaEntryQuery,
                   CDBStatement::insertInto("tbl_usermeta", s_UserMetaColumns,
                                            ":umID , :umUserID , :umSpaceID , :umType , :umName , "
                                            ":umValue"))

KL_DBAPI_STATEMENT(
    CDBMemberRowsAPI, UpdateUserMetaEntryQuery,
    CDBStatement::update("tbl_usermeta", "Value = :umValue",
                         "UserID = :umUserID AND SpaceID = :umSpaceID AND Type = :umType AND Name = :umName"))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, GetUserMetaEntriesQuery,
                   CDBStatement::select("tbl_usermeta", s_UserMetaColumns,
                                        "UserID = :umUserID AND SpaceID = :umSpaceID"))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, GetUserMetaEntriesByUserIDQuery,
                   CDBStatement::select("tbl_usermeta", s_UserMetaColumns, nullptr, nullptr, nullptr, "UserID"))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, DeleteAllUserMetaEntriesBySpaceIDQuery,
                   CDBStatement::deleteFrom("tbl_usermeta", "SpaceID = :umSpaceID"))

// A new device was never seen online and has no status yet, whatever the record says.
KL_DBAPI_STATEMENT(
    CDBMemberRowsAPI, InsertDeviceEntryQuery,
    CDBStatement::insertInto("tbl_device",
                             "SpaceID , UserID , RegServerDeviceID , GlobalID , DeviceName , LastOnline , "
                             "DeviceStatus",
                             ":dSpaceID , :dUserID , :dRegServerDeviceID , :dGlobalID , :dDeviceName , 0, 0"))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, UpdateDeviceEntryQuery,
                   CDBStatement::update("tbl_device",
                                        "UserID = :dUserID , RegServerDeviceID = :dRegServerDeviceID , DeviceName = "
                                        ":dDeviceName , DeviceStatus = :dDeviceStatus , LastOnline = :dLastOnline",
                                        "SpaceID = :dSpaceID AND GlobalID = :dGlobalID"))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, GlobalDeviceIDExistsQuery,
                   CDBStatement::select("tbl_device", "ID", "SpaceID = :dSpaceID AND GlobalID = :dGlobalID"))

KL_DBAPI_STATEMENT(
    CDBMemberRowsAPI, GetDevicesBySpaceAndUserIDQuery,
    CDBStatement::select("tbl_device",
                         "ID , SpaceID , UserID , RegServerDeviceID , GlobalID , DeviceName , LastOnline , "
                         "DeviceStatus",
                         "SpaceID = :dSpaceID AND UserID = :dUserID"))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, DeleteDeviceBySpaceIDEntryQuery,
                   CDBStatement::deleteFrom("tbl_device", "SpaceID = :dSpaceID"))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, KeyExistsQuery, CDBStatement::select("tbl_key", "ID", "DeviceName = :kDeviceName"))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, UserExistsInAllSpacesForUpdateQuery, userExistsInAllSpacesText())

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, UserExistsQuery, userExistsText())

KL_DBAPI_STATEMENT(
    CDBMemberRowsAPI, UpdateUserStatusByUserNameExceptActiveEntryQuery,
    CDBStatement::update(QStringLiteral("tbl_user"), QStringLiteral("UserStatus = :uUserStatus"),
                         QStringLiteral("SpaceID = :uSpaceID AND UserName = :uUserName AND RegServerName = "
                                        ":uRegServerName AND UserStatus != %1")
                             .arg(0u)))

KL_DBAPI_STATEMENT(
    CDBMemberRowsAPI, DeleteUsersEntryQuery,
    CDBStatement::deleteFrom(
        "tbl_user", QStringLiteral("SpaceID = :uSpaceID AND ID = :uID AND UserStatus IN ( %1 , %2 )").arg(1u).arg(2u)))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, DeleteUsersInSpaceEntryQuery,
                   CDBStatement::deleteFrom("tbl_user", "SpaceID = :uSpaceID"))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, AllActiveDeviceStatusByUserIDForUpdateQuery,
                   CDBStatement::selectForUpdate(
                       QStringLiteral("tbl_device"), QStringLiteral("COUNT(ID)"),
                       QStringLiteral("SpaceID = :dSpaceID AND UserID = :dUserID AND DeviceStatus = %1").arg(0u)))

KL_DBAPI_STATEMENT(
    CDBMemberRowsAPI, AllActiveDeviceStatusByUserIDQuery,
    CDBStatement::select(QStringLiteral("tbl_device"), QStringLiteral("COUNT(ID)"),
                         QStringLiteral("SpaceID = :dSpaceID AND UserID = :dUserID AND DeviceStatus = %1").arg(0u),
                         QString(), QString(), QString()))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, GetActiveUserInSpaceQuery,
                   CDBStatement::select(QStringLiteral("tbl_user u"),
                                        QStringLiteral("CONCAT(u.UserName, '::', u.RegServerName)"),
                                        QStringLiteral("u.SpaceID = :uSpaceID AND u.UserStatus = %1").arg(0u),
                                        QString(), QString(), QString()))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, GetDevicesByUserIDQuery,
                   CDBStatement::select(
                       "tbl_device",
                       "ID , SpaceID , UserID , RegServerDeviceID , GlobalID , DeviceName , LastOnline , DeviceStatus",
                       nullptr, nullptr, nullptr, "UserID"))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, GetSpacesWithoutDeviceQuery, spacesWithoutDeviceText())

KL_DBAPI_STATEMENT(
    CDBMemberRowsAPI, DeleteUserMetaEntryQuery,
    CDBStatement::deleteFrom("tbl_usermeta",
                             "UserID = :umUserID AND SpaceID = :umSpaceID AND Type = :umType AND Name = :umName"))

KL_DBAPI_STATEMENT(
    CDBMemberRowsAPI, DeleteZeroSpaceUsersEntryQuery,
    CDBStatement::deleteFrom("tbl_user", "SpaceID = 0 AND UserName = :uUserName AND RegServerName = :uRegServerName"))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, UpdateUserStatusByGlobalIDEntryQuery,
                   CDBStatement::update("tbl_user", "UserStatus = :uUserStatus",
                                        "SpaceID = :uSpaceID AND GlobalID = :uGlobalID"))

KL_DBAPI_STATEMENT(
    CDBMemberRowsAPI, UpdateUserStatusByUserNameEntryQuery,
    CDBStatement::update("tbl_user", "UserStatus = :uUserStatus",
                         "SpaceID = :uSpaceID AND UserName = :uUserName AND RegServerName = :uRegServerName"))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, UpdateUserEntryQuery,
                   CDBStatement::update("tbl_user",
                                        "UserName = :uUserName, RegServerName = :uRegServerName , RegServerUserID = "
                                        ":uRegServerUserID , GlobalID = :uGlobalID , UserType = :uUserType",
                                        "SpaceID = :uSpaceID AND ID = :uID"))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, GetSpacesWithLocalUserQuery,
                   CDBStatement::select("tbl_space s , tbl_user u", "s.ID , s.SpaceName , u.RegServerName , u.UserName",
                                        "s.LocalUser = u.ID"))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, UpdateDeviceStatusByGlobalIDEntryQuery,
                   CDBStatement::update("tbl_device", "DeviceStatus = :dDeviceStatus",
                                        "SpaceID = :dSpaceID AND GlobalID = :dGlobalID"))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, UpdateDeviceStatusByUserIDEntryQuery,
                   CDBStatement::update("tbl_device", "DeviceStatus = :dDeviceStatus",
                                        "SpaceID = :dSpaceID AND UserID = :dUserID"))

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, UpdateUserForSpaceDeleteEntryQuery, userForSpaceDeleteText())

KL_DBAPI_STATEMENT(CDBMemberRowsAPI, UserInfoQuery,
                   CDBStatement::select("tbl_user u , tbl_space s",
                                        "u.UserName, u.RegServerName, u.GlobalID, s.GlobalID",
                                        "u.ID = :uID AND u.SpaceID = :uSpaceID AND u.SpaceID = s.ID"))
