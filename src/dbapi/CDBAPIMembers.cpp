// CDBAPI: the statements and operations on members (tbl_user, tbl_usermeta),
// devices (tbl_device) and device keys (tbl_key).
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBDeviceEntry.h"
#include "dbapi/CDBScopedQuery.h"
#include "dbapi/CDBStatement.h"
#include "dbapi/CDBUserEntry.h"

namespace
{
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
    return CDBStatement::select(QStringLiteral("tbl_space s"), QStringLiteral("s.ID , s.LocalUser"),
                                QStringLiteral("(s.MarkerID IS NULL OR s.MarkerID = '') AND s.ID NOT IN (%1)").arg(inner),
                                QString(), QString(), QString());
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

// ---- statements ----------------------------------------------------------------------------------

QSqlQuery* CDBAPI::getPreparedKeyExistsQuery()
{
    return preparedQuery(eKeyExistsQuery, []() -> QString {
        return CDBStatement::select("tbl_key", "ID", "DeviceName = :kDeviceName");
    });
}

QSqlQuery* CDBAPI::getPreparedUserExistsInAllSpacesForUpdateQuery()
{
    return preparedQuery(eUserExistsInAllSpacesForUpdateQuery, &userExistsInAllSpacesText);
}

QSqlQuery* CDBAPI::getPreparedUserExistsQuery()
{
    return preparedQuery(eUserExistsQuery, &userExistsText);
}

QSqlQuery* CDBAPI::getPreparedUpdateUserStatusByUserNameExceptActiveEntryQuery()
{
    return preparedQuery(eUpdateUserStatusByUserNameExceptActiveEntryQuery, []() -> QString {
        return CDBStatement::update(QStringLiteral("tbl_user"), QStringLiteral("UserStatus = :uUserStatus"),
                                    QStringLiteral("SpaceID = :uSpaceID AND UserName = :uUserName AND RegServerName = "
                                                   ":uRegServerName AND UserStatus != %1")
                                        .arg(0u));
    });
}

QSqlQuery* CDBAPI::getPreparedDeleteUsersEntryQuery()
{
    return preparedQuery(eDeleteUsersEntryQuery, []() -> QString {
        return CDBStatement::deleteFrom(
            "tbl_user", QStringLiteral("SpaceID = :uSpaceID AND ID = :uID AND UserStatus IN ( %1 , %2 )").arg(1u).arg(2u));
    });
}

QSqlQuery* CDBAPI::getPreparedDeleteUsersInSpaceEntryQuery()
{
    return preparedQuery(eDeleteUsersInSpaceEntryQuery,
                         []() -> QString { return CDBStatement::deleteFrom("tbl_user", "SpaceID = :uSpaceID"); });
}

QSqlQuery* CDBAPI::getPreparedAllActiveDeviceStatusByUserIDForUpdateQuery()
{
    return preparedQuery(eAllActiveDeviceStatusByUserIDForUpdateQuery, []() -> QString {
        return CDBStatement::select(
            QStringLiteral("tbl_device"), QStringLiteral("COUNT(ID)"),
            QStringLiteral("SpaceID = :dSpaceID AND UserID = :dUserID AND DeviceStatus = %1").arg(0u), QString(),
            QString(), QString(), false, true);
    });
}

QSqlQuery* CDBAPI::getPreparedAllActiveDeviceStatusByUserIDQuery()
{
    return preparedQuery(eAllActiveDeviceStatusByUserIDQuery, []() -> QString {
        return CDBStatement::select(
            QStringLiteral("tbl_device"), QStringLiteral("COUNT(ID)"),
            QStringLiteral("SpaceID = :dSpaceID AND UserID = :dUserID AND DeviceStatus = %1").arg(0u), QString(),
            QString(), QString());
    });
}

QSqlQuery* CDBAPI::getPreparedGetActiveUserInSpaceQuery()
{
    return preparedQuery(eGetActiveUserInSpaceQuery, []() -> QString {
        return CDBStatement::select(QStringLiteral("tbl_user u"),
                                    QStringLiteral("CONCAT(u.UserName, '::', u.RegServerName)"),
                                    QStringLiteral("u.SpaceID = :uSpaceID AND u.UserStatus = %1").arg(0u), QString(),
                                    QString(), QString());
    });
}

QSqlQuery* CDBAPI::getPreparedGetDevicesByUserIDQuery()
{
    return preparedQuery(eGetDevicesByUserIDQuery, []() -> QString {
        return CDBStatement::select(
            "tbl_device", "ID , SpaceID , UserID , RegServerDeviceID , GlobalID , DeviceName , LastOnline , DeviceStatus",
            nullptr, nullptr, nullptr, "UserID");
    });
}

QSqlQuery* CDBAPI::getPreparedGetSpacesWithoutDeviceQuery()
{
    return preparedQuery(eGetSpacesWithoutDeviceQuery, &spacesWithoutDeviceText);
}

QSqlQuery* CDBAPI::getPreparedDeleteUserMetaEntryQuery()
{
    return preparedQuery(eDeleteUserMetaEntryQuery, []() -> QString {
        return CDBStatement::deleteFrom(
            "tbl_usermeta", "UserID = :umUserID AND SpaceID = :umSpaceID AND Type = :umType AND Name = :umName");
    });
}

QSqlQuery* CDBAPI::getPreparedDeleteZeroSpaceUsersEntryQuery()
{
    return preparedQuery(eDeleteZeroSpaceUsersEntryQuery, []() -> QString {
        return CDBStatement::deleteFrom("tbl_user",
                                        "SpaceID = 0 AND UserName = :uUserName AND RegServerName = :uRegServerName");
    });
}

QSqlQuery* CDBAPI::getPreparedUpdateUserStatusByGlobalIDEntryQuery()
{
    return preparedQuery(eUpdateUserStatusByGlobalIDEntryQuery, []() -> QString {
        return CDBStatement::update("tbl_user", "UserStatus = :uUserStatus",
                                    "SpaceID = :uSpaceID AND GlobalID = :uGlobalID");
    });
}

QSqlQuery* CDBAPI::getPreparedUpdateUserStatusByUserNameEntryQuery()
{
    return preparedQuery(eUpdateUserStatusByUserNameEntryQuery, []() -> QString {
        return CDBStatement::update("tbl_user", "UserStatus = :uUserStatus",
                                    "SpaceID = :uSpaceID AND UserName = :uUserName AND RegServerName = :uRegServerName");
    });
}

QSqlQuery* CDBAPI::getPreparedUpdateUserEntryQuery()
{
    return preparedQuery(eUpdateUserEntryQuery, []() -> QString {
        return CDBStatement::update("tbl_user",
                                    "UserName = :uUserName, RegServerName = :uRegServerName , RegServerUserID = "
                                    ":uRegServerUserID , GlobalID = :uGlobalID , UserType = :uUserType",
                                    "SpaceID = :uSpaceID AND ID = :uID");
    });
}

QSqlQuery* CDBAPI::getPreparedGetSpacesWithLocalUserQuery()
{
    return preparedQuery(eGetSpacesWithLocalUserQuery, []() -> QString {
        return CDBStatement::select("tbl_space s , tbl_user u", "s.ID , s.SpaceName , u.RegServerName , u.UserName",
                                    "s.LocalUser = u.ID");
    });
}

QSqlQuery* CDBAPI::getPreparedUpdateDeviceStatusByGlobalIDEntryQuery()
{
    return preparedQuery(eUpdateDeviceStatusByGlobalIDEntryQuery, []() -> QString {
        return CDBStatement::update("tbl_device", "DeviceStatus = :dDeviceStatus",
                                    "SpaceID = :dSpaceID AND GlobalID = :dGlobalID");
    });
}

QSqlQuery* CDBAPI::getPreparedUpdateDeviceStatusByUserIDEntryQuery()
{
    return preparedQuery(eUpdateDeviceStatusByUserIDEntryQuery, []() -> QString {
        return CDBStatement::update("tbl_device", "DeviceStatus = :dDeviceStatus",
                                    "SpaceID = :dSpaceID AND UserID = :dUserID");
    });
}

// ---- operations ----------------------------------------------------------------------------------

bool CDBAPI::keyExists(const QString& deviceName)
{
    QSqlQuery* query = getPreparedKeyExistsQuery();
    query->bindValue(QStringLiteral(":kDeviceName"), deviceName);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (!checkSingleRowByCount(*query, "keyExists", __LINE__))
        return false;
    return query->first();
}

bool CDBAPI::userExistsInAllSpaces(const CDBUserEntry& user, const QString& email)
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
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.rowCount(*query) > 0;
}

