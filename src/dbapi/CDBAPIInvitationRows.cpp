// CDBAPI: the statements and operations on invitations (tbl_invitation), API
// configurations (tbl_apiconfig), history rows (tbl_history, tbl_historymeta)
// and device keys (tbl_key).
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBApiConfigEntry.h"
#include "dbapi/CDBStatement.h"

#define KL_STATEMENT(name, text)                                                                                   \
    QSqlQuery* CDBAPI::getPrepared##name()                                                                          \
    {                                                                                                               \
        return preparedQuery(e##name, []() -> QString { return text; });                                          \
    }

// ---- invitations ---------------------------------------------------------------------------------

KL_STATEMENT(InsertInvitation,
             CDBStatement::insertInto("tbl_invitation",
                                      "ServerMessageID, RegServerName, MessageText, Type, SpaceName, Inviter, GlobalID, "
                                      "PutOnHold, Created",
                                      ":iServerMessageID, :iRegServerName, :iMessageText, :iType, :iSpaceName, "
                                      ":iInviter, :iGlobalID, :iPutOnHold, :iCreated"))
KL_STATEMENT(DeleteInvitationByGlobalSpaceID,
             CDBStatement::deleteFrom("tbl_invitation", "GlobalID = :iGlobalID AND Type != :iType"))
KL_STATEMENT(DeleteInvitation, CDBStatement::deleteFrom("tbl_invitation", "ID = :iID"))

// ---- API configurations --------------------------------------------------------------------------

KL_STATEMENT(GetAllApiConfigs, CDBStatement::select("tbl_apiconfig", "ID, ConfigFile", nullptr, nullptr, nullptr, "ID"))
KL_STATEMENT(GetApiConfigByID,
             CDBStatement::select("tbl_apiconfig", "ID, ConfigFile", "ID = :apicID", nullptr, nullptr, "ID"))
KL_STATEMENT(InsertApiConfigEntry, CDBStatement::insertInto("tbl_apiconfig", "ConfigFile", ":apicConfigFile"))

// ---- history -------------------------------------------------------------------------------------

KL_STATEMENT(HistoryMetaExistsQuery,
             CDBStatement::select("tbl_history h , tbl_historymeta hm", "h.ID",
                                  "h.SpaceID = :hSpaceID AND h.Type = :hType AND hm.SpaceID = h.SpaceID AND "
                                  "hm.HistoryID = h.ID AND hm.Name = :hmName AND hm.Value = :hmValue",
                                  nullptr, nullptr, nullptr, true))
KL_STATEMENT(DeleteHistory, CDBStatement::deleteFrom("tbl_history"))
KL_STATEMENT(DeleteHistoryMeta, CDBStatement::deleteFrom("tbl_historymeta"))
KL_STATEMENT(DeleteHistoryBySpaceIDEntryQuery, CDBStatement::deleteFrom("tbl_history", "SpaceID = :hSpaceID"))
KL_STATEMENT(DeleteHistoryMetaBySpaceIDEntryQuery, CDBStatement::deleteFrom("tbl_historymeta", "SpaceID = :hmSpaceID"))

// ---- device keys ---------------------------------------------------------------------------------

KL_STATEMENT(InsertKeyEntryQuery, CDBStatement::insertInto("tbl_key", "DeviceName , CreationTime , Data",
                                                           ":kDeviceName , :kCreationTime , :kData"))

#undef KL_STATEMENT

// ---- operations ----------------------------------------------------------------------------------

bool CDBAPI::insertInvitation(quint32 serverMessageID, const QString& regServerName, const QString& messageText,
                              quint32 type, const QString& spaceName, const QString& inviter,
                              const QString& globalSpaceID, const QDateTime& time, quint32& newID)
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

bool CDBAPI::getAllApiConfigs(QList<CDBApiConfigEntry>& configs)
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

bool CDBAPI::insertApiConfigEntry(const CDBApiConfigEntry& config, quint32& newID)
{
    QSqlQuery* query = getPreparedInsertApiConfigEntry();
    query->bindValue(QStringLiteral(":apicConfigFile"), config.m_ConfigFile);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.lastInsertID(*query, newID);
}

bool CDBAPI::historyMetaExists(quint32 spaceID, quint32 historyType, const QString& name, const QString& value)
{
    QSqlQuery* query = getPreparedHistoryMetaExistsQuery();
    query->bindValue(QStringLiteral(":hSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":hType"), historyType);
    query->bindValue(QStringLiteral(":hmName"), name);
    query->bindValue(QStringLiteral(":hmValue"), value);
    return executeSelect(*query, CDBConnection::eAtLeastOneRow);
}

bool CDBAPI::getSpaceCountsAndSizes(quint32 spaceID, qint32& dirCount, qint32& fileCount, quint64& spaceSize,
                                    quint64& fileSystemSize)
{
    dirCount = getSpaceDirCount(spaceID);
    fileCount = getSpaceFileCount(spaceID);
    spaceSize = sumSpaceSize(spaceID);
    fileSystemSize = sumFileSystemSize(spaceID);
    return true;
}

bool CDBAPI::insertKeyEntry(const QString& deviceName, const QDateTime& creationTime, const QByteArray& data)
{
    QSqlQuery* query = getPreparedInsertKeyEntryQuery();
    query->bindValue(QStringLiteral(":kDeviceName"), deviceName);
    query->bindValue(QStringLiteral(":kCreationTime"), creationTime);
    query->bindValue(QStringLiteral(":kData"), data);
    return m_Connection.executeQuery(*query);
}
