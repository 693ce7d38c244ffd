// CDBAPI: the statements and operations on the event queues, the history,
// notification messages, space rows and meta rows, API configurations and
// invitations.
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBEventInEntry.h"
#include "dbapi/CDBNotificationMessageEntry.h"
#include "dbapi/CDBSpaceMetaEntry.h"
#include "dbapi/CDBStatement.h"
#include "dbapi/CInvitationEntry.h"
#include "dbapi/appendEventRows.h"

#define KL_DELETE_STATEMENT(name, table, condition)                                                                \
    QSqlQuery* CDBAPI::getPrepared##name()                                                                          \
    {                                                                                                               \
        return preparedQuery(e##name, []() -> QString { return CDBStatement::deleteFrom(table, condition); });    \
    }

#define KL_LIST_STATEMENT(name, text)                                                                              \
    CDBPreparedStatement* CDBAPI::getPrepared##name()                                                               \
    {                                                                                                               \
        return preparedList(e##name, []() -> QString { return text; });                                           \
    }

// ---- event queues --------------------------------------------------------------------------------

KL_DELETE_STATEMENT(DeleteEventOut, "tbl_eventout", "SpaceID = :eoutSpaceID AND ID = :eoutID")
KL_DELETE_STATEMENT(DeleteEventIn, "tbl_eventin", "SpaceID = :einSpaceID AND ID = :einID")
KL_DELETE_STATEMENT(DeleteEventsInByStateQuery, "tbl_eventin", "SpaceID = :einSpaceID AND EventStatus = :einEventStatus")
KL_DELETE_STATEMENT(DeleteTransferIn, "tbl_transferin", "SpaceID = :tinSpaceID AND ID = :tinID")
KL_LIST_STATEMENT(DeleteEventsOutQuery, CDBStatement::deleteFrom("tbl_eventout", "ID IN ( :eoutID )"))

QSqlQuery* CDBAPI::getPreparedUpdateEventStatusIn()
{
    return preparedQuery(eUpdateEventStatusIn, []() -> QString {
        return CDBStatement::update(QStringLiteral("tbl_eventin"), QStringLiteral("EventStatus = :einEventStatus"),
                                    QStringLiteral("SpaceID = :einSpaceID AND EventStatus > %1 ").arg(0u));
    });
}

QSqlQuery* CDBAPI::getPreparedGetEventsInBySpaceAndStatus()
{
    return preparedQuery(eGetEventsInBySpaceAndStatus, []() -> QString {
        return CDBStatement::select(
            QStringLiteral("tbl_eventin"), QStringLiteral("ID, SpaceID, EventStatus, Event"),
            QStringLiteral("EventStatus IN ( %1 , %2 ) AND SpaceID = :einSpaceID").arg(1u).arg(2u), QString(),
            QString(), QStringLiteral("ID ASC"));
    });
}

QSqlQuery* CDBAPI::getPreparedGetAllEventsIn()
{
    return preparedQuery(eGetAllEventsIn, []() -> QString {
        return CDBStatement::select(QStringLiteral("tbl_eventin"), QStringLiteral("ID, SpaceID, EventStatus, Event"),
                                    QStringLiteral("EventStatus IN ( %1, %2 ) ").arg(1u).arg(2u), QString(), QString(),
                                    QStringLiteral("ID ASC"));
    });
}

QSqlQuery* CDBAPI::getPreparedEventInCountQuery()
{
    // The events of other devices that wait for the synchronizer and carry
    // neither of the two given flag bits.
    return preparedQuery(eEventInCountQuery, []() -> QString {
        return CDBStatement::select(
            QStringLiteral("tbl_eventin"), QStringLiteral("count(ID)"),
            QStringLiteral("EventStatus = %1 AND SpaceID = :einSpaceID AND ( Flags & :einFlags ) = 0 AND ( Flags & "
                           ":einFlags_1 ) = 0 AND ( CreatorID IS NULL OR CreatorID != :einCreatorID )")
                .arg(1u),
            QString(), QString(), QString());
    });
}

// ---- history -------------------------------------------------------------------------------------

KL_LIST_STATEMENT(SetHistoryFlagsByIDsQuery, CDBStatement::update("tbl_history", "Flags = Flags | :hFlags", "ID IN (:hID)"))
KL_LIST_STATEMENT(DeleteHistoryInQuery, CDBStatement::deleteFrom("tbl_history", "ID IN (:hID)"))
KL_LIST_STATEMENT(DeleteHistoryNotInQuery, CDBStatement::deleteFrom("tbl_history", "ID NOT IN (:hID)"))
KL_LIST_STATEMENT(DeleteHistoryInByTypeQuery,
                  CDBStatement::deleteFrom("tbl_history", "ID IN (:hID) AND Type NOT IN (:hType)"))
KL_LIST_STATEMENT(DeleteHistoryNotInByTypeQuery,
                  CDBStatement::deleteFrom("tbl_history", "ID NOT IN (:hID) AND Type NOT IN (:hType)"))
KL_LIST_STATEMENT(DeleteHistoryMetaInQuery, CDBStatement::deleteFrom("tbl_historymeta", "HistoryID IN (:hmID)"))
KL_LIST_STATEMENT(DeleteHistoryMetaNotInQuery, CDBStatement::deleteFrom("tbl_historymeta", "HistoryID NOT IN (:hmID)"))
KL_LIST_STATEMENT(DeleteOrphanedHistoryMetaQuery,
                  CDBStatement::deleteFrom("tbl_historymeta", "HistoryID NOT IN (SELECT ID FROM tbl_history)"))

QSqlQuery* CDBAPI::getPreparedUpdateFlagsHistory()
{
    return preparedQuery(eUpdateFlagsHistory,
                         []() -> QString { return CDBStatement::update("tbl_history   ", "Flags = :hFlags", "ID = :hID"); });
}

QSqlQuery* CDBAPI::getPreparedSelectHistoryMeta()
{
    return preparedQuery(eSelectHistoryMeta, []() -> QString {
        return CDBStatement::select("tbl_history h , tbl_historymeta hm", "hm.Name , hm.Value   ",
                                    "h.ID = :hID AND h.ID = hm.HistoryID AND hm.Name <> 'MsgTxt'");
    });
}

QSqlQuery* CDBAPI::getPreparedResetHistoryEntriesByVersionIDQuery()
{
    return preparedQuery(eResetHistoryEntriesByVersionIDQuery, []() -> QString {
        return CDBStatement::update("tbl_history", "VersionID = NULL",
                                    "SpaceID = :hSpaceID AND FileID = :hFileID AND VersionID = :hVersionID");
    });
}

QSqlQuery* CDBAPI::getPreparedResetHistoryEntriesByFileIDQuery()
{
    return preparedQuery(eResetHistoryEntriesByFileIDQuery, []() -> QString {
        return CDBStatement::update("tbl_history", "FileID = NULL , VersionID = NULL",
                                    "SpaceID = :hSpaceID AND FileID = :hFileID");
    });
}

// ---- notification messages -----------------------------------------------------------------------

KL_DELETE_STATEMENT(DeleteNotificationMessageBySpaceIDQuery, "tbl_notificationmessage", "SpaceID = :nmSpaceID")
KL_DELETE_STATEMENT(DeleteNotificationMessageByFileIDQuery, "tbl_notificationmessage",
                    "SpaceID = :nmSpaceID AND FileID = :nmFileID")
KL_DELETE_STATEMENT(DeleteNotificationMessageByVersionIDQuery, "tbl_notificationmessage",
                    "SpaceID = :nmSpaceID AND VersionID = :nmVersionID")
KL_DELETE_STATEMENT(DeleteNotificationMessageByIDQuery, "tbl_notificationmessage", "SpaceID = :nmSpaceID AND ID = :nmID")

QSqlQuery* CDBAPI::getPreparedGetNotificationMessagesByTypeAndStatusQuery()
{
    return preparedQuery(eGetNotificationMessagesByTypeAndStatusQuery, []() -> QString {
        return CDBStatement::select("tbl_notificationmessage",
                                    "ID,SpaceID,FileID,VersionID,Type,Status,Created,Subject,MessageText,Receivers",
                                    "Type = :nmType AND Status = :nmStatus");
    });
}

QSqlQuery* CDBAPI::getPreparedInsertNotificationMessageEntryQuery()
{
    return preparedQuery(eInsertNotificationMessageEntryQuery, []() -> QString {
        return CDBStatement::insertInto(
            "tbl_notificationmessage", "ID,SpaceID,FileID,VersionID,Type,Status,Created,Subject,MessageText,Receivers",
            ":nmID,:nmSpaceID,:nmFileID,:nmVersionID,:nmType,:nmStatus,:nmCreated,:nmSubject,:nmMessageText,"
            ":nmReceivers");
    });
}

QSqlQuery* CDBAPI::getPreparedUpdateNotificationMessageEntryReceiversQuery()
{
    return preparedQuery(eUpdateNotificationMessageEntryReceiversQuery, []() -> QString {
        return CDBStatement::update("tbl_notificationmessage", "Receivers = :nmReceivers_1",
                                    "SpaceID = :nmSpaceID AND ID = :nmID AND Receivers != :nmReceivers");
    });
}

QSqlQuery* CDBAPI::getPreparedUpdateNotificationMessageEntryStatusQuery()
{
    return preparedQuery(eUpdateNotificationMessageEntryStatusQuery, []() -> QString {
        return CDBStatement::update("tbl_notificationmessage", "Status = :nmStatus_1",
                                    "SpaceID = :nmSpaceID AND ID = :nmID AND Status != :nmStatus");
    });
}

// ---- spaces, meta rows, API configurations, invitations ------------------------------------------

KL_DELETE_STATEMENT(DeleteSpaceMetaEntryByNameQuery, "tbl_spacemeta", "SpaceID = :smSpaceID AND Name = :smName")
KL_DELETE_STATEMENT(DeleteApiConfigEntryByID, "tbl_apiconfig", "ID = :apicID")

QSqlQuery* CDBAPI::getPreparedSetSpaceRootByID()
{
    return preparedQuery(eSetSpaceRootByID,
                         []() -> QString { return CDBStatement::update("tbl_space", "SpaceRoot = :sSpaceRoot", "ID = :sID"); });
}

QSqlQuery* CDBAPI::getPreparedSetSpaceLocalNameQuery()
{
    return preparedQuery(eSetSpaceLocalNameQuery,
                         []() -> QString { return CDBStatement::update("tbl_space", "LocalName = :sLocalName", "ID = :sID"); });
}

QSqlQuery* CDBAPI::getPreparedUpdateSpaceURLAndDepotQuery()
{
    return preparedQuery(eUpdateSpaceURLAndDepotQuery, []() -> QString {
        return CDBStatement::update("tbl_space",
                                    "URL = CONCAT(:sURL , OriginalName , '/') , DepotType = :sDepotType , "
                                    "DepotUserName = :sDepotUserName , DepotPassword = :sDepotPassword",
                                    "DepotGlobalID = :sDepotGlobalID");
    });
}

QSqlQuery* CDBAPI::getPreparedUpdateSpaceURLByGlobalIDQuery()
{
    return preparedQuery(eUpdateSpaceURLByGlobalIDQuery, []() -> QString {
        return CDBStatement::update("tbl_space", "URL = :sURL , DepotType = :sDepotType", "GlobalID = :sGlobalID");
    });
}

QSqlQuery* CDBAPI::getPreparedUpdateSpacePollInterval()
{
    return preparedQuery(eUpdateSpacePollInterval,
                         []() -> QString { return CDBStatement::update("tbl_space", "PollInterval = :sPollInterval"); });
}

QSqlQuery* CDBAPI::getPreparedUpdateInvitationSetPutOnHold()
{
    return preparedQuery(eUpdateInvitationSetPutOnHold, []() -> QString {
        return CDBStatement::update("tbl_invitation   ", "PutOnHold = :iPutOnHold", "ID = :iID");
    });
}

QSqlQuery* CDBAPI::getPreparedGetInvitation()
{
    return preparedQuery(eGetInvitation, []() -> QString {
        return CDBStatement::select(
            "tbl_invitation",
            "ID , ServerMessageID , MessageText , Type , SpaceName , Created , GlobalID ,Inviter ,RegServerName",
            nullptr, nullptr, nullptr, "Created DESC");
    });
}

#undef KL_DELETE_STATEMENT
#undef KL_LIST_STATEMENT

// ---- operations ----------------------------------------------------------------------------------

bool CDBAPI::deleteEventOut(quint32 spaceID, quint32 eventID)
{
    QSqlQuery* query = getPreparedDeleteEventOut();
    query->bindValue(QStringLiteral(":eoutID"), eventID);
    query->bindValue(QStringLiteral(":eoutSpaceID"), spaceID);
    return m_Connection.executeQuery(*query);
}

bool CDBAPI::deleteEventsOut(const QList<QVariant>& eventIDs)
{
    // Nothing to delete is done without a statement.
    if (eventIDs.isEmpty())
        return true;
    CDBPreparedStatement* statement = getPreparedDeleteEventsOutQuery();
    if (!statement->bindValue(QStringLiteral(":eoutID"), QVariant(eventIDs)))
        return false;
    int deleted = -1;
    if (!executeListStatement(*statement, deleted))
        return false;
    return deleted == eventIDs.size();
}

bool CDBAPI::deleteEventsInByState(quint32 spaceID, quint32 eventStatus)
{
    QSqlQuery* query = getPreparedDeleteEventsInByStateQuery();
    query->bindValue(QStringLiteral(":einSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":einEventStatus"), eventStatus);
    return m_Connection.executeQuery(*query);
}

bool CDBAPI::updateEventStatusIn(quint32 spaceID, quint32 eventStatus)
{
    QSqlQuery* query = getPreparedUpdateEventStatusIn();
    query->bindValue(QStringLiteral(":einSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":einEventStatus"), eventStatus);
    return m_Connection.executeQuery(*query);
}

bool CDBAPI::getEventsInBySpaceAndStatus(quint32 spaceID, QList<CDBEventInEntry>& events)
{
    QSqlQuery* query = getPreparedGetEventsInBySpaceAndStatus();
    query->bindValue(QStringLiteral(":einSpaceID"), spaceID);
    if (m_Connection.executeQuery(*query))
        appendEventRows(*query, events);
    return !events.isEmpty();
}

bool CDBAPI::getAllEventsIn(QList<CDBEventInEntry>& events)
{
    QSqlQuery* query = getPreparedGetAllEventsIn();
    if (m_Connection.executeQuery(*query))
        appendEventRows(*query, events);
    return !events.isEmpty();
}

bool CDBAPI::deleteNotificationMessagesBySpaceID(quint32 spaceID)
{
    QSqlQuery* query = getPreparedDeleteNotificationMessageBySpaceIDQuery();
    query->bindValue(QStringLiteral(":nmSpaceID"), spaceID);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eAtLeastOneRow);
}

bool CDBAPI::deleteNotificationMessagesByFileID(quint32 spaceID, quint32 fileID)
{
    QSqlQuery* query = getPreparedDeleteNotificationMessageByFileIDQuery();
    query->bindValue(QStringLiteral(":nmSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":nmFileID"), fileID);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eAtLeastOneRow);
}

bool CDBAPI::deleteNotificationMessagesByVersionID(quint32 spaceID, quint32 versionID)
{
    QSqlQuery* query = getPreparedDeleteNotificationMessageByVersionIDQuery();
    query->bindValue(QStringLiteral(":nmSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":nmVersionID"), versionID);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eAtLeastOneRow);
}

bool CDBAPI::deleteSpaceMetaEntryByName(const CDBSpaceMetaEntry& entry)
{
    QSqlQuery* query = getPreparedDeleteSpaceMetaEntryByNameQuery();
    query->bindValue(QStringLiteral(":smSpaceID"), entry.m_SpaceID);
    // Stored as text; the record holds the name as bytes.
    query->bindValue(QStringLiteral(":smName"), QString::fromUtf8(entry.m_Name.toByteArray()));
    return m_Connection.executeQuery(*query);
}

bool CDBAPI::deleteApiConfigEntryByID(quint32 configID)
{
    QSqlQuery* query = getPreparedDeleteApiConfigEntryByID();
    query->bindValue(QStringLiteral(":apicID"), configID);
    return m_Connection.executeQuery(*query);
}

bool CDBAPI::insertNotificationMessageEntry(const CDBNotificationMessageEntry& entry, quint32& newID)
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

bool CDBAPI::resetHistoryEntriesByVersionID(quint32 spaceID, quint32 fileID, quint32 versionID)
{
    QSqlQuery* query = getPreparedResetHistoryEntriesByVersionIDQuery();
    query->bindValue(QStringLiteral(":hSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":hFileID"), fileID);
    query->bindValue(QStringLiteral(":hVersionID"), versionID);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eAtLeastOneRow);
}

bool CDBAPI::resetHistoryEntriesByFileID(quint32 spaceID, quint32 fileID)
{
    QSqlQuery* query = getPreparedResetHistoryEntriesByFileIDQuery();
    query->bindValue(QStringLiteral(":hSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":hFileID"), fileID);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eAtLeastOneRow);
}

bool CDBAPI::getInvitations(QList<CInvitationEntry*>& invitations, const QList<EInvitationType>& types)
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

bool CDBAPI::setPollInterval(quint32 pollInterval)
{
    QSqlQuery* query = getPreparedUpdateSpacePollInterval();
    query->bindValue(QStringLiteral(":sPollInterval"), pollInterval);
    return m_Connection.executeQuery(*query);
}
