// CDBMessageRowsAPI: notification messages (tbl_notificationmessage),
// invitations (tbl_invitation), history rows (tbl_history, tbl_historymeta)
// and API configurations (tbl_apiconfig).
// The statement accessors.
#include "dbapi/CDBMessageRowsAPI.h"

#include "dbapi/CDBStatement.h"

namespace
{
// The newest entries chosen by the inner select (forced onto the index by
// creation time and ID) with their space, creator, file, version and message text.
QString historyMessagesText(const char* flags, const QString& order)
{
    const QString inner = CDBStatement::select(
        QStringLiteral("tbl_history h FORCE INDEX (IndHistoryCreationTimeID) "),
        QStringLiteral("h.ID , h.SpaceID , h.CreatorID , h.Type , h.CreationTime , h.Flags , "
                       "h.FileID , h.VersionID"),
        QStringLiteral("h.Flags IN ( %1 )").arg(QLatin1String(flags)), QString(), QString(), order);
    const QString tables =
        QStringLiteral("( ") + inner +
        QStringLiteral(" ) AS x, tbl_history h LEFT JOIN ( tbl_space s ) ON ( h.SpaceID = s.ID ) LEFT JOIN ( "
                       "tbl_device d ) ON ( h.CreatorID = d.GlobalID ) LEFT JOIN ( tbl_user u ) ON ( u.ID = "
                       "d.UserID ) LEFT JOIN ( tbl_file f ) ON ( h.FileID = f.ID ) LEFT JOIN ( tbl_version v ) ON ( "
                       "h.VersionID = v.ID ), tbl_historymeta hm");
    return CDBStatement::select(
        tables,
        QStringLiteral("x.ID , x.SpaceID , s.LocalName , x.CreatorID , u.UserName , x.Type , x.CreationTime , "
                       "x.Flags as hFlags , x.FileID , f.Name , f.Path , f.Created as fCreated , f.Flags as fFlags , "
                       "x.VersionID , v.Created as vCreated , v.Size , v.VersionNo , v.Flags as vFlags , hm.Value   "),
        QStringLiteral("x.ID = hm.HistoryID AND x.ID = h.ID AND hm.Name = 'MsgTxt'"), QString(), QString(), QString(),
        true);
}

thread_local quint32 s_HistoryLimit = 0;

QString limitedHistoryMessagesText()
{
    return historyMessagesText("8, 9, 10, 11",
                               QStringLiteral("h.CreationTime DESC, h.ID DESC LIMIT %1").arg(s_HistoryLimit));
}

QString fsErrorMsgExistsInHistoryQueryText()
{
    const QString inner = CDBStatement::select(
        "tbl_history h , tbl_historymeta hm", "h.ID",
        "h.SpaceID = :hSpaceID AND h.Type = :hType AND hm.SpaceID = h.SpaceID AND hm.HistoryID = h.ID AND "
        "hm.Name = :hmName AND hm.Value = :hmValue",
        nullptr, nullptr, nullptr, true);
    return CDBStatement::select(QStringLiteral("tbl_historymeta"), QStringLiteral("HistoryID"),
                                QStringLiteral("SpaceID = :hmSpaceID_1 AND HistoryID IN( ") + inner +
                                    QStringLiteral(" ) AND Name = :hmName_1 AND Value = :hmValue_1"),
                                QString(), QString(), QString());
}
} // namespace

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, FsErrorMsgExistsInHistoryQuery, fsErrorMsgExistsInHistoryQueryText())

QSqlQuery* CDBMessageRowsAPI::getPreparedHistoryMessages(quint32 limit)
{
    // The builder takes no argument: the limit reaches it through the file's
    // own per-thread variable, read only while this statement is built.
    s_HistoryLimit = limit;
    return preparedQuery(m_HistoryMessages, &limitedHistoryMessagesText);
}

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, SelectHistoryNewEntrys,
                   historyMessagesText("8", QStringLiteral("h.CreationTime DESC, h.ID DESC ")))