bool CDBAPI::updateUserStatusByUserNameExceptActive(const CDBUserEntry& user)
{
    QSqlQuery* query = getPreparedUpdateUserStatusByUserNameExceptActiveEntryQuery();
    query->bindValue(QStringLiteral(":uSpaceID"), user.m_SpaceID);
    query->bindValue(QStringLiteral(":uUserName"), user.m_UserName);
    query->bindValue(QStringLiteral(":uRegServerName"), user.m_RegServerName);
    query->bindValue(QStringLiteral(":uUserStatus"), user.m_UserStatus);
    return m_Connection.executeQuery(*query);
}

bool CDBAPI::deleteUserMetaEntry(quint32 userID, quint32 spaceID, const QString& type, const QString& name)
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

bool CDBAPI::deleteZeroSpaceUsers(const CDBUserEntry& user)
{
    QSqlQuery* query = getPreparedDeleteZeroSpaceUsersEntryQuery();
    query->bindValue(QStringLiteral(":uUserName"), user.m_UserName);
    query->bindValue(QStringLiteral(":uRegServerName"), user.m_RegServerName);
    return m_Connection.executeQuery(*query);
}

bool CDBAPI::updateUserStatusByGlobalID(const CDBUserEntry& user)
{
    QSqlQuery* query = getPreparedUpdateUserStatusByGlobalIDEntryQuery();
    query->bindValue(QStringLiteral(":uSpaceID"), user.m_SpaceID);
    query->bindValue(QStringLiteral(":uGlobalID"), user.m_GlobalID);
    query->bindValue(QStringLiteral(":uUserStatus"), user.m_UserStatus);
    return m_Connection.executeQuery(*query);
}

