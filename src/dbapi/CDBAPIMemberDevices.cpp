// CDBAPI: members (tbl_user) and devices (tbl_device) of a space: names and
// rights, the active devices of a member, a member leaving or removed, the
// active admins, and the two member lists.
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBDeviceEntry.h"
#include "dbapi/CDBStatement.h"
#include "dbapi/CDBUserEntry.h"
#include "threading/logging/quoted.h"
#include "dbapi/runInTransaction.h"
#include "threading/logging/createLogStream.h"

namespace
{
const quint32 s_ActiveStatus = 0;
const quint32 s_RemovedStatus = 5;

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
} // namespace

// ---- statements ----------------------------------------------------------------------------------

QSqlQuery* CDBAPI::getPreparedActiveAdminsForSpaceLeaveEntryQuery()
{
    return preparedQuery(eActiveAdminsForSpaceLeaveEntryQuery, []() -> QString {
        // One per active device of an active admin.
        return activeAdminsText(CDBStatement::select(
            QStringLiteral("tbl_user u1, tbl_device d"), QStringLiteral("count( u1.ID ) "),
            QStringLiteral("u1.UserType = :uUserType AND u1.SpaceID = :uSpaceID_1 AND u1.UserStatus = %1 AND "
                           "d.DeviceStatus = %2 AND d.UserID = u1.ID")
                .arg(s_ActiveStatus)
                .arg(s_ActiveStatus),
            QString(), QString(), QString()));
    });
}

QSqlQuery* CDBAPI::getPreparedActiveAdminsEntryQuery()
{
    return preparedQuery(eActiveAdminsEntryQuery, []() -> QString {
        return activeAdminsText(CDBStatement::select(
            QStringLiteral("tbl_user u1"), QStringLiteral("count( u1.ID ) "),
            QStringLiteral("u1.UserType = :uUserType AND u1.SpaceID = :uSpaceID_1 AND u1.UserStatus = %1")
                .arg(s_ActiveStatus),
            QString(), QString(), QString()));
    });
}

QSqlQuery* CDBAPI::getPreparedUserEntryByLocalID()
{
    return preparedQuery(eUserEntryByLocalID, []() -> QString {
        return memberListText(QString(), QStringLiteral("X.ID = :uID AND X.SpaceID = :uSpaceID"), QString());
    });
}

QSqlQuery* CDBAPI::getPreparedUserEntryQuery()
{
    return preparedQuery(eUserEntryQuery, []() -> QString {
        return memberListText(QStringLiteral("u.UserStatus != %1").arg(s_RemovedStatus), QString(),
                              QStringLiteral("X.ID"));
    });
}

QSqlQuery* CDBAPI::getPreparedDeleteAllUserMetaEntriesByUserIDSpaceIDQuery()
{
    return preparedQuery(eDeleteAllUserMetaEntriesByUserIDSpaceIDQuery, []() -> QString {
        return CDBStatement::deleteFrom("tbl_usermeta", "UserID = :umUserID AND SpaceID = :umSpaceID");
    });
}

// ---- names and rights ----------------------------------------------------------------------------

