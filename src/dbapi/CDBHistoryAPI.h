#pragma once

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include "dbapi/CDBAPI.h"
#include "dbapi/CDBHistoryEntry.h"
#include "dbapi/statementAccessors.h"

class CHistoryItem;

#define KL_DBAPI_HISTORY_STATEMENTS(X)                                                                                 \
    X(InsertHistory)                                                                                                   \
    X(InsertHistoryMeta)

// The database access object of the history list: writes history items with
// their message text and name/value pairs, lists the message items, marks
// them read and deletes them. One object per owner and thread.
//
// The writes join the transaction open on the connection or run in one of
// their own. Id and type lists are numbers; an element that is not one is
// refused (false, logged) before anything runs.
class CDBHistoryAPI : public CDBAPI
{
public:
    KL_DBAPI_DECLARE_STATEMENTS(KL_DBAPI_HISTORY_STATEMENTS)

    // An empty database name selects the default schema.
    explicit CDBHistoryAPI(const QString& name, const QString& databaseName = QString());
    CDBHistoryAPI(const QString& name, const CDBConnectionSettings& settings);
    ~CDBHistoryAPI() override;

    // Writes the item, its "MsgTxt" row and its pairs (an item without text
    // gets no meta rows), and gives the item its new id. A failure in the
    // store's own transaction leaves nothing behind and answers false; in the
    // caller's transaction it reaches the caller as the exception.
    bool historyItemToDatabase(CHistoryItem& item);
    // ORs the mask into the flags of the listed items.
    bool markItemsAsRead(const QList<QVariant>& itemIDs, quint32 mask);
    bool markItemRead(quint32 itemID, quint32 flags);
    // The items in the list (notIn false) or not in it (notIn true), then their meta rows.
    bool deleteHistoryEntriesByIDs(const QList<QVariant>& itemIDs, bool notIn);
    // As above, keeping the items of the kept types; then every meta row without an item.
    bool deleteHistoryEntriesExceptErrorsByIDs(const QList<QVariant>& itemIDs, const QList<QVariant>& keptTypes,
                                               bool notIn);
    // Every item and every meta row of the history, both or neither: a
    // failing statement undoes the deletion and answers false.
    bool deleteAllHistoryEntries();
    // The new message items (flags exactly 8).
    QList<CDBHistoryEntry> getNewItems();
    // The newest message items (flags 8 to 11), at most `limit`.
    QList<CDBHistoryEntry> getAllHistoryEntries(quint32 limit);
    // The entry of the listing row the query stands on.
    CDBHistoryEntry readHistoryEntry(const QSqlQuery& query) const;

    // Creation times are stored as milliseconds since the epoch (UTC).
    static double encodeCreationTime(const QDateTime& time);

private:
    bool insertMetaRow(const QString& name, const QString& value, quint32 itemID, quint32 spaceID);
    bool runListStatement(CDBPreparedStatement* statement, const QList<QPair<QString, QList<QVariant>>>& lists,
                          const QList<QPair<QString, QVariant>>& values);
    QList<CDBHistoryEntry> readListing(QSqlQuery* query);

    KL_DBAPI_STATEMENT_MEMBERS(KL_DBAPI_HISTORY_STATEMENTS, KL_DBAPI_NO_STATEMENTS)
};
