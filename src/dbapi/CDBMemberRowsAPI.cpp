// CDBMemberRowsAPI: members (tbl_user), their meta rows (tbl_usermeta),
// devices (tbl_device) and device keys (tbl_key).
#include "dbapi/CDBMemberRowsAPI.h"

#include "dbapi/CDBDeviceEntry.h"
#include "dbapi/CDBScopedQuery.h"
#include "dbapi/CDBUserEntry.h"
#include "dbapi/CDBUserMetaEntry.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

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

// The profile columns of tbl_user copied into member meta rows, each only for
// members that do not have that meta row yet, so that a second run adds nothing.
QString profileMigrationText(const char* name, const char* column)
{
    return QStringLiteral("INSERT INTO tbl_usermeta(UserID, SpaceID, Type, Name, Value)  SELECT u.ID, u.SpaceID, "
                          "'KL_USERPROFILE' AS Type, '%1' AS Name, u.%2 FROM tbl_user u WHERE (NOT u.%2 IS NULL) AND "
                          "u.%2 != '' AND NOT EXISTS (SELECT 1 FROM tbl_usermeta m WHERE m.UserID = u.ID AND "
                          "m.SpaceID = u.SpaceID AND m.Type = 'KL_USERPROFILE' AND m.Name = '%1')")
        .arg(QLatin1String(name), QLatin1String(column));
}
} // namespace

CDBMemberRowsAPI::CDBMemberRowsAPI()
{
    registerStatements(m_Statements.data(), static_cast<int>(m_Statements.size()));
}

// ---- invitations, API configurations and history -------------------------------------------------

bool CDBMemberRowsAPI::insertKeyEntry(const QString& deviceName, const QDateTime& creationTime, const QByteArray& data)
{
    QSqlQuery* query = getPreparedInsertKeyEntryQuery();
    query->bindValue(QStringLiteral(":kDeviceName"), deviceName);
    query->bindValue(QStringLiteral(":kCreationTime"), creationTime);
    query->bindValue(QStringLiteral(":kData"), data);
    return m_Connection.executeQuery(*query);
}

// ---- names and rights ----------------------------------------------------------------------------

bool CDBMemberRowsAPI::getUserNameByGlobalDeviceID(quint32 spaceID, const QByteArray& globalDeviceID, QString& userName)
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

bool CDBMemberRowsAPI::updateUserEntryUserType(quint32 userID, quint32 spaceID, quint32 userType)
{
    QSqlQuery* query = getPreparedUpdateUserTypeUserEntryQuery();
    query->bindValue(QStringLiteral(":uID"), userID);
    query->bindValue(QStringLiteral(":uSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":uUserType"), userType);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "updateUserEntryUserType", __FILE__, __LINE__, 205,
                         "No or multiple entries found.");
}

bool CDBMemberRowsAPI::getUserInfoBySpaceIDAndUserID(quint32 spaceID, quint32 userID, QString& userName,
                                                     QString& regServerName, QString& userGlobalID,
                                                     QString& spaceGlobalID)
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

int CDBMemberRowsAPI::getAllActiveDeviceStatusByUserID(const CDBDeviceEntry& device, bool locking)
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

bool CDBMemberRowsAPI::updateUserDataOnLeave(const CDBUserEntry& user, const CDBDeviceEntry& device, int& activeDevices)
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

bool CDBMemberRowsAPI::hasActiveAdminsForSpaceLeave(quint32 spaceID, quint32 userType, quint32& adminCount,
                                                    quint32& localUserType, quint32& syncStatus)
{
    return readActiveAdmins(m_Connection, getPreparedActiveAdminsForSpaceLeaveEntryQuery(), spaceID, userType,
                            adminCount, localUserType, syncStatus);
}

bool CDBMemberRowsAPI::hasActiveAdmins(quint32 spaceID, quint32 userType, quint32& adminCount, quint32& localUserType,
                                       quint32& syncStatus)
{
    return readActiveAdmins(m_Connection, getPreparedActiveAdminsEntryQuery(), spaceID, userType, adminCount,
                            localUserType, syncStatus);
}

bool CDBMemberRowsAPI::deleteAllUserMetaEntriesByUserIDSpaceID(quint32 userID, quint32 spaceID)
{
    QSqlQuery* query = getPreparedDeleteAllUserMetaEntriesByUserIDSpaceIDQuery();
    query->bindValue(QStringLiteral(":umUserID"), userID);
    query->bindValue(QStringLiteral(":umSpaceID"), spaceID);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eAtLeastOneRow);
}

