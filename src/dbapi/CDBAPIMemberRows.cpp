// CDBAPI: the statements and operations on member rows (tbl_user), member meta
// rows (tbl_usermeta) and device rows (tbl_device) that store members and
// their devices.
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBDeviceEntry.h"
#include "dbapi/CDBStatement.h"
#include "dbapi/CDBUserEntry.h"
#include "dbapi/CDBUserMetaEntry.h"

#define KL_STATEMENT(name, text)                                                                                   \
    QSqlQuery* CDBAPI::getPrepared##name()                                                                          \
    {                                                                                                               \
        return preparedQuery(e##name, []() -> QString { return text; });                                          \
    }

namespace
{
const char* const s_UserMetaColumns = "ID , UserID , SpaceID , Type , Name , Value";
} // namespace

// ---- member rows ---------------------------------------------------------------------------------

KL_STATEMENT(InsertUserEntryQuery,
             CDBStatement::insertInto("tbl_user",
                                      "ID , SpaceID , UserName , RegServerName , RegServerUserID , GlobalID , UserType , "
                                      "UserStatus",
                                      ":uID , :uSpaceID , :uUserName , :uRegServerName , :uRegServerUserID , :uGlobalID , "
                                      ":uUserType , :uUserStatus"))
KL_STATEMENT(UpdateUserTypeUserEntryQuery,
             CDBStatement::update("tbl_user", "UserType = :uUserType", "SpaceID = :uSpaceID AND ID = :uID"))
// The member row stays, cut from its space.
KL_STATEMENT(SetUserToSpaceIDZeroQuery,
             CDBStatement::update("tbl_user", "SpaceID = 0, RegServerUserID = 0, GlobalID = '', UserType = 0, UserStatus = 0",
                                  "SpaceID = :uSpaceID AND ID = :uID"))
KL_STATEMENT(GetUserByIDEntry,
             CDBStatement::select("tbl_user u LEFT JOIN (tbl_usermeta um) ON (um.UserID = u.ID AND um.Type = "
                                  "'KL_USERPROFILE' AND um.Name = 'Email')",
                                  "u.ID,u.SpaceID,u.UserName,u.RegServerName,u.GlobalID,u.UserType,um.Value",
                                  "u.ID = :uID AND u.SpaceID = :uSpaceID"))
KL_STATEMENT(GlobalUserIDByLocalIDQuery, CDBStatement::select("tbl_user", "GlobalID", "ID = :uID"))
KL_STATEMENT(GetUserNameByGlobalDeviceIDQuery,
             CDBStatement::select("tbl_user u , tbl_device d", "u.UserName",
                                  "d.SpaceID = :dSpaceID AND d.GlobalID = :dGlobalID AND u.SpaceID = d.SpaceID AND "
                                  "d.UserID = u.ID"))

// ---- member meta rows ----------------------------------------------------------------------------

KL_STATEMENT(InsertUserMetaEntryQuery, CDBStatement::insertInto("tbl_usermeta", s_UserMetaColumns,
                                                                ":umID , :umUserID , :umSpaceID , :umType , :umName , "
                                                                ":umValue"))
KL_STATEMENT(UpdateUserMetaEntryQuery,
             CDBStatement::update("tbl_usermeta", "Value = :umValue",
                                  "UserID = :umUserID AND SpaceID = :umSpaceID AND Type = :umType AND Name = :umName"))
KL_STATEMENT(GetUserMetaEntriesQuery,
             CDBStatement::select("tbl_usermeta", s_UserMetaColumns, "UserID = :umUserID AND SpaceID = :umSpaceID"))
KL_STATEMENT(GetUserMetaEntriesByUserIDQuery,
             CDBStatement::select("tbl_usermeta", s_UserMetaColumns, nullptr, nullptr, nullptr, "UserID"))
KL_STATEMENT(DeleteAllUserMetaEntriesBySpaceIDQuery, CDBStatement::deleteFrom("tbl_usermeta", "SpaceID = :umSpaceID"))

// ---- device rows ---------------------------------------------------------------------------------

// A new device was never seen online and has no status yet, whatever the record says.
KL_STATEMENT(InsertDeviceEntryQuery,
             CDBStatement::insertInto("tbl_device",
                                      "SpaceID , UserID , RegServerDeviceID , GlobalID , DeviceName , LastOnline , "
                                      "DeviceStatus",
                                      ":dSpaceID , :dUserID , :dRegServerDeviceID , :dGlobalID , :dDeviceName , 0, 0"))
KL_STATEMENT(UpdateDeviceEntryQuery,
             CDBStatement::update("tbl_device",
                                  "UserID = :dUserID , RegServerDeviceID = :dRegServerDeviceID , DeviceName = "
                                  ":dDeviceName , DeviceStatus = :dDeviceStatus , LastOnline = :dLastOnline",
                                  "SpaceID = :dSpaceID AND GlobalID = :dGlobalID"))
KL_STATEMENT(GlobalDeviceIDExistsQuery,
             CDBStatement::select("tbl_device", "ID", "SpaceID = :dSpaceID AND GlobalID = :dGlobalID"))
KL_STATEMENT(GetDevicesBySpaceAndUserIDQuery,
             CDBStatement::select("tbl_device",
                                  "ID , SpaceID , UserID , RegServerDeviceID , GlobalID , DeviceName , LastOnline , "
                                  "DeviceStatus",
                                  "SpaceID = :dSpaceID AND UserID = :dUserID"))
KL_STATEMENT(DeleteDeviceBySpaceIDEntryQuery, CDBStatement::deleteFrom("tbl_device", "SpaceID = :dSpaceID"))

#undef KL_STATEMENT

// ---- operations ----------------------------------------------------------------------------------

bool CDBAPI::insertUserEntry(const CDBUserEntry& user, quint32& newUserID)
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

bool CDBAPI::insertUserMetaEntry(const CDBUserMetaEntry& entry, quint32& newID)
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

bool CDBAPI::deleteAllUserMetaEntriesBySpaceID(quint32 spaceID)
{
    QSqlQuery* query = getPreparedDeleteAllUserMetaEntriesBySpaceIDQuery();
    query->bindValue(QStringLiteral(":umSpaceID"), spaceID);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eAtLeastOneRow);
}

