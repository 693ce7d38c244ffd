#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "dbapi/CDBAPIFrame.h"

class CDBUserMetaEntry;
class CDBUserEntry;
class CDBDeviceEntry;

// The statements of CDBMemberRowsAPI, one entry each: X(name) gives the accessor
// getPrepared<name>, its member and its entry in the statement listing.
#define KL_DBAPI_MEMBER_ROW_STATEMENTS(X)                                                                              \
    X(InsertKeyEntryQuery)                                                                                             \
    X(ActiveAdminsForSpaceLeaveEntryQuery)                                                                             \
    X(ActiveAdminsEntryQuery)                                                                                          \
    X(UserEntryByLocalID)                                                                                              \
    X(UserEntryQuery)                                                                                                  \
    X(DeleteAllUserMetaEntriesByUserIDSpaceIDQuery)                                                                    \
    X(UserExistsForUpdateQuery)                                                                                        \
    X(GetUserMetaEntriesBySpaceIDQuery)                                                                                \
    X(InsertUserEntryQuery)                                                                                            \
    X(UpdateUserTypeUserEntryQuery)                                                                                    \
    X(SetUserToSpaceIDZeroQuery)                                                                                       \
    X(GetUserByIDEntry)                                                                                                \
    X(GlobalUserIDByLocalIDQuery)                                                                                      \
    X(GetUserNameByGlobalDeviceIDQuery)                                                                                \
    X(InsertUserMetaEntryQuery)                                                                                        \
    X(UpdateUserMetaEntryQuery)                                                                                        \
    X(GetUserMetaEntriesQuery)                                                                                         \
    X(GetUserMetaEntriesByUserIDQuery)                                                                                 \
    X(DeleteAllUserMetaEntriesBySpaceIDQuery)                                                                          \
    X(InsertDeviceEntryQuery)                                                                                          \
    X(UpdateDeviceEntryQuery)                                                                                          \
    X(GlobalDeviceIDExistsQuery)                                                                                       \
    X(GetDevicesBySpaceAndUserIDQuery)                                                                                 \
    X(DeleteDeviceBySpaceIDEntryQuery)                                                                                 \
    X(KeyExistsQuery)                                                                                                  \
    X(UserExistsInAllSpacesForUpdateQuery)                                                                             \
    X(UserExistsQuery)                                                                                                 \
    X(UpdateUserStatusByUserNameExceptActiveEntryQuery)                                                                \
    X(DeleteUsersEntryQuery)                                                                                           \
    X(DeleteUsersInSpaceEntryQuery)                                                                                    \
    X(AllActiveDeviceStatusByUserIDForUpdateQuery)                                                                     \
    X(AllActiveDeviceStatusByUserIDQuery)                                                                              \
    X(GetActiveUserInSpaceQuery)                                                                                       \
    X(GetDevicesByUserIDQuery)                                                                                         \
    X(GetSpacesWithoutDeviceQuery)                                                                                     \
    X(DeleteUserMetaEntryQuery)                                                                                        \
    X(DeleteZeroSpaceUsersEntryQuery)                                                                                  \
    X(UpdateUserStatusByGlobalIDEntryQuery)                                                                            \
    X(UpdateUserStatusByUserNameEntryQuery)                                                                            \
    X(UpdateUserEntryQuery)                                                                                            \
    X(GetSpacesWithLocalUserQuery)                                                                                     \
    X(UpdateDeviceStatusByGlobalIDEntryQuery)                                                                          \
    X(UpdateDeviceStatusByUserIDEntryQuery)                                                                            \
    X(UpdateUserForSpaceDeleteEntryQuery)                                                                              \
    X(UserInfoQuery)

// The members of the spaces (tbl_user) with their meta rows (tbl_usermeta),
// their devices (tbl_device) and the device keys (tbl_key): lookups by every
// identity, status changes, a member leaving or removed, the active admins.
class CDBMemberRowsAPI : public virtual CDBAPIFrame
{
public:
    KL_DBAPI_DECLARE_STATEMENTS(KL_DBAPI_MEMBER_ROW_STATEMENTS)