bool CDBMemberRowsAPI::deleteInactiveUser(quint32 spaceID, quint32 userID)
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
        QSqlQuery* change =
            (nameless || knownElsewhere) ? getPreparedDeleteUsersEntryQuery() : getPreparedSetUserToSpaceIDZeroQuery();
        change->bindValue(QStringLiteral(":uSpaceID"), spaceID);
        change->bindValue(QStringLiteral(":uID"), userID);
        if (!m_Connection.executeQuery(*change))
            return false;
        return deleteAllUserMetaEntriesByUserIDSpaceID(userID, spaceID);
    });
}

// ---- lookup --------------------------------------------------------------------------------------

bool CDBMemberRowsAPI::userExists(const CDBUserEntry& user, const QString& email, const QString& storeForwardEmail,
                                  const QString& secondStoreForwardEmail, quint32& userID, bool locking)
{
    QSqlQuery* query = locking ? getPreparedUserExistsForUpdateQuery() : getPreparedUserExistsQuery();
    query->bindValue(QStringLiteral(":uGlobalID"), user.m_GlobalID);
    for (const char* placeholder : {":uSpaceID_1", ":umSpaceID_1", ":umSpaceID_2", ":umSpaceID_3", ":uSpaceID_4"})
        query->bindValue(QLatin1String(placeholder), user.m_SpaceID);
    query->bindValue(QStringLiteral(":umValue_1"), email);
    query->bindValue(QStringLiteral(":umValue_2"), storeForwardEmail);
    query->bindValue(QStringLiteral(":umValue_3"), secondStoreForwardEmail);
    query->bindValue(QStringLiteral(":uUserName"), user.m_UserName);
    query->bindValue(QStringLiteral(":uRegServerName"), user.m_RegServerName);
    if (!executeExistenceCheck(*query, "userExists", __FILE__, __LINE__))
        return false;
    userID = query->value(0).toUInt();
    return true;
}

// ---- meta rows -----------------------------------------------------------------------------------

