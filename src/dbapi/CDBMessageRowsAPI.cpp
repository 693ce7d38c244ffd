// CDBMessageRowsAPI: notification messages (tbl_notificationmessage),
// invitations (tbl_invitation), history rows (tbl_history, tbl_historymeta)
// and API configurations (tbl_apiconfig).
#include "dbapi/CDBMessageRowsAPI.h"

#include "dbapi/CDBApiConfigEntry.h"
#include "dbapi/CDBNotificationMessageEntry.h"
#include "dbapi/CInvitationEntry.h"

CDBMessageRowsAPI::CDBMessageRowsAPI()
{
    registerStatements(m_Statements.data(), static_cast<int>(m_Statements.size()));
    registerStatements(&m_HistoryMessages, 1);
}

// ---- history messages ----------------------------------------------------------------------------

bool CDBMessageRowsAPI::fsErrorMsgExistsInHistory(quint32 spaceID, quint32 type, const QString& name,
                                                  const QString& value, const QString& secondName,
                                                  const QString& secondValue)
{
    QSqlQuery* query = getPreparedFsErrorMsgExistsInHistoryQuery();
    query->bindValue(QStringLiteral(":hSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":hmSpaceID_1"), spaceID);
    query->bindValue(QStringLiteral(":hType"), type);
    query->bindValue(QStringLiteral(":hmName"), name);
    query->bindValue(QStringLiteral(":hmValue"), value);
    query->bindValue(QStringLiteral(":hmName_1"), secondName);
    query->bindValue(QStringLiteral(":hmValue_1"), secondValue);
    return executeYesNoSelect(*query, CDBConnection::eAtLeastOneRow, "fsErrorMsgExistsInHistory", __FILE__, __LINE__);
}

// ---- invitations, API configurations and history -------------------------------------------------

bool CDBMessageRowsAPI::insertInvitation(quint32 serverMessageID, const QString& regServerName,
                                         const QString& messageText, quint32 type, const QString& spaceName,
                                         const QString& inviter, const QString& globalSpaceID, const QDateTime& time,
                                         quint32& newID)
{
    // The space's earlier invitations give way to the new one, except those of type 2.
    QSqlQuery* remove = getPreparedDeleteInvitationByGlobalSpaceID();
    remove->bindValue(QStringLiteral(":iGlobalID"), globalSpaceID);
    remove->bindValue(QStringLiteral(":iType"), 2u);
    m_Connection.executeQuery(*remove);

    QSqlQuery* query = getPreparedInsertInvitation();
    query->bindValue(QStringLiteral(":iServerMessageID"), serverMessageID);
    query->bindValue(QStringLiteral(":iRegServerName"), regServerName);
    query->bindValue(QStringLiteral(":iMessageText"), messageText);
    query->bindValue(QStringLiteral(":iType"), type);
    query->bindValue(QStringLiteral(":iSpaceName"), spaceName);
    query->bindValue(QStringLiteral(":iInviter"), inviter);
    query->bindValue(QStringLiteral(":iGlobalID"), globalSpaceID);
    query->bindValue(QStringLiteral(":iPutOnHold"), time);
    query->bindValue(QStringLiteral(":iCreated"), time);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.lastInsertID(*query, newID);
}

bool CDBMessageRowsAPI::getAllApiConfigs(QList<CDBApiConfigEntry>& configs)
{
    QSqlQuery* query = getPreparedGetAllApiConfigs();
    if (!m_Connection.executeQuery(*query))
        return false;
    if (!query->first())
        return true;
    configs.clear();
    do {
        CDBApiConfigEntry config;
        config.m_ID = query->value(0).toUInt();
        config.m_ConfigFile = query->value(1).toString();
        configs.append(config);
    } while (query->next());
    return true;
}

bool CDBMessageRowsAPI::insertApiConfigEntry(const CDBApiConfigEntry& config, quint32& newID)
{
    QSqlQuery* query = getPreparedInsertApiConfigEntry();
    query->bindValue(QStringLiteral(":apicConfigFile"), config.m_ConfigFile);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.lastInsertID(*query, newID);
}

bool CDBMessageRowsAPI::historyMetaExists(quint32 spaceID, quint32 historyType, const QString& name,
                                          const QString& value)
{
    QSqlQuery* query = getPreparedHistoryMetaExistsQuery();
    query->bindValue(QStringLiteral(":hSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":hType"), historyType);
    query->bindValue(QStringLiteral(":hmName"), name);
    query->bindValue(QStringLiteral(":hmValue"), value);
    return executeYesNoSelect(*query, CDBConnection::eAtLeastOneRow, "historyMetaExists", __FILE__, __LINE__);
}

// ---- notification messages and invitations -------------------------------------------------------

bool CDBMessageRowsAPI::getNotificationMessageByID(quint32 spaceID, quint32 messageID,
                                                   CDBNotificationMessageEntry& entry)
{
    entry.m_SpaceID = spaceID;
    entry.m_ID = messageID;
    QSqlQuery* query = getPreparedGetNotificationMessageByIDQuery();
    query->bindValue(QStringLiteral(":nmSpaceID"), entry.m_SpaceID);
    query->bindValue(QStringLiteral(":nmID"), entry.m_ID);
    if (!executeYesNoSelect(*query, CDBConnection::eExactlyOneRow, "getNotificationMessageByID", __FILE__, __LINE__))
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

bool CDBMessageRowsAPI::deleteNotificationMessageByID(quint32 spaceID, quint32 messageID)
{
    QSqlQuery* query = getPreparedDeleteNotificationMessageByIDQuery();
    query->bindValue(QStringLiteral(":nmSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":nmID"), messageID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "deleteNotificationMessageByID", __FILE__, __LINE__,
                         203, "No or multiple entries found.");
}

bool CDBMessageRowsAPI::updateNotificationMessageEntryReceivers(quint32 spaceID, quint32 messageID,
                                                                const QString& receivers)
{
    QSqlQuery* query = getPreparedUpdateNotificationMessageEntryReceiversQuery();
    query->bindValue(QStringLiteral(":nmSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":nmID"), messageID);
    // Only a row whose value differs matches: an unchanged value is a failure too.
    query->bindValue(QStringLiteral(":nmReceivers"), receivers);
    query->bindValue(QStringLiteral(":nmReceivers_1"), receivers);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "updateNotificationMessageEntryReceivers", __FILE__,
                         __LINE__, 203, "No or multiple entries found.");
}

bool CDBMessageRowsAPI::updateNotificationMessageEntryStatus(quint32 spaceID, quint32 messageID, quint32 status)
{
    QSqlQuery* query = getPreparedUpdateNotificationMessageEntryStatusQuery();
    query->bindValue(QStringLiteral(":nmSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":nmID"), messageID);
    query->bindValue(QStringLiteral(":nmStatus"), status);
    query->bindValue(QStringLiteral(":nmStatus_1"), status);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "updateNotificationMessageEntryStatus", __FILE__,
                         __LINE__, 203, "No or multiple entries found.");
}

bool CDBMessageRowsAPI::updateInvitationSetPutOnHold(quint32 invitationID, const QDateTime& time)
{
    QSqlQuery* query = getPreparedUpdateInvitationSetPutOnHold();
    query->bindValue(QStringLiteral(":iID"), invitationID);
    query->bindValue(QStringLiteral(":iPutOnHold"), time);
    // A statement that did not run has not put the invitation on hold either.
    if (!m_Connection.executeQuery(*query) || !m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow))
        raiseOperationFailure("updateInvitationSetPutOnHold", __FILE__, __LINE__, 20, 203,
                              "No or multiple entries found.");
    return true;
}

bool CDBMessageRowsAPI::deleteInvitation(quint32 invitationID)
{
    QSqlQuery* query = getPreparedDeleteInvitation();
    query->bindValue(QStringLiteral(":iID"), invitationID);
    if (!m_Connection.executeQuery(*query) || !m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow))
        raiseOperationFailure("deleteInvitation", __FILE__, __LINE__, 20, 203, "No or multiple entries found.");
    return true;
}

// ---- history, notification messages and invitations ----------------------------------------------

bool CDBMessageRowsAPI::deleteNotificationMessagesBySpaceID(quint32 spaceID)
{
    QSqlQuery* query = getPreparedDeleteNotificationMessageBySpaceIDQuery();
    query->bindValue(QStringLiteral(":nmSpaceID"), spaceID);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eAtLeastOneRow);
}

bool CDBMessageRowsAPI::deleteNotificationMessagesByFileID(quint32 spaceID, quint32 fileID)
{
    QSqlQuery* query = getPreparedDeleteNotificationMessageByFileIDQuery();
    query->bindValue(QStringLiteral(":nmSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":nmFileID"), fileID);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eAtLeastOneRow);
}

bool CDBMessageRowsAPI::deleteNotificationMessagesByVersionID(quint32 spaceID, quint32 versionID)
{
    QSqlQuery* query = getPreparedDeleteNotificationMessageByVersionIDQuery();
    query->bindValue(QStringLiteral(":nmSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":nmVersionID"), versionID);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eAtLeastOneRow);
}

bool CDBMessageRowsAPI::deleteApiConfigEntryByID(quint32 configID)
{
    QSqlQuery* query = getPreparedDeleteApiConfigEntryByID();
    query->bindValue(QStringLiteral(":apicID"), configID);
    return m_Connection.executeQuery(*query);
}

bool CDBMessageRowsAPI::insertNotificationMessageEntry(const CDBNotificationMessageEntry& entry, quint32& newID)
{
    QSqlQuery* query = getPreparedInsertNotificationMessageEntryQuery();
    query->bindValue(QStringLiteral(":nmID"), QVariant(QVariant::UInt));
    query->bindValue(QStringLiteral(":nmSpaceID"), entry.m_SpaceID);
    query->bindValue(QStringLiteral(":nmFileID"), entry.m_FileID);
    query->bindValue(QStringLiteral(":nmVersionID"), entry.m_VersionID);
    query->bindValue(QStringLiteral(":nmType"), entry.m_Type);
    query->bindValue(QStringLiteral(":nmStatus"), entry.m_Status);
    query->bindValue(QStringLiteral(":nmCreated"), entry.m_Created);
    query->bindValue(QStringLiteral(":nmSubject"), entry.m_Subject);
    query->bindValue(QStringLiteral(":nmMessageText"), entry.m_MessageText);
    query->bindValue(QStringLiteral(":nmReceivers"), entry.m_Receivers);
    if (!m_Connection.executeQuery(*query))
        return false;
    // An insert without a new ID is no success: the caller would name a row that is not there.
    return m_Connection.lastInsertID(*query, newID);
}

bool CDBMessageRowsAPI::resetHistoryEntriesByVersionID(quint32 spaceID, quint32 fileID, quint32 versionID)
{
    QSqlQuery* query = getPreparedResetHistoryEntriesByVersionIDQuery();
    query->bindValue(QStringLiteral(":hSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":hFileID"), fileID);
    query->bindValue(QStringLiteral(":hVersionID"), versionID);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eAtLeastOneRow);
}

bool CDBMessageRowsAPI::resetHistoryEntriesByFileID(quint32 spaceID, quint32 fileID)
{
    QSqlQuery* query = getPreparedResetHistoryEntriesByFileIDQuery();
    query->bindValue(QStringLiteral(":hSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":hFileID"), fileID);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eAtLeastOneRow);
}

bool CDBMessageRowsAPI::getInvitations(QList<CInvitationEntry*>& invitations, const QList<EInvitationType>& types)
{
    QSqlQuery* query = getPreparedGetInvitation();
    if (!m_Connection.executeQuery(*query))
        return false;
    if (!query->first())
        return false;
    invitations.clear();
    registerInvitationTypeMetaType();
    do {
        const EInvitationType type = static_cast<EInvitationType>(query->value(3).toUInt());
        if (!types.isEmpty() && !types.contains(type))
            continue;
        CInvitationEntry* entry = new CInvitationEntry();
        entry->m_ID = query->value(0);
        entry->m_ServerMessageID = query->value(1);
        entry->m_MessageText = query->value(2);
        entry->m_Type = QVariant::fromValue(type);
        entry->m_SpaceName = query->value(4);
        entry->m_Created = query->value(5);
        entry->m_GlobalID = query->value(6);
        entry->m_Inviter = query->value(7);
        entry->m_RegServerName = query->value(8);
        invitations.append(entry);
    } while (query->next());
    return true;
}