bool CDBAPI::globalDeviceIDExists(quint32 spaceID, const QByteArray& globalDeviceID, quint32& deviceID)
{
    QSqlQuery* query = getPreparedGlobalDeviceIDExistsQuery();
    query->bindValue(QStringLiteral(":dSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":dGlobalID"), globalDeviceID);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (!checkSingleRowByCount(*query, "globalDeviceIDExists", __LINE__))
        return false;
    deviceID = query->value(0).toUInt();
    return true;
}

bool CDBAPI::insertOrUpdateDeviceEntry(const CDBDeviceEntry& device, quint32& deviceID)
{
    const bool ownTransaction = !m_Connection.isInTransaction();
    if (ownTransaction)
        m_Connection.beginTransaction();
    try {
        bool result = false;
        if (globalDeviceIDExists(device.m_SpaceID.toUInt(), device.m_GlobalID.toByteArray(), deviceID)) {
            QSqlQuery* query = getPreparedUpdateDeviceEntryQuery();
            query->bindValue(QStringLiteral(":dSpaceID"), device.m_SpaceID);
            query->bindValue(QStringLiteral(":dGlobalID"), device.m_GlobalID);
            query->bindValue(QStringLiteral(":dDeviceName"), device.m_DeviceName);
            query->bindValue(QStringLiteral(":dUserID"), device.m_UserID);
            query->bindValue(QStringLiteral(":dRegServerDeviceID"), device.m_RegServerDeviceID);
            query->bindValue(QStringLiteral(":dDeviceStatus"), device.m_DeviceStatus);
            query->bindValue(QStringLiteral(":dLastOnline"), device.m_LastOnline);
            result = m_Connection.executeQuery(*query);
        } else {
            QSqlQuery* query = getPreparedInsertDeviceEntryQuery();
            query->bindValue(QStringLiteral(":dSpaceID"), device.m_SpaceID);
            query->bindValue(QStringLiteral(":dDeviceName"), device.m_DeviceName);
            query->bindValue(QStringLiteral(":dGlobalID"), device.m_GlobalID);
            query->bindValue(QStringLiteral(":dUserID"), device.m_UserID);
            query->bindValue(QStringLiteral(":dRegServerDeviceID"), device.m_RegServerDeviceID);
            result = m_Connection.executeQuery(*query) && m_Connection.lastInsertID(*query, deviceID);
        }
        if (ownTransaction)
            m_Connection.commitTransaction();
        return result;
    } catch (...) {
        if (ownTransaction && m_Connection.isInTransaction())
            m_Connection.rollbackTransaction();
        throw;
    }
}
