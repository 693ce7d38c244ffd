// CDBAPI: the history queries of the history list and the test for a file
// error message that a space's history holds already.
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBStatement.h"

namespace
{
// The newest entries chosen by the inner select (forced onto the index by
// creation time and ID) with their space, creator, file, version and message text.
QString historyMessagesText(const char* flags, const QString& order)
{
    const QString inner =
        CDBStatement::select(QStringLiteral("tbl_history h FORCE INDEX (IndHistoryCreationTimeID) "),
                             QStringLiteral("h.ID , h.SpaceID , h.CreatorID , h.Type , h.CreationTime , h.Flags , "
                                            "h.FileID , h.VersionID"),
                             QStringLiteral("h.Flags IN ( %1 )").arg(QLatin1String(flags)), QString(), QString(),
                             order);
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
        QStringLiteral("x.ID = hm.HistoryID AND x.ID = h.ID AND hm.Name = 'MsgTxt'"), QString(), QString(),
        QString(), true);
}

thread_local quint32 s_HistoryLimit = 0;

QString limitedHistoryMessagesText()
{
    return historyMessagesText("8, 9, 10, 11",
                               QStringLiteral("h.CreationTime DESC, h.ID DESC LIMIT %1").arg(s_HistoryLimit));
}
} // namespace

QSqlQuery* CDBAPI::getPreparedFsErrorMsgExistsInHistoryQuery()
{
    return preparedQuery(eFsErrorMsgExistsInHistoryQuery, []() -> QString {
        const QString inner = CDBStatement::select(
            "tbl_history h , tbl_historymeta hm", "h.ID",
            "h.SpaceID = :hSpaceID AND h.Type = :hType AND hm.SpaceID = h.SpaceID AND hm.HistoryID = h.ID AND "
            "hm.Name = :hmName AND hm.Value = :hmValue",
            nullptr, nullptr, nullptr, true);
        return CDBStatement::select(QStringLiteral("tbl_historymeta"), QStringLiteral("HistoryID"),
                                    QStringLiteral("SpaceID = :hmSpaceID_1 AND HistoryID IN( ") + inner +
                                        QStringLiteral(" ) AND Name = :hmName_1 AND Value = :hmValue_1"),
                                    QString(), QString(), QString());
    });
}

QSqlQuery* CDBAPI::getPreparedHistoryMessages(quint32 limit)
{
    // The builder takes no argument: the limit reaches it through the file's
    // own per-thread variable, read only while this statement is built.
    s_HistoryLimit = limit;
    return preparedQuery(eHistoryMessages, &limitedHistoryMessagesText);
}

QSqlQuery* CDBAPI::getPreparedSelectHistoryNewEntrys()
{
    return preparedQuery(eSelectHistoryNewEntrys, []() -> QString {
        return historyMessagesText("8", QStringLiteral("h.CreationTime DESC, h.ID DESC "));
    });
}

bool CDBAPI::fsErrorMsgExistsInHistory(quint32 spaceID, quint32 type, const QString& name, const QString& value,
                                       const QString& secondName, const QString& secondValue)
{
    QSqlQuery* query = getPreparedFsErrorMsgExistsInHistoryQuery();
    query->bindValue(QStringLiteral(":hSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":hmSpaceID_1"), spaceID);
    query->bindValue(QStringLiteral(":hType"), type);
    query->bindValue(QStringLiteral(":hmName"), name);
    query->bindValue(QStringLiteral(":hmValue"), value);
    query->bindValue(QStringLiteral(":hmName_1"), secondName);
    query->bindValue(QStringLiteral(":hmValue_1"), secondValue);
    return executeSelect(*query, CDBConnection::eAtLeastOneRow);
}
