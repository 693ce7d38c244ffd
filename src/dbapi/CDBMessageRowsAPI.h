#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QSqlQuery>

#include "dbapi/CDBAPIFrame.h"
#include "dbapi/EInvitationType.h"

class CDBApiConfigEntry;
class CDBNotificationMessageEntry;
class CInvitationEntry;

// The statements of CDBMessageRowsAPI, one entry each: X(name) gives the accessor
// getPrepared<name>, its member and its entry in the statement listing.
#define KL_DBAPI_MESSAGE_ROW_STATEMENTS(X)                                                                             \
    X(FsErrorMsgExistsInHistoryQuery)                                                                                  \
    X(SelectHistoryNewEntrys)                                                                                          \
    X(InsertInvitation)                                                                                                \
    X(DeleteInvitationByGlobalSpaceID)                                                                                 \
    X(DeleteInvitation)                                                                                                \
    X(GetAllApiConfigs)                                                                                                \
    X(GetApiConfigByID)                                                                                                \
    X(InsertApiConfigEntry)                                                                                            \
    X(HistoryMetaExistsQuery)                                                                                          \
    X(DeleteHistory)                                                                                                   \
    X(DeleteHistoryMeta)                                                                                               \
    X(DeleteHistoryBySpaceIDEntryQuery)                                                                                \
    X(DeleteHistoryMetaBySpaceIDEntryQuery)                                                                            \
    X(GetNotificationMessageByIDQuery)                                                                                 \
    X(UpdateFlagsHistory)                                                                                              \
    X(SelectHistoryMeta)                                                                                               \
    X(ResetHistoryEntriesByVersionIDQuery)                                                                             \
    X(ResetHistoryEntriesByFileIDQuery)                                                                                \
    X(DeleteNotificationMessageBySpaceIDQuery)                                                                         \
    X(DeleteNotificationMessageByFileIDQuery)                                                                          \
    X(DeleteNotificationMessageByVersionIDQuery)                                                                       \
    X(DeleteNotificationMessageByIDQuery)                                                                              \
    X(GetNotificationMessagesByTypeAndStatusQuery)                                                                     \
    X(InsertNotificationMessageEntryQuery)                                                                             \
    X(UpdateNotificationMessageEntryReceiversQuery)                                                                    \
    X(UpdateNotificationMessageEntryStatusQuery)                                                                       \
    X(DeleteApiConfigEntryByID)                                                                                        \
    X(UpdateInvitationSetPutOnHold)                                                                                    \
    X(GetInvitation)

// Its statements on value lists (CDBPreparedStatement).
#define KL_DBAPI_MESSAGE_ROW_LIST_STATEMENTS(X)                                                                        \
    X(SetHistoryFlagsByIDsQuery)                                                                                       \
    X(DeleteHistoryInQuery)                                                                                            \
    X(DeleteHistoryNotInQuery)                                                                                         \
    X(DeleteHistoryInByTypeQuery)                                                                                      \
    X(DeleteHistoryNotInByTypeQuery)                                                                                   \
    X(DeleteHistoryMetaInQuery)                                                                                        \
    X(DeleteHistoryMetaNotInQuery)                                                                                     \
    X(DeleteOrphanedHistoryMetaQuery)

// The message rows: notification messages (tbl_notificationmessage), received
// invitations (tbl_invitation), the history (tbl_history, tbl_historymeta) and
// the configurations of the local API (tbl_apiconfig).
class CDBMessageRowsAPI : public virtual CDBAPIFrame
{
public:
    KL_DBAPI_DECLARE_STATEMENTS(KL_DBAPI_MESSAGE_ROW_STATEMENTS)
    KL_DBAPI_DECLARE_LIST_STATEMENTS(KL_DBAPI_MESSAGE_ROW_LIST_STATEMENTS)

    bool deleteNotificationMessagesBySpaceID(quint32 spaceID);
    bool deleteNotificationMessagesByFileID(quint32 spaceID, quint32 fileID);
    bool deleteNotificationMessagesByVersionID(quint32 spaceID, quint32 versionID);
    bool deleteApiConfigEntryByID(quint32 configID);
    // False, without a new ID, when the row was not inserted.
    bool insertNotificationMessageEntry(const CDBNotificationMessageEntry& entry, quint32& newID);
    bool resetHistoryEntriesByVersionID(quint32 spaceID, quint32 fileID, quint32 versionID);
    bool resetHistoryEntriesByFileID(quint32 spaceID, quint32 fileID);
    // The caller owns the records appended to the list.
    bool getInvitations(QList<CInvitationEntry*>& invitations, const QList<EInvitationType>& types);

    // ---- invitations, API configurations and history -------------------------------------------------
    // Replaces the space's earlier invitations (all but those of type 2).
    bool insertInvitation(quint32 serverMessageID, const QString& regServerName, const QString& messageText,
                          quint32 type, const QString& spaceName, const QString& inviter, const QString& globalSpaceID,
                          const QDateTime& time, quint32& newID);
    bool getAllApiConfigs(QList<CDBApiConfigEntry>& configs);
    bool insertApiConfigEntry(const CDBApiConfigEntry& config, quint32& newID);
    bool historyMetaExists(quint32 spaceID, quint32 historyType, const QString& name, const QString& value);

    // ---- notification messages and invitations -------------------------------------------------------
    bool getNotificationMessageByID(quint32 spaceID, quint32 messageID, CDBNotificationMessageEntry& entry);
    bool deleteNotificationMessageByID(quint32 spaceID, quint32 messageID);
    bool updateNotificationMessageEntryReceivers(quint32 spaceID, quint32 messageID, const QString& receivers);
    bool updateNotificationMessageEntryStatus(quint32 spaceID, quint32 messageID, quint32 status);
    bool updateInvitationSetPutOnHold(quint32 invitationID, const QDateTime& time);
    bool deleteInvitation(quint32 invitationID);

    // ---- history messages ----------------------------------------------------------------------------
    bool fsErrorMsgExistsInHistory(quint32 spaceID, quint32 type, const QString& name, const QString& value,
                                   const QString& secondName, const QString& secondValue);
    // The limit becomes part of the text at the first call; later calls get that statement.
    QSqlQuery* getPreparedHistoryMessages(quint32 limit);

protected:
    CDBMessageRowsAPI();

private:
    // The statement of getPreparedHistoryMessages, whose text depends on its argument.
    QSqlQuery m_HistoryMessages;
    KL_DBAPI_STATEMENT_MEMBERS(KL_DBAPI_MESSAGE_ROW_STATEMENTS, KL_DBAPI_MESSAGE_ROW_LIST_STATEMENTS)
};