bool CDBAPI::updateUserStatusByUserName(const CDBUserEntry& user)
{
    QSqlQuery* query = getPreparedUpdateUserStatusByUserNameEntryQuery();
    query->bindValue(QStringLiteral(":uSpaceID"), user.m_SpaceID);
    query->bindValue(QStringLiteral(":uUserName"), user.m_UserName);
    query->bindValue(QStringLiteral(":uRegServerName"), user.m_RegServerName);
    query->bindValue(QStringLiteral(":uUserStatus"), user.m_UserStatus);
    return m_Connection.executeQuery(*query);
}

bool CDBAPI::updateUserEntry(const CDBUserEntry& user, quint32 userID)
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

bool CDBAPI::getSpacesWithoutDevice(const QString& deviceGlobalID, QList<quint32>& spaceIDs,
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

bool CDBAPI::getSpacesWithLocalUser(QList<quint32>& spaceIDs, QStringList& spaceNames, QStringList& regServerNames,
                                    QStringList& userNames)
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

bool CDBAPI::updateDeviceStatusByGlobalID(const CDBDeviceEntry& device)
{
    QSqlQuery* query = getPreparedUpdateDeviceStatusByGlobalIDEntryQuery();
    query->bindValue(QStringLiteral(":dSpaceID"), device.m_SpaceID);
    query->bindValue(QStringLiteral(":dGlobalID"), device.m_GlobalID);
    query->bindValue(QStringLiteral(":dDeviceStatus"), device.m_DeviceStatus);
    return m_Connection.executeQuery(*query);
}

bool CDBAPI::updateDeviceStatusByUserID(const CDBDeviceEntry& device)
{
    QSqlQuery* query = getPreparedUpdateDeviceStatusByUserIDEntryQuery();
    query->bindValue(QStringLiteral(":dSpaceID"), device.m_SpaceID);
    query->bindValue(QStringLiteral(":dUserID"), device.m_UserID);
    query->bindValue(QStringLiteral(":dDeviceStatus"), device.m_DeviceStatus);
    return m_Connection.executeQuery(*query);
}

bool CDBAPI::migrateUserProfiles()
{
    const QString texts[] = {profileMigrationText("Firstname", "FirstName"),
                             profileMigrationText("Lastname", "LastName"), profileMigrationText("Email", "Email")};
    const bool ownTransaction = !m_Connection.isInTransaction();
    if (ownTransaction)
        m_Connection.beginTransaction();
    try {
        bool result = true;
        for (const QString& text : texts) {
            CDBScopedQuery scoped(m_Connection);
            QSqlQuery& query = scoped.query();
            if (!query.prepare(text) || !m_Connection.executeQuery(query)) {
                result = false;
                break;
            }
        }
        if (ownTransaction) {
            // A half-done copy is no copy: only a complete one is committed.
            if (result)
                m_Connection.commitTransaction();
            else
                m_Connection.rollbackTransaction();
        }
        return result;
    } catch (...) {
        if (ownTransaction && m_Connection.isInTransaction())
            m_Connection.rollbackTransaction();
        throw;
    }
}