bool CDBMemberRowsAPI::setUserMetaEntry(quint32 userID, quint32 spaceID, const QString& type, const QString& name,
                                        const QString& value, quint32& metaID)
{
    if (value.isEmpty()) {
        metaID = 0;
        return deleteUserMetaEntry(userID, spaceID, type, name);
    }
    QSqlQuery* query = getPreparedUpdateUserMetaEntryQuery();
    query->bindValue(QStringLiteral(":umUserID"), userID);
    query->bindValue(QStringLiteral(":umSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":umType"), type);
    query->bindValue(QStringLiteral(":umName"), name);
    query->bindValue(QStringLiteral(":umValue"), value);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (!m_Connection.checkRowsAffected(*query, CDBConnection::eNoRow))
        return true;
    CDBUserMetaEntry entry;
    entry.m_UserID = userID;
    entry.m_SpaceID = spaceID;
    entry.m_Type = type;
    entry.m_Name = name;
    entry.m_Value = value;
    return insertUserMetaEntry(entry, metaID);
}

bool CDBMemberRowsAPI::getUserMetaEntriesBySpaceID(quint32 userID, quint32 spaceID, QList<CDBUserMetaEntry>& entries)
{
    QSqlQuery* query = getPreparedGetUserMetaEntriesBySpaceIDQuery();
    query->bindValue(QStringLiteral(":umUserID"), userID);
    query->bindValue(QStringLiteral(":umSpaceID"), spaceID);
    if (!executeYesNoSelect(*query, CDBConnection::eAtLeastOneRow, "getUserMetaEntriesBySpaceID", __FILE__, __LINE__))
        return false;
    entries.clear();
    do {
        CDBUserMetaEntry entry;
        entry.m_ID = query->value(0);
        entry.m_UserID = query->value(1);
        entry.m_SpaceID = query->value(2);
        entry.m_Type = query->value(3);
        entry.m_Name = query->value(4);
        entry.m_Value = query->value(5);
        entries.append(entry);
    } while (query->next());
    return true;
}

// ---- member, member meta and device rows ---------------------------------------------------------

bool CDBMemberRowsAPI::insertUserEntry(const CDBUserEntry& user, quint32& newUserID)
{
    QSqlQuery* query = getPreparedInsertUserEntryQuery();
    query->bindValue(QStringLiteral(":uID"), QVariant(QVariant::UInt));
    query->bindValue(QStringLiteral(":uSpaceID"), user.m_SpaceID);
    query->bindValue(QStringLiteral(":uUserName"), user.m_UserName);
    query->bindValue(QStringLiteral(":uRegServerName"), user.m_RegServerName);
    query->bindValue(QStringLiteral(":uRegServerUserID"), user.m_RegServerUserID);
    query->bindValue(QStringLiteral(":uGlobalID"), user.m_GlobalID);
    query->bindValue(QStringLiteral(":uUserType"), user.m_UserType);
    query->bindValue(QStringLiteral(":uUserStatus"), user.m_UserStatus);
    if (!m_Connection.executeQuery(*query))
        return false;
    // An insert without a new ID is no success: the caller would name a row that is not there.
    return m_Connection.lastInsertID(*query, newUserID);
}

bool CDBMemberRowsAPI::insertUserMetaEntry(const CDBUserMetaEntry& entry, quint32& newID)
{
    QSqlQuery* query = getPreparedInsertUserMetaEntryQuery();
    query->bindValue(QStringLiteral(":umID"), QVariant(QVariant::UInt));
    query->bindValue(QStringLiteral(":umUserID"), entry.m_UserID);
    query->bindValue(QStringLiteral(":umSpaceID"), entry.m_SpaceID);
    query->bindValue(QStringLiteral(":umType"), entry.m_Type);
    query->bindValue(QStringLiteral(":umName"), entry.m_Name);
    query->bindValue(QStringLiteral(":umValue"), entry.m_Value);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.lastInsertID(*query, newID);
}

bool CDBMemberRowsAPI::deleteAllUserMetaEntriesBySpaceID(quint32 spaceID)
{
    QSqlQuery* query = getPreparedDeleteAllUserMetaEntriesBySpaceIDQuery();
    query->bindValue(QStringLiteral(":umSpaceID"), spaceID);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eAtLeastOneRow);
}

bool CDBMemberRowsAPI::globalDeviceIDExists(quint32 spaceID, const QByteArray& globalDeviceID, quint32& deviceID)
{
    QSqlQuery* query = getPreparedGlobalDeviceIDExistsQuery();
    query->bindValue(QStringLiteral(":dSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":dGlobalID"), globalDeviceID);
    if (!executeExistenceCheck(*query, "globalDeviceIDExists", __FILE__, __LINE__))
        return false;
    deviceID = query->value(0).toUInt();
    return true;
}

bool CDBMemberRowsAPI::insertOrUpdateDeviceEntry(const CDBDeviceEntry& device, quint32& deviceID)
{
    return runInTransaction(m_Connection, [&]() {
        if (globalDeviceIDExists(device.m_SpaceID.toUInt(), device.m_GlobalID.toByteArray(), deviceID)) {
            QSqlQuery* query = getPreparedUpdateDeviceEntryQuery();
            query->bindValue(QStringLiteral(":dSpaceID"), device.m_SpaceID);
            query->bindValue(QStringLiteral(":dGlobalID"), device.m_GlobalID);
            query->bindValue(QStringLiteral(":dDeviceName"), device.m_DeviceName);
            query->bindValue(QStringLiteral(":dUserID"), device.m_UserID);
            query->bindValue(QStringLiteral(":dRegServerDeviceID"), device.m_RegServerDeviceID);
            query->bindValue(QStringLiteral(":dDeviceStatus"), device.m_DeviceStatus);
            query->bindValue(QStringLiteral(":dLastOnline"), device.m_LastOnline);
            return m_Connection.executeQuery(*query);
        }
        QSqlQuery* query = getPreparedInsertDeviceEntryQuery();
        query->bindValue(QStringLiteral(":dSpaceID"), device.m_SpaceID);
        query->bindValue(QStringLiteral(":dDeviceName"), device.m_DeviceName);
        query->bindValue(QStringLiteral(":dGlobalID"), device.m_GlobalID);
        query->bindValue(QStringLiteral(":dUserID"), device.m_UserID);
        query->bindValue(QStringLiteral(":dRegServerDeviceID"), device.m_RegServerDeviceID);
        return m_Connection.executeQuery(*query) && m_Connection.lastInsertID(*query, deviceID);
    });
}

// ---- members, devices and keys -------------------------------------------------------------------

bool CDBMemberRowsAPI::keyExists(const QString& deviceName)
{
    QSqlQuery* query = getPreparedKeyExistsQuery();
    query->bindValue(QStringLiteral(":kDeviceName"), deviceName);
    if (!executeExistenceCheck(*query, "keyExists", __FILE__, __LINE__))
        return false;
    return query->first();
}

bool CDBMemberRowsAPI::userExistsInAllSpaces(const CDBUserEntry& user, const QString& email)
{
    QSqlQuery* query = getPreparedUserExistsInAllSpacesForUpdateQuery();
    query->bindValue(QStringLiteral(":uGlobalID"), user.m_GlobalID);
    query->bindValue(QStringLiteral(":umValue_1"), email);
    query->bindValue(QStringLiteral(":umValue_2"), email);
    query->bindValue(QStringLiteral(":umUserID_1"), user.m_ID);
    query->bindValue(QStringLiteral(":umUserID_2"), user.m_ID);
    query->bindValue(QStringLiteral(":uID_1"), user.m_ID);
    query->bindValue(QStringLiteral(":uID_2"), user.m_ID);
    query->bindValue(QStringLiteral(":uUserName"), user.m_UserName);
    query->bindValue(QStringLiteral(":uRegServerName"), user.m_RegServerName);
    executeRead(*query, "userExistsInAllSpaces", __FILE__, __LINE__);
    return m_Connection.rowCount(*query) > 0;
}

bool CDBMemberRowsAPI::updateUserStatusByUserNameExceptActive(const CDBUserEntry& user)
{
    QSqlQuery* query = getPreparedUpdateUserStatusByUserNameExceptActiveEntryQuery();
    query->bindValue(QStringLiteral(":uSpaceID"), user.m_SpaceID);
    query->bindValue(QStringLiteral(":uUserName"), user.m_UserName);
    query->bindValue(QStringLiteral(":uRegServerName"), user.m_RegServerName);
    query->bindValue(QStringLiteral(":uUserStatus"), user.m_UserStatus);
    return m_Connection.executeQuery(*query);
}

bool CDBMemberRowsAPI::deleteUserMetaEntry(quint32 userID, quint32 spaceID, const QString& type, const QString& name)
{
    QSqlQuery* query = getPreparedDeleteUserMetaEntryQuery();
    query->bindValue(QStringLiteral(":umUserID"), userID);
    query->bindValue(QStringLiteral(":umSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":umType"), type);
    query->bindValue(QStringLiteral(":umName"), name);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow) ||
           m_Connection.checkRowsAffected(*query, CDBConnection::eNoRow);
}

bool CDBMemberRowsAPI::deleteZeroSpaceUsers(const CDBUserEntry& user)
{
    QSqlQuery* query = getPreparedDeleteZeroSpaceUsersEntryQuery();
    query->bindValue(QStringLiteral(":uUserName"), user.m_UserName);
    query->bindValue(QStringLiteral(":uRegServerName"), user.m_RegServerName);
    return m_Connection.executeQuery(*query);
}

bool CDBMemberRowsAPI::updateUserStatusByGlobalID(const CDBUserEntry& user)
{
    QSqlQuery* query = getPreparedUpdateUserStatusByGlobalIDEntryQuery();
    query->bindValue(QStringLiteral(":uSpaceID"), user.m_SpaceID);
    query->bindValue(QStringLiteral(":uGlobalID"), user.m_GlobalID);
    query->bindValue(QStringLiteral(":uUserStatus"), user.m_UserStatus);
    return m_Connection.executeQuery(*query);
}

bool CDBMemberRowsAPI::updateUserStatusByUserName(const CDBUserEntry& user)
{
    QSqlQuery* query = getPreparedUpdateUserStatusByUserNameEntryQuery();
    query->bindValue(QStringLiteral(":uSpaceID"), user.m_SpaceID);
    query->bindValue(QStringLiteral(":uUserName"), user.m_UserName);
    query->bindValue(QStringLiteral(":uRegServerName"), user.m_RegServerName);
    query->bindValue(QStringLiteral(":uUserStatus"), user.m_UserStatus);
    return m_Connection.executeQuery(*query);
}

bool CDBMemberRowsAPI::updateUserEntry(const CDBUserEntry& user, quint32 userID)
{
    QSqlQuery* query = getPreparedUpdateUserEntryQuery();
    query->bindValue(QStringLiteral(":uSpaceID"), user.m_SpaceID);
    query->bindValue(QStringLiteral(":uID"), userID);
    query->bindValue(QStringLiteral(":uUserName"), user.m_UserName);
    query->bindValue(QStringLiteral(":uGlobalID"), user.m_GlobalID);
    query->bindValue(QStringLiteral(":uRegServerName"), user.m_RegServerName);
    query->bindValue(QStringLiteral(":uRegServerUserID"), user.m_RegServerUserID);
    query->bindValue(QStringLiteral(":uUserType"), user.m_UserType);
    return m_Connection.executeQuery(*query);
}

bool CDBMemberRowsAPI::getSpacesWithoutDevice(const QString& deviceGlobalID, QList<quint32>& spaceIDs,
                                              QList<quint32>& localUserIDs)
{
    spaceIDs.clear();
    localUserIDs.clear();
    QSqlQuery* query = getPreparedGetSpacesWithoutDeviceQuery();
    query->bindValue(QStringLiteral(":dGlobalID"), deviceGlobalID);
    if (m_Connection.executeQuery(*query)) {
        while (query->next()) {
            spaceIDs.append(query->value(0).toUInt());
            localUserIDs.append(query->value(1).toUInt());
        }
    }
    return !spaceIDs.isEmpty();
}

bool CDBMemberRowsAPI::getSpacesWithLocalUser(QList<quint32>& spaceIDs, QStringList& spaceNames,
                                              QStringList& regServerNames, QStringList& userNames)
{
    spaceIDs.clear();
    spaceNames.clear();
    regServerNames.clear();
    userNames.clear();
    QSqlQuery* query = getPreparedGetSpacesWithLocalUserQuery();
    if (m_Connection.executeQuery(*query)) {
        while (query->next()) {
            spaceIDs.append(query->value(0).toUInt());
            spaceNames.append(query->value(1).toString());
            regServerNames.append(query->value(2).toString());
            userNames.append(query->value(3).toString());
        }
    }
    return !spaceIDs.isEmpty();
}

bool CDBMemberRowsAPI::updateDeviceStatusByGlobalID(const CDBDeviceEntry& device)
{
    QSqlQuery* query = getPreparedUpdateDeviceStatusByGlobalIDEntryQuery();
    query->bindValue(QStringLiteral(":dSpaceID"), device.m_SpaceID);
    query->bindValue(QStringLiteral(":dGlobalID"), device.m_GlobalID);
    query->bindValue(QStringLiteral(":dDeviceStatus"), device.m_DeviceStatus);
    return m_Connection.executeQuery(*query);
}

bool CDBMemberRowsAPI::updateDeviceStatusByUserID(const CDBDeviceEntry& device)
{
    QSqlQuery* query = getPreparedUpdateDeviceStatusByUserIDEntryQuery();
    query->bindValue(QStringLiteral(":dSpaceID"), device.m_SpaceID);
    query->bindValue(QStringLiteral(":dUserID"), device.m_UserID);
    query->bindValue(QStringLiteral(":dDeviceStatus"), device.m_DeviceStatus);
    return m_Connection.executeQuery(*query);
}

bool CDBMemberRowsAPI::migrateUserProfiles()
{
    const QString texts[] = {profileMigrationText("Firstname", "FirstName"),
                             profileMigrationText("Lastname", "LastName"), profileMigrationText("Email", "Email")};
    // A half-done copy is no copy: only a complete one is committed.
    return runInTransaction(m_Connection, eRollBackOnFalse, [&]() {
        for (const QString& text : texts) {
            CDBScopedQuery scoped(m_Connection);
            QSqlQuery& query = scoped.query();
            if (!query.prepare(text) || !m_Connection.executeQuery(query))
                return false;
        }
        return true;
    });
}