KL_DBAPI_STATEMENT(
    CDBMessageRowsAPI, InsertInvitation,
    CDBStatement::insertInto("tbl_invitation",
                             "ServerMessageID, RegServerName, MessageText, Type, SpaceName, Inviter, GlobalID, "
                             "PutOnHold, Created",
                             ":iServerMessageID, :iRegServerName, :iMessageText, :iType, :iSpaceName, "
                             ":iInviter, :iGlobalID, :iPutOnHold, :iCreated"))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, DeleteInvitationByGlobalSpaceID,
                   CDBStatement::deleteFrom("tbl_invitation", "GlobalID = :iGlobalID AND Type != :iType"))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, DeleteInvitation, CDBStatement::deleteFrom("tbl_invitation", "ID = :iID"))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, GetAllApiConfigs,
                   CDBStatement::select("tbl_apiconfig", "ID, ConfigFile", nullptr, nullptr, nullptr, "ID"))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, GetApiConfigByID,
                   CDBStatement::select("tbl_apiconfig", "ID, ConfigFile", "ID = :apicID", nullptr, nullptr, "ID"))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, InsertApiConfigEntry,
                   CDBStatement::insertInto("tbl_apiconfig", "ConfigFile", ":apicConfigFile"))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, HistoryMetaExistsQuery,
                   CDBStatement::select("tbl_history h , tbl_historymeta hm", "h.ID",
                                        "h.SpaceID = :hSpaceID AND h.Type = :hType AND hm.SpaceID = h.SpaceID AND "
                                        "hm.HistoryID = h.ID AND hm.Name = :hmName AND hm.Value = :hmValue",
                                        nullptr, nullptr, nullptr, true))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, DeleteHistory, CDBStatement::deleteFrom("tbl_history"))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, DeleteHistoryMeta, CDBStatement::deleteFrom("tbl_historymeta"))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, DeleteHistoryBySpaceIDEntryQuery,
                   CDBStatement::deleteFrom("tbl_history", "SpaceID = :hSpaceID"))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, DeleteHistoryMetaBySpaceIDEntryQuery,
                   CDBStatement::deleteFrom("tbl_historymeta", "SpaceID = :hmSpaceID"))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, GetNotificationMessageByIDQuery,
                   CDBStatement::select("tbl_notificationmessage",
                                        "ID,SpaceID,FileID,VersionID,Type,Status,Created,Subject,MessageText,Receivers",
                                        "SpaceID = :nmSpaceID AND ID = :nmID"))

KL_DBAPI_LIST_STATEMENT(CDBMessageRowsAPI, SetHistoryFlagsByIDsQuery,
                        CDBStatement::update("tbl_history", "Flags = Flags | :hFlags", "ID IN (:hID)"))

KL_DBAPI_LIST_STATEMENT(CDBMessageRowsAPI, DeleteHistoryInQuery,
                        CDBStatement::deleteFrom("tbl_history", "ID IN (:hID)"))

KL_DBAPI_LIST_STATEMENT(CDBMessageRowsAPI, DeleteHistoryNotInQuery,
                        CDBStatement::deleteFrom("tbl_history", "ID NOT IN (:hID)"))

KL_DBAPI_LIST_STATEMENT(CDBMessageRowsAPI, DeleteHistoryInByTypeQuery,
                        CDBStatement::deleteFrom("tbl_history", "ID IN (:hID) AND Type NOT IN (:hType)"))

KL_DBAPI_LIST_STATEMENT(CDBMessageRowsAPI, DeleteHistoryNotInByTypeQuery,
                        CDBStatement::deleteFrom("tbl_history", "ID NOT IN (:hID) AND Type NOT IN (:hType)"))

KL_DBAPI_LIST_STATEMENT(CDBMessageRowsAPI, DeleteHistoryMetaInQuery,
                        CDBStatement::deleteFrom("tbl_historymeta", "HistoryID IN (:hmID)"))

KL_DBAPI_LIST_STATEMENT(CDBMessageRowsAPI, DeleteHistoryMetaNotInQuery,
                        CDBStatement::deleteFrom("tbl_historymeta", "HistoryID NOT IN (:hmID)"))

