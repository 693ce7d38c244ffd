#include "dbapi/CDBHistoryAPI.h"

#include "KL2DataModules/CHistoryItem.h"
#include "dbapi/CDBPreparedStatement.h"
#include "dbapi/CDBStatement.h"
#include "dbapi/raiseDBExceptions.h"
#include "threading/exceptions/exceptionFrame.h"
#include "misc/dateTimeFromMSecs.h"
#include "threading/logging/createLogStream.h"

KL_DBAPI_STATEMENT(CDBHistoryAPI, InsertHistory,
                   CDBStatement::insertInto("tbl_history",
                                            "SpaceID, CreatorID, Type, CreationTime, Flags , FileID, VersionID",
                                            ":hSpaceID, :hCreatorID, :hType, :hCreationTime, :hFlags, :hFileID, "
                                            ":hVersionID"))

KL_DBAPI_STATEMENT(CDBHistoryAPI, InsertHistoryMeta,
                   CDBStatement::insertInto("tbl_historymeta", "Name, Value, HistoryID, SpaceID",
                                            ":hmName, :hmValue, :hmHistoryID, :hmSpaceID"))

namespace
{
// The ids and types of the list statements are numbers: anything else is
// refused before a statement sees it.
bool toNumbers(const QList<QVariant>& values, QList<QVariant>& numbers)
{
    numbers.clear();
    for (const QVariant& value : values) {
        bool ok = false;
        const quint32 number = value.toString().trimmed().toUInt(&ok);
        if (!ok) {
            KL_CRITICAL << "refused a history list element that is no number:" << value.toString().left(40);
            return false;
        }
        numbers.append(number);
    }
    return true;
}

QVariant idOrNull(const QVariant& value)
{
    const quint32 id = value.toUInt();
    return id == 0 ? QVariant(QVariant::UInt) : QVariant(id);
}
} // namespace

CDBHistoryAPI::CDBHistoryAPI(const QString& name, const QString& databaseName)
    : CDBAPIFrame(name, databaseName), CDBAPI(name, databaseName)
{
}

CDBHistoryAPI::CDBHistoryAPI(const QString& name, const CDBConnectionSettings& settings)
    : CDBAPIFrame(name, QString(), settings), CDBAPI(name, QString(), settings)
{
}

// The two statements are not handed to the frame: they are members of this
// class and go before the frame's bases would clear them. They leave the
// connection's active queries here, while the connection still stands.
CDBHistoryAPI::~CDBHistoryAPI()
{
    for (QSqlQuery& statement : m_Statements) {
        m_Connection.forgetQuery(&statement);
        statement.clear();
    }
}

double CDBHistoryAPI::encodeCreationTime(const QDateTime& time)
{
    const QDateTime utc = time.toUTC();
    return static_cast<double>(utc.toSecsSinceEpoch()) * 1000.0 + utc.time().msec();
}

bool CDBHistoryAPI::insertMetaRow(const QString& name, const QString& value, quint32 itemID, quint32 spaceID)
{
    QSqlQuery* query = getPreparedInsertHistoryMeta();
    query->bindValue(QStringLiteral(":hmName"), name);
    query->bindValue(QStringLiteral(":hmValue"), value);
    query->bindValue(QStringLiteral(":hmHistoryID"), itemID);
    query->bindValue(QStringLiteral(":hmSpaceID"), spaceID);
    m_Connection.executeQuery(*query);
    if (!m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow))
        raiseCDBAPIException("historyItemToDatabase", __FILE__, __LINE__, "Unexpected rows affected.", -1, -1,
                             nullptr, "ErrorInsertingHistoryMeta");
    return true;
}

bool CDBHistoryAPI::historyItemToDatabase(CHistoryItem& item)
{
    const int raw = CHistoryItem::s_RawRole;
    const quint32 spaceID = item.data(CHistoryItem::eSpaceID, raw).toUInt();
    const auto store = [&]() {
        QSqlQuery* query = getPreparedInsertHistory();
        query->bindValue(QStringLiteral(":hSpaceID"), spaceID);
        query->bindValue(QStringLiteral(":hCreatorID"), item.data(CHistoryItem::eCreatorID, raw).toString());
        query->bindValue(QStringLiteral(":hCreationTime"),
                         encodeCreationTime(item.data(CHistoryItem::eCreationTime, raw).toDateTime()));
        query->bindValue(QStringLiteral(":hFlags"), item.data(CHistoryItem::eFlags, raw).toUInt());
        query->bindValue(QStringLiteral(":hType"), item.data(CHistoryItem::eType, raw).toUInt());
        query->bindValue(QStringLiteral(":hFileID"), idOrNull(item.data(CHistoryItem::eFileID, raw)));
        query->bindValue(QStringLiteral(":hVersionID"), idOrNull(item.data(CHistoryItem::eVersionID, raw)));
        m_Connection.executeQuery(*query);
        if (!m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow))
            raiseCDBAPIException("historyItemToDatabase", __FILE__, __LINE__, "Unexpected rows affected.", -1, -1,
                                 nullptr, "ErrorInsertingHistory");
        unsigned int itemID = 0;
        m_Connection.lastInsertID(*query, itemID);
        item.setValue(itemID, raw, CHistoryItem::eItemID);

        const QString message = item.data(1, 0).toString();
        if (message.isEmpty())
            return true;
        insertMetaRow(QStringLiteral("MsgTxt"), message, itemID, spaceID);
        for (const CHistoryMetaItem& pair : item.getMetaItems())
            insertMetaRow(pair.getName(), pair.getValue(), itemID, spaceID);
        return true;
    };

    if (m_Connection.isInTransaction())
        return store();
    try {
        return runInTransaction(m_Connection, store);
    } catch (CException* exception) {
        KL_DEBUG << "UNIQUE on tbl_history";
        KL_DEBUG << "CreationTime: " << item.data(CHistoryItem::eCreationTime, raw).toDateTime();
        KL_DEBUG << "Type: " << item.data(CHistoryItem::eType, raw).toUInt();
        KL_DEBUG << "FileID: " << item.data(CHistoryItem::eFileID, raw).toUInt();
        KL_DEBUG << "VersionID: " << item.data(CHistoryItem::eVersionID, raw).toUInt();
        delete exception;
        return false;
    }
}

