// CDBAPI: the row operations on notification messages (tbl_notificationmessage)
// and on received invitations (tbl_invitation).
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBNotificationMessageEntry.h"
#include "dbapi/CDBStatement.h"

QSqlQuery* CDBAPI::getPreparedGetNotificationMessageByIDQuery()
{
    return preparedQuery(eGetNotificationMessageByIDQuery, []() -> QString {
        return CDBStatement::select("tbl_notificationmessage",
                                    "ID,SpaceID,FileID,VersionID,Type,Status,Created,Subject,MessageText,Receivers",
                                    "SpaceID = :nmSpaceID AND ID = :nmID");
    });
}

bool CDBAPI::getNotificationMessageByID(quint32 spaceID, quint32 messageID, CDBNotificationMessageEntry& entry)
{
    entry.m_SpaceID = spaceID;
    entry.m_ID = messageID;
    QSqlQuery* query = getPreparedGetNotificationMessageByIDQuery();
    query->bindValue(QStringLiteral(":nmSpaceID"), entry.m_SpaceID);
    query->bindValue(QStringLiteral(":nmID"), entry.m_ID);
    if (!executeSelect(*query, CDBConnection::eExactlyOneRow))
        return false;
    entry.m_ID = query->value(0);
    entry.m_SpaceID = query->value(1);
    entry.m_FileID = query->value(2);
    entry.m_VersionID = query->value(3);
    entry.m_Type = query->value(4);
    entry.m_Status = query->value(5);
    entry.m_Created = query->value(6);
    entry.m_Subject = query->value(7);
    entry.m_MessageText = query->value(8);
    entry.m_Receivers = query->value(9);
    return true;
}

bool CDBAPI::deleteNotificationMessageByID(quint32 spaceID, quint32 messageID)
{
    QSqlQuery* query = getPreparedDeleteNotificationMessageByIDQuery();
    query->bindValue(QStringLiteral(":nmSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":nmID"), messageID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "deleteNotificationMessageByID",
                         __FILE__, __LINE__, 203, "No or multiple entries found.");
}

bool CDBAPI::updateNotificationMessageEntryReceivers(quint32 spaceID, quint32 messageID, const QString& receivers)
{
    QSqlQuery* query = getPreparedUpdateNotificationMessageEntryReceiversQuery();
    query->bindValue(QStringLiteral(":nmSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":nmID"), messageID);
    // Only a row whose value differs matches: an unchanged value is a failure too.
    query->bindValue(QStringLiteral(":nmReceivers"), receivers);
    query->bindValue(QStringLiteral(":nmReceivers_1"), receivers);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "updateNotificationMessageEntryReceivers",
                         __FILE__, __LINE__, 203, "No or multiple entries found.");
}

bool CDBAPI::updateNotificationMessageEntryStatus(quint32 spaceID, quint32 messageID, quint32 status)
{
    QSqlQuery* query = getPreparedUpdateNotificationMessageEntryStatusQuery();
    query->bindValue(QStringLiteral(":nmSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":nmID"), messageID);
    query->bindValue(QStringLiteral(":nmStatus"), status);
    query->bindValue(QStringLiteral(":nmStatus_1"), status);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "updateNotificationMessageEntryStatus",
                         __FILE__, __LINE__, 203, "No or multiple entries found.");
}

bool CDBAPI::updateInvitationSetPutOnHold(quint32 invitationID, const QDateTime& time)
{
    QSqlQuery* query = getPreparedUpdateInvitationSetPutOnHold();
    query->bindValue(QStringLiteral(":iID"), invitationID);
    query->bindValue(QStringLiteral(":iPutOnHold"), time);
    // A statement that did not run has not put the invitation on hold either.
    if (!m_Connection.executeQuery(*query) ||
        !m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow))
        raiseOperationFailure("updateInvitationSetPutOnHold", __FILE__, __LINE__, 20, 203,
                              "No or multiple entries found.");
    return true;
}

bool CDBAPI::deleteInvitation(quint32 invitationID)
{
    QSqlQuery* query = getPreparedDeleteInvitation();
    query->bindValue(QStringLiteral(":iID"), invitationID);
    if (!m_Connection.executeQuery(*query) ||
        !m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow))
        raiseOperationFailure("deleteInvitation", __FILE__, __LINE__, 20, 203, "No or multiple entries found.");
    return true;
}