    bool keyExists(const QString& deviceName);
    bool userExistsInAllSpaces(const CDBUserEntry& user, const QString& email);
    bool updateUserStatusByUserNameExceptActive(const CDBUserEntry& user);
    bool deleteUserMetaEntry(quint32 userID, quint32 spaceID, const QString& type, const QString& name);
    bool deleteZeroSpaceUsers(const CDBUserEntry& user);
    bool updateUserStatusByGlobalID(const CDBUserEntry& user);
    bool updateUserStatusByUserName(const CDBUserEntry& user);
    bool updateUserEntry(const CDBUserEntry& user, quint32 userID);
    bool getSpacesWithoutDevice(const QString& deviceGlobalID, QList<quint32>& spaceIDs, QList<quint32>& localUserIDs);
    bool getSpacesWithLocalUser(QList<quint32>& spaceIDs, QStringList& spaceNames, QStringList& regServerNames,
                                QStringList& userNames);
    bool updateDeviceStatusByGlobalID(const CDBDeviceEntry& device);
    bool updateDeviceStatusByUserID(const CDBDeviceEntry& device);
    bool migrateUserProfiles();

    // ---- insertion and devices -----------------------------------------------------------------------
    bool insertUserEntry(const CDBUserEntry& user, quint32& newUserID);
    bool insertUserMetaEntry(const CDBUserMetaEntry& entry, quint32& newID);
    bool deleteAllUserMetaEntriesBySpaceID(quint32 spaceID);
    bool globalDeviceIDExists(quint32 spaceID, const QByteArray& globalDeviceID, quint32& deviceID);
    // Updates the space's device of that global ID or inserts it; one
    // transaction of its own unless the caller has one open.
    bool insertOrUpdateDeviceEntry(const CDBDeviceEntry& device, quint32& deviceID);

    // ---- device keys ---------------------------------------------------------------------------------
    bool insertKeyEntry(const QString& deviceName, const QDateTime& creationTime, const QByteArray& data);

    // ---- members and devices -------------------------------------------------------------------------
    bool getUserNameByGlobalDeviceID(quint32 spaceID, const QByteArray& globalDeviceID, QString& userName);
    bool updateUserEntryUserType(quint32 userID, quint32 spaceID, quint32 userType);
    bool getUserInfoBySpaceIDAndUserID(quint32 spaceID, quint32 userID, QString& userName, QString& regServerName,
                                       QString& userGlobalID, QString& spaceGlobalID);
    int getAllActiveDeviceStatusByUserID(const CDBDeviceEntry& device, bool locking);
    // The device (or, with status 5, every device of the member) and, when no active
    // device is left or the member was removed, the member's status.
    bool updateUserDataOnLeave(const CDBUserEntry& user, const CDBDeviceEntry& device, int& activeDevices);
    bool hasActiveAdminsForSpaceLeave(quint32 spaceID, quint32 userType, quint32& adminCount, quint32& localUserType,
                                      quint32& syncStatus);
    bool hasActiveAdmins(quint32 spaceID, quint32 userType, quint32& adminCount, quint32& localUserType,
                         quint32& syncStatus);
    bool deleteAllUserMetaEntriesByUserIDSpaceID(quint32 userID, quint32 spaceID);
    bool deleteInactiveUser(quint32 spaceID, quint32 userID);

    // ---- lookup and meta rows ------------------------------------------------------------------------
    bool userExists(const CDBUserEntry& user, const QString& email, const QString& storeForwardEmail,
                    const QString& secondStoreForwardEmail, quint32& userID, bool locking);
    // An empty value deletes the key's row.
    bool setUserMetaEntry(quint32 userID, quint32 spaceID, const QString& type, const QString& name,
                          const QString& value, quint32& metaID);
    bool getUserMetaEntriesBySpaceID(quint32 userID, quint32 spaceID, QList<CDBUserMetaEntry>& entries);

protected:
    // The status of a member removed from the space (UserStatus, DeviceStatus).
    static constexpr quint32 s_RemovedStatus = 5;

    CDBMemberRowsAPI();

private:
    KL_DBAPI_STATEMENT_MEMBERS(KL_DBAPI_MEMBER_ROW_STATEMENTS, KL_DBAPI_NO_STATEMENTS)
};