bool CDBAPI::getUserNameByGlobalDeviceID(quint32 spaceID, const QByteArray& globalDeviceID, QString& userName)
{
    userName = QString(QLatin1String(""));
    QSqlQuery* query = getPreparedGetUserNameByGlobalDeviceIDQuery();
    query->bindValue(QStringLiteral(":dSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":dGlobalID"), globalDeviceID);
    if (!executeSingleRowSelect(*query, "getUserNameByGlobalDeviceID", __FILE__, __LINE__, 205))
        return false;
    userName = query->value(0).toString();
    return true;
}

bool CDBAPI::updateUserEntryUserType(quint32 userID, quint32 spaceID, quint32 userType)
{
    QSqlQuery* query = getPreparedUpdateUserTypeUserEntryQuery();
    query->bindValue(QStringLiteral(":uID"), userID);
    query->bindValue(QStringLiteral(":uSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":uUserType"), userType);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "updateUserEntryUserType",
                         __FILE__, __LINE__, 205, "No or multiple entries found.");
}

bool CDBAPI::getUserInfoBySpaceIDAndUserID(quint32 spaceID, quint32 userID, QString& userName,
                                           QString& regServerName, QString& userGlobalID, QString& spaceGlobalID)
{
    QSqlQuery* query = getPreparedUserInfoQuery();
    KL_DEBUG << quoted(query->lastQuery());
    query->bindValue(QStringLiteral(":uSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":uID"), userID);
    if (!m_Connection.executeQuery(*query))
        return false;
    // A member without a row is no failure: the outputs stay as they were.
    if (query->first()) {
        userName = query->value(0).toString();
        regServerName = query->value(1).toString();
        userGlobalID = query->value(2).toString();
        spaceGlobalID = query->value(3).toString();
    }
    return true;
}

// ---- devices, leaving and removal ----------------------------------------------------------------

int CDBAPI::getAllActiveDeviceStatusByUserID(const CDBDeviceEntry& device, bool locking)
{
    QSqlQuery* query = locking ? getPreparedAllActiveDeviceStatusByUserIDForUpdateQuery()
                               : getPreparedAllActiveDeviceStatusByUserIDQuery();
    KL_DEBUG << quoted(query->lastQuery());
    KL_DEBUG << "SpaceID:" << device.m_SpaceID.toUInt();
    KL_DEBUG << "UserID:" << device.m_UserID.toUInt();
    query->bindValue(QStringLiteral(":dSpaceID"), device.m_SpaceID);
    query->bindValue(QStringLiteral(":dUserID"), device.m_UserID);
    if (!m_Connection.executeQuery(*query) || !query->first())
        return 0;
    return query->value(0).toInt();
}

bool CDBAPI::updateUserDataOnLeave(const CDBUserEntry& user, const CDBDeviceEntry& device, int& activeDevices)
{
    activeDevices = 0;
    return runInTransaction(m_Connection, [&]() {
        const bool removed = device.m_DeviceStatus.toUInt() == s_RemovedStatus;
        bool result = removed ? updateDeviceStatusByUserID(device) : updateDeviceStatusByGlobalID(device);
        const int count = getAllActiveDeviceStatusByUserID(device, true);
        // The member keeps his status while another device of his is active here.
        if (result && (count == 0 || removed))
            result = updateUserStatusByGlobalID(user);
        activeDevices = count;
        return result;
    });
}

namespace
{
bool readActiveAdmins(CDBConnection& connection, QSqlQuery* query, quint32 spaceID, quint32 userType,
                      quint32& adminCount, quint32& localUserType, quint32& syncStatus)
{
    query->bindValue(QStringLiteral(":uSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":uSpaceID_1"), spaceID);
    query->bindValue(QStringLiteral(":uUserType"), userType);
    if (!connection.executeQuery(*query))
        return false;
    // No row: the local member is not active in the space.
    if (!query->first())
        return false;
    localUserType = query->value(0).toUInt();
    adminCount = query->value(1).toUInt();
    syncStatus = query->value(2).toUInt();
    return true;
}
} // namespace

bool CDBAPI::hasActiveAdminsForSpaceLeave(quint32 spaceID, quint32 userType, quint32& adminCount,
                                          quint32& localUserType, quint32& syncStatus)
{
    return readActiveAdmins(m_Connection, getPreparedActiveAdminsForSpaceLeaveEntryQuery(), spaceID, userType,
                            adminCount, localUserType, syncStatus);
}

bool CDBAPI::hasActiveAdmins(quint32 spaceID, quint32 userType, quint32& adminCount, quint32& localUserType,
                             quint32& syncStatus)
{
    return readActiveAdmins(m_Connection, getPreparedActiveAdminsEntryQuery(), spaceID, userType, adminCount,
                            localUserType, syncStatus);
}

bool CDBAPI::deleteAllUserMetaEntriesByUserIDSpaceID(quint32 userID, quint32 spaceID)
{
    QSqlQuery* query = getPreparedDeleteAllUserMetaEntriesByUserIDSpaceIDQuery();
    query->bindValue(QStringLiteral(":umUserID"), userID);
    query->bindValue(QStringLiteral(":umSpaceID"), spaceID);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eAtLeastOneRow);
}

bool CDBAPI::deleteInactiveUser(quint32 spaceID, quint32 userID)
{
    return runInTransaction(m_Connection, [&]() {
        QSqlQuery* read = getPreparedGetUserByIDEntry();
        read->bindValue(QStringLiteral(":uSpaceID"), spaceID);
        read->bindValue(QStringLiteral(":uID"), userID);
        if (!m_Connection.executeQuery(*read) || !m_Connection.checkSelectResult(*read, CDBConnection::eExactlyOneRow))
            return false;
        CDBUserEntry user;
        user.m_ID = userID;
        user.m_UserName = read->value(2);
        user.m_RegServerName = read->value(3);
        user.m_GlobalID = read->value(4);
        const QString email = read->value(6).toString();
        const bool nameless = user.m_UserName.toString().isEmpty() && !email.isEmpty();
        const bool knownElsewhere = userExistsInAllSpaces(user, email);
        // An invitee known elsewhere, or known only by his address, goes; anyone
        // else stays, cut from the space, until he is stored again.
        QSqlQuery* change = (nameless || knownElsewhere) ? getPreparedDeleteUsersEntryQuery()
                                                          : getPreparedSetUserToSpaceIDZeroQuery();
        change->bindValue(QStringLiteral(":uSpaceID"), spaceID);
        change->bindValue(QStringLiteral(":uID"), userID);
        if (!m_Connection.executeQuery(*change))
            return false;
        return deleteAllUserMetaEntriesByUserIDSpaceID(userID, spaceID);
    });
}
