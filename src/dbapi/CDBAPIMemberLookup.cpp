// CDBAPI: finding a member of a space by any of his identities, storing a
// member with his profile and store-and-forward addresses, and his meta rows.
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBStatement.h"
#include "dbapi/CDBUserEntry.h"
#include "dbapi/CDBUserMetaEntry.h"
#include "dbapi/runInTransaction.h"
#include "dbapi/latin1Text.h"

namespace
{
const quint32 s_InvitedByEmail = 1;
const quint32 s_InvitedByRegServer = 2;

const char* const s_ProfileType = "KL_USERPROFILE";
const char* const s_ProfileName = "Email";
const char* const s_StoreForwardType = "KL_STOREFORWARD";
const char* const s_StoreForwardName = "SFEmail";

// A member by global ID, profile e-mail, either store-and-forward address, or
// user and registration-server name; one row per member found. The locking
// form locks in every branch: a lock on the derived table alone takes none
// on the member rows.
QString memberLookupText(bool forUpdate)
{
    const QString byGlobalID = CDBStatement::select(
        "tbl_user u", "u.ID",
        "u.SpaceID = :uSpaceID_1 AND u.GlobalID = :uGlobalID AND u.GlobalID != '' AND u.GlobalID IS NOT NULL ",
        nullptr, nullptr, nullptr, false, forUpdate);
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

} // namespace

// ---- statements ----------------------------------------------------------------------------------

QSqlQuery* CDBAPI::getPreparedUserExistsForUpdateQuery()
{
    return preparedQuery(eUserExistsForUpdateQuery, []() -> QString {
        return QStringLiteral("SELECT a.ID FROM (") + memberLookupText(true) + QStringLiteral(") AS a FOR UPDATE");
    });
}

QSqlQuery* CDBAPI::getPreparedGetUserMetaEntriesBySpaceIDQuery()
{
    return preparedQuery(eGetUserMetaEntriesBySpaceIDQuery, []() -> QString {
        return CDBStatement::select("tbl_usermeta", "ID , UserID , SpaceID , Type , Name , Value",
                                    "UserID = :umUserID AND SpaceID = :umSpaceID");
    });
}

// ---- lookup --------------------------------------------------------------------------------------

bool CDBAPI::userExists(const CDBUserEntry& user, const QString& email, const QString& storeForwardEmail,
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
    if (!m_Connection.executeQuery(*query))
        return false;
    if (!checkSingleRowByCount(*query, "userExists", __LINE__))
        return false;
    userID = query->value(0).toUInt();
    return true;
}

// ---- meta rows -----------------------------------------------------------------------------------

bool CDBAPI::setUserMetaEntry(quint32 userID, quint32 spaceID, const QString& type, const QString& name,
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

bool CDBAPI::getUserMetaEntriesBySpaceID(quint32 userID, quint32 spaceID, QList<CDBUserMetaEntry>& entries)
{
    QSqlQuery* query = getPreparedGetUserMetaEntriesBySpaceIDQuery();
    query->bindValue(QStringLiteral(":umUserID"), userID);
    query->bindValue(QStringLiteral(":umSpaceID"), spaceID);
    if (!executeSelect(*query, CDBConnection::eAtLeastOneRow))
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

// ---- storing members -----------------------------------------------------------------------------

bool CDBAPI::storeUserData(const CDBUserEntry& user, const QString& email, const QString& storeForwardToClear,
                           const QString& storeForwardToStore, bool ownerIsSet, quint32& userID)
{
    // Every step needs the one before: meta rows written after a member row
    // that was not written would belong to whatever member the ID names.
    return runInTransaction(m_Connection, [&]() {
        const quint32 spaceID = user.m_SpaceID.toUInt();
        quint32 metaID = 0;
        if (userExists(user, email, storeForwardToClear, storeForwardToStore, userID, true)) {
            if (!updateUserEntry(user, userID))
                return false;
            if (!storeForwardToClear.isEmpty() &&
                !setUserMetaEntry(userID, spaceID, QLatin1String(s_StoreForwardType),
                                  QLatin1String(s_StoreForwardName), QString(), metaID))
                return false;
            if (!email.isEmpty() && !setUserMetaEntry(userID, spaceID, QLatin1String(s_ProfileType),
                                                      QLatin1String(s_ProfileName), email, metaID))
                return false;
            return user.m_GlobalID.toByteArray().isEmpty() ? updateUserStatusByUserName(user)
                                                           : updateUserStatusByGlobalID(user);
        }
        if (!deleteZeroSpaceUsers(user) || !insertUserEntry(user, userID))
            return false;
        if (!email.isEmpty() && !setUserMetaEntry(userID, spaceID, QLatin1String(s_ProfileType),
                                                  QLatin1String(s_ProfileName), email, metaID))
            return false;
        if (!storeForwardToStore.isEmpty() &&
            !setUserMetaEntry(userID, spaceID, QLatin1String(s_StoreForwardType), QLatin1String(s_StoreForwardName),
                              storeForwardToStore, metaID))
            return false;
        if (!ownerIsSet && !ownerExists(spaceID))
            return updateOwnerInTblSpace(spaceID, latin1Text(user.m_GlobalID.toByteArray()));
        return true;
    });
}

bool CDBAPI::inviteUserByRegServer(quint32 spaceID, const QString& userName, const QString& regServerName,
                                   quint32 userType, quint32& userID)
{
    CDBUserEntry user;
    user.m_SpaceID = spaceID;
    user.m_UserName = userName;
    user.m_RegServerName = regServerName;
    user.m_UserType = userType;
    user.m_UserStatus = s_InvitedByRegServer;
    return storeUserData(user, QString(), QString(), QString(), true, userID);
}

bool CDBAPI::inviteUserByEmail(quint32 spaceID, const QString& email, const QString& regServerName, quint32 userType,
                               quint32& userID)
{
    CDBUserEntry user;
    user.m_SpaceID = spaceID;
    user.m_UserName = QString(QLatin1String(""));
    user.m_RegServerName = regServerName;
    user.m_UserType = userType;
    user.m_UserStatus = s_InvitedByEmail;
    return storeUserData(user, QString(), QString(), email, true, userID);
}