KL_DBAPI_LIST_STATEMENT(CDBMessageRowsAPI, DeleteOrphanedHistoryMetaQuery,
                        CDBStatement::deleteFrom("tbl_historymeta", "HistoryID NOT IN (SELECT ID FROM tbl_history)"))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, UpdateFlagsHistory,
                   CDBStatement::update("tbl_history   ", "Flags = :hFlags", "ID = :hID"))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, SelectHistoryMeta,
                   CDBStatement::select("tbl_history h , tbl_historymeta hm", "hm.Name , hm.Value   ",
                                        "h.ID = :hID AND h.ID = hm.HistoryID AND hm.Name <> 'MsgTxt'"))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, ResetHistoryEntriesByVersionIDQuery,
                   CDBStatement::update("tbl_history", "VersionID = NULL",
                                        "SpaceID = :hSpaceID AND FileID = :hFileID AND VersionID = :hVersionID"))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, ResetHistoryEntriesByFileIDQuery,
                   CDBStatement::update("tbl_history", "FileID = NULL , VersionID = NULL",
                                        "SpaceID = :hSpaceID AND FileID = :hFileID"))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, DeleteNotificationMessageBySpaceIDQuery,
                   CDBStatement::deleteFrom("tbl_notificationmessage", "SpaceID = :nmSpaceID"))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, DeleteNotificationMessageByFileIDQuery,
                   CDBStatement::deleteFrom("tbl_notificationmessage", "SpaceID = :nmSpaceID AND FileID = :nmFileID"))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, DeleteNotificationMessageByVersionIDQuery,
                   CDBStatement::deleteFrom("tbl_notificationmessage",
                                            "SpaceID = :nmSpaceID AND VersionID = :nmVersionID"))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, DeleteNotificationMessageByIDQuery,
                   CDBStatement::deleteFrom("tbl_notificationmessage", "SpaceID = :nmSpaceID AND ID = :nmID"))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, GetNotificationMessagesByTypeAndStatusQuery,
                   CDBStatement::select("tbl_notificationmessage",
                                        "ID,SpaceID,FileID,VersionID,Type,Status,Created,Subject,MessageText,Receivers",
                                        "Type = :nmType AND Status = :nmStatus"))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, InsertNotificationMessageEntryQuery,
                   CDBStatement::insertInto(
                       "tbl_notificationmessage",
                       "ID,SpaceID,FileID,VersionID,Type,Status,Created,Subject,MessageText,Receivers",
                       ":nmID,:nmSpaceID,:nmFileID,:nmVersionID,:nmType,:nmStatus,:nmCreated,:nmSubject,:nmMessageText,"
                       ":nmReceivers"))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, UpdateNotificationMessageEntryReceiversQuery,
                   CDBStatement::update("tbl_notificationmessage", "Receivers = :nmReceivers_1",
                                        "SpaceID = :nmSpaceID AND ID = :nmID AND Receivers != :nmReceivers"))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, UpdateNotificationMessageEntryStatusQuery,
                   CDBStatement::update("tbl_notificationmessage", "Status = :nmStatus_1",
                                        "SpaceID = :nmSpaceID AND ID = :nmID AND Status != :nmStatus"))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, DeleteApiConfigEntryByID,
                   CDBStatement::deleteFrom("tbl_apiconfig", "ID = :apicID"))

KL_DBAPI_STATEMENT(CDBMessageRowsAPI, UpdateInvitationSetPutOnHold,
                   CDBStatement::update("tbl_invitation   ", "PutOnHold = :iPutOnHold", "ID = :iID"))

KL_DBAPI_STATEMENT(
    CDBMessageRowsAPI, GetInvitation,
    CDBStatement::select(
        "tbl_invitation",
        "ID , ServerMessageID , MessageText , Type , SpaceName , Created , GlobalID ,Inviter ,RegServerName", nullptr,
        nullptr, nullptr, "Created DESC"))