bool CDBHistoryAPI::runListStatement(CDBPreparedStatement* statement,
                                     const QList<QPair<QString, QList<QVariant>>>& lists,
                                     const QList<QPair<QString, QVariant>>& values)
{
    for (const auto& list : lists) {
        if (!statement->bindValue(list.first, QVariant(list.second)))
            return false;
    }
    for (const auto& value : values) {
        if (!statement->bindValue(value.first, value.second))
            return false;
    }
    int rows = -1;
    return executeListStatement(*statement, rows);
}

bool CDBHistoryAPI::markItemsAsRead(const QList<QVariant>& itemIDs, quint32 mask)
{
    QList<QVariant> ids;
    if (!toNumbers(itemIDs, ids))
        return false;
    return runInTransaction(m_Connection, [&]() {
        return runListStatement(getPreparedSetHistoryFlagsByIDsQuery(), {{QStringLiteral(":hID"), ids}},
                                {{QStringLiteral(":hFlags"), mask}});
    });
}

bool CDBHistoryAPI::markItemRead(quint32 itemID, quint32 flags)
{
    QSqlQuery* query = getPreparedUpdateFlagsHistory();
    query->bindValue(QStringLiteral(":hFlags"), flags);
    query->bindValue(QStringLiteral(":hID"), itemID);
    return m_Connection.executeQuery(*query);
}

bool CDBHistoryAPI::deleteAllHistoryEntries()
{
    // The items would otherwise go while their texts stayed behind, and the
    // caller, told of a failure, could not know that half was done.
    const auto run = [this](QSqlQuery* query) {
        return catchAndLog("deleteAllHistoryEntries", false, [&] { return m_Connection.executeQuery(*query); });
    };
    return runInTransaction(m_Connection, eRollBackOnFalse, [&]() {
        return run(getPreparedDeleteHistory()) && run(getPreparedDeleteHistoryMeta());
    });
}

bool CDBHistoryAPI::deleteHistoryEntriesByIDs(const QList<QVariant>& itemIDs, bool notIn)
{
    QList<QVariant> ids;
    if (!toNumbers(itemIDs, ids))
        return false;
    return runInTransaction(m_Connection, [&]() {
        CDBPreparedStatement* items =
            notIn ? getPreparedDeleteHistoryNotInQuery() : getPreparedDeleteHistoryInQuery();
        if (!runListStatement(items, {{QStringLiteral(":hID"), ids}}, {}))
            return false;
        CDBPreparedStatement* metas =
            notIn ? getPreparedDeleteHistoryMetaNotInQuery() : getPreparedDeleteHistoryMetaInQuery();
        return runListStatement(metas, {{QStringLiteral(":hmID"), ids}}, {});
    });
}

bool CDBHistoryAPI::deleteHistoryEntriesExceptErrorsByIDs(const QList<QVariant>& itemIDs,
                                                          const QList<QVariant>& keptTypes, bool notIn)
{
    QList<QVariant> ids;
    QList<QVariant> types;
    if (!toNumbers(itemIDs, ids) || !toNumbers(keptTypes, types))
        return false;
    return runInTransaction(m_Connection, [&]() {
        CDBPreparedStatement* items =
            notIn ? getPreparedDeleteHistoryNotInByTypeQuery() : getPreparedDeleteHistoryInByTypeQuery();
        if (!runListStatement(items, {{QStringLiteral(":hID"), ids}, {QStringLiteral(":hType"), types}}, {}))
            return false;
        return runListStatement(getPreparedDeleteOrphanedHistoryMetaQuery(), {}, {});
    });
}

CDBHistoryEntry CDBHistoryAPI::readHistoryEntry(const QSqlQuery& query) const
{
    CDBHistoryEntry entry;
    entry.m_ID = query.value(0).toUInt();
    entry.m_SpaceID = query.value(1).toUInt();
    entry.m_LocalName = query.value(2).toString();
    entry.m_CreatorID = query.value(3).toString();
    entry.m_UserName = query.value(4).toString();
    entry.m_Type = query.value(5).toUInt();
    entry.m_CreationTime = dateTimeFromMSecs(query.value(6).toDouble());
    entry.m_Flags = query.value(7).toUInt();
    entry.m_FileID = query.value(8).toUInt();
    entry.m_VersionID = query.value(13).toUInt();
    entry.m_MsgTxt = query.value(18).toString();
    return entry;
}

QList<CDBHistoryEntry> CDBHistoryAPI::readListing(QSqlQuery* query)
{
    QList<CDBHistoryEntry> entries;
    if (!m_Connection.executeQuery(*query))
        return entries;
    while (query->next())
        entries.append(readHistoryEntry(*query));
    return entries;
}

QList<CDBHistoryEntry> CDBHistoryAPI::getNewItems()
{
    return readListing(getPreparedSelectHistoryNewEntrys());
}

QList<CDBHistoryEntry> CDBHistoryAPI::getAllHistoryEntries(quint32 limit)
{
    return readListing(getPreparedHistoryMessages(limit));
}
