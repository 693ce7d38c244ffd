#include <QtTest>

#include "CDBTestHelpers.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "KL2DataModules/CHistoryItem.h"
#include "dbapi/CDBConnection.h"
#include "dbapi/CDBHistoryAPI.h"
#include "threading/exceptions/CException.h"

namespace
{
const QDateTime s_Noon(QDate(2010, 1, 1), QTime(12, 0, 0, 250), Qt::UTC);

CHistoryItem item(quint32 spaceID, quint32 type, const QDateTime& time, quint32 flags, const QString& text,
                  quint32 fileID = 0, quint32 versionID = 0)
{
    CHistoryItem result;
    const int raw = CHistoryItem::s_RawRole;
    result.setValue(spaceID, raw, CHistoryItem::eSpaceID);
    result.setValue(QStringLiteral("DEV"), raw, CHistoryItem::eCreatorID);
    result.setValue(type, raw, CHistoryItem::eType);
    result.setValue(time, raw, CHistoryItem::eCreationTime);
    result.setValue(flags, raw, CHistoryItem::eFlags);
    result.setValue(fileID, raw, CHistoryItem::eFileID);
    result.setValue(versionID, raw, CHistoryItem::eVersionID);
    result.setValue(text, 0, 1);
    return result;
}

quint32 idOf(const CHistoryItem& item)
{
    return item.data(CHistoryItem::eItemID, CHistoryItem::s_RawRole).toUInt();
}
} // namespace

// The history list's store.
class tst_CDBHistoryAPI : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }
    void init() { QVERIFY(m_Database.clearTables()); }

    void itemWithTextAndPairsReadsBack()
    {
        QVERIFY(fixture("INSERT INTO kl2.tbl_space (ID, LocalName) VALUES (3, 'Sp\u00e4ce');"
                        "INSERT INTO kl2.tbl_user (ID, SpaceID, UserName) VALUES (1, 3, 'anna');"
                        "INSERT INTO kl2.tbl_device (SpaceID, UserID, GlobalID) VALUES (3, 1, 'DEV')"));
        CDBHistoryAPI store(QStringLiteral("historyFactory"));
        CHistoryItem renamed = item(3, 49, s_Noon, 8, QStringLiteral("a_%\\'\u00e9\U0001F600 renamed to b."));
        renamed.addMetaItem(CHistoryMetaItem(QStringLiteral("newName"), QStringLiteral("b")));
        renamed.addMetaItem(CHistoryMetaItem(QStringLiteral("newPath"), QStringLiteral("/x/")));
        QVERIFY(store.historyItemToDatabase(renamed));
        const quint32 id = idOf(renamed);
        QVERIFY(id > 0);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CONCAT_WS(',', SpaceID, CreatorID, Type, "
                                                   "CAST(CreationTime AS DECIMAL(20,0)), Flags, IFNULL(FileID, 'NULL'), "
                                                   "IFNULL(VersionID, 'NULL')) FROM kl2.tbl_history WHERE ID = %1")
                                        .arg(id)),
                 QStringLiteral("3,DEV,49,1262347200250,8,NULL,NULL"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(CONCAT(Name, '=', IF(Name = 'MsgTxt', "
                                                   "CHAR_LENGTH(Value), Value), '@', SpaceID) ORDER "
                                                   "BY ID SEPARATOR '|') FROM kl2.tbl_historymeta WHERE HistoryID = %1")
                                        .arg(id)),
                 QStringLiteral("MsgTxt=21@3|newName=b@3|newPath=/x/@3"));

        const QList<CDBHistoryEntry> entries = store.getAllHistoryEntries(10);
        QCOMPARE(entries.size(), 1);
        const CDBHistoryEntry& entry = entries.first();
        QCOMPARE(entry.m_ID, id);
        QCOMPARE(entry.m_SpaceID, 3u);
        QCOMPARE(entry.m_LocalName, QStringLiteral("Sp\u00e4ce"));
        QCOMPARE(entry.m_UserName, QStringLiteral("anna"));
        QCOMPARE(entry.m_Type, 49u);
        QCOMPARE(entry.m_CreationTime, s_Noon);
        QCOMPARE(entry.m_FileID, 0u);
        QCOMPARE(entry.m_VersionID, 0u);
        QCOMPARE(entry.m_MsgTxt, QStringLiteral("a_%\\'\u00e9\U0001F600 renamed to b."));
        QVERIFY(entry.m_MetaEntries.isEmpty());
    }

    void creationTimes_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("stored");
        QTest::newRow("just after the epoch") << QDateTime::fromMSecsSinceEpoch(250, Qt::UTC) << "250";
        QTest::newRow("noon 2010") << s_Noon << "1262347200250";
        QTest::newRow("local time") << s_Noon.toLocalTime() << "1262347200250";
    }
    void creationTimes()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, stored);
        CDBHistoryAPI store(QStringLiteral("historyFactory"));
        CHistoryItem entry = item(1, 45, time, 8, QStringLiteral("x deleted."), 4, 5);
        QVERIFY(store.historyItemToDatabase(entry));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CAST(CreationTime AS DECIMAL(20,0)) FROM kl2.tbl_history")),
                 stored);
        const QList<CDBHistoryEntry> entries = store.getNewItems();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().m_CreationTime, time.toUTC());
        QCOMPARE(entries.first().m_FileID, 4u);
        QCOMPARE(entries.first().m_VersionID, 5u);
    }

    void itemWithoutTextGetsNoMetaRows()
    {
        CDBHistoryAPI store(QStringLiteral("historyFactory"));
        CHistoryItem created = item(1, 43, s_Noon, 0, QString(), 4, 5);
        created.addMetaItem(CHistoryMetaItem(QStringLiteral("newName"), QStringLiteral("b")));
        QVERIFY(store.historyItemToDatabase(created));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_history")), QStringLiteral("1"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_historymeta")), QStringLiteral("0"));
        QVERIFY(store.getAllHistoryEntries(10).isEmpty());
    }

    void failureInItsOwnTransactionLeavesNothing_data()
    {
        QTest::addColumn<int>("failingStatement");
        QTest::newRow("the same item again") << 0;
        QTest::newRow("its text row") << 2;
        QTest::newRow("a pair") << 3;
    }
    void failureInItsOwnTransactionLeavesNothing()
    {
        QFETCH(int, failingStatement);
        CDBHistoryAPI store(QStringLiteral("historyFactory"));
        CHistoryItem first = item(1, 45, s_Noon, 8, QStringLiteral("x deleted."), 4);
        first.addMetaItem(CHistoryMetaItem(QStringLiteral("n"), QStringLiteral("v")));
        if (failingStatement == 0)
            QVERIFY(store.historyItemToDatabase(first));
        else
            store.getConnection().failStatement(failingStatement);
        CHistoryItem second = first;
        CMessageCapture capture;
        QVERIFY(!store.historyItemToDatabase(second));
        store.getConnection().failStatement(0);
        QCOMPARE(capture.messages(QtDebugMsg).filter(QStringLiteral("UNIQUE on tbl_history")).size(), 1);
        QVERIFY(capture.contains(QStringLiteral("FileID:  4")) || capture.contains(QStringLiteral("FileID: 4")));
        const QString rows = failingStatement == 0 ? QStringLiteral("1") : QStringLiteral("0");
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_history")), rows);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_historymeta")),
                 failingStatement == 0 ? QStringLiteral("2") : QStringLiteral("0"));
        QVERIFY(!store.getConnection().isInTransaction());
    }

    void failureInTheCallersTransactionReachesTheCaller()
    {
        CDBHistoryAPI store(QStringLiteral("historyFactory"));
        CHistoryItem first = item(1, 45, s_Noon, 8, QStringLiteral("x"));
        store.getConnection().beginTransaction();
        QVERIFY(store.historyItemToDatabase(first));
        CHistoryItem again = first;
        CException* failure = caught<CException>([&] { store.historyItemToDatabase(again); });
        QVERIFY(failure);
        delete failure;
        QVERIFY(store.getConnection().isInTransaction());
        store.getConnection().commitTransaction();
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_history")), QStringLiteral("1"));
    }

    void marks()
    {
        QVERIFY(fixture("INSERT INTO kl2.tbl_history (ID, SpaceID, Type, CreationTime, Flags) VALUES "
                        "(1, 1, 45, 1, 8), (2, 1, 45, 2, 10), (3, 1, 45, 3, 8)"));
        CDBHistoryAPI store(QStringLiteral("HistoryConnection"));
        QVERIFY(store.markItemsAsRead({1u, QStringLiteral("2")}, 2));
        QVERIFY(store.markItemRead(3, 9));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(Flags ORDER BY ID) FROM kl2.tbl_history")),
                 QStringLiteral("10,10,9"));
        CMessageCapture capture;
        QVERIFY(!store.markItemsAsRead({1u, QStringLiteral("1) OR (1=1")}, 4));
        QVERIFY(capture.contains(QStringLiteral("no number")));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(Flags ORDER BY ID) FROM kl2.tbl_history")),
                 QStringLiteral("10,10,9"));
    }

    void deletes_data()
    {
        QTest::addColumn<QVariantList>("ids");
        QTest::addColumn<QVariantList>("keptTypes");
        QTest::addColumn<bool>("notIn");
        QTest::addColumn<QString>("items");
        QTest::addColumn<QString>("metas");
        QTest::newRow("in the list") << QVariantList{5u, 6u} << QVariantList() << false << "7,8,9" << "7,8,9";
        QTest::newRow("not in the list") << QVariantList{5u, 6u} << QVariantList() << true << "5,6" << "5,6";
        QTest::newRow("not in the list, error types kept")
            << QVariantList{5u, 6u} << QVariantList{54u, 56u} << true << "5,6,7,8" << "5,6,7,8";
        QTest::newRow("in the list, error types kept")
            << QVariantList{5u, 7u} << QVariantList{54u} << false << "6,7,8,9" << "6,7,8,9";
    }
    void deletes()
    {
        QFETCH(QVariantList, ids);
        QFETCH(QVariantList, keptTypes);
        QFETCH(bool, notIn);
        QFETCH(QString, items);
        QFETCH(QString, metas);
        QVERIFY(fixture("INSERT INTO kl2.tbl_history (ID, SpaceID, Type, CreationTime, Flags) VALUES "
                        "(5, 1, 45, 1, 8), (6, 1, 45, 2, 8), (7, 1, 54, 3, 8), (8, 1, 56, 4, 8), (9, 1, 45, 5, 8);"
                        "INSERT INTO kl2.tbl_historymeta (HistoryID, SpaceID, Name, Value) VALUES "
                        "(5, 1, 'MsgTxt', 'a'), (6, 1, 'MsgTxt', 'b'), (7, 1, 'MsgTxt', 'c'), (8, 1, 'MsgTxt', 'd'), "
                        "(9, 1, 'MsgTxt', 'e')"));
        CDBHistoryAPI store(QStringLiteral("HistoryConnection"));
        QVERIFY(keptTypes.isEmpty() ? store.deleteHistoryEntriesByIDs(ids, notIn)
                                    : store.deleteHistoryEntriesExceptErrorsByIDs(ids, keptTypes, notIn));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(ID ORDER BY ID) FROM kl2.tbl_history")), items);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(HistoryID ORDER BY HistoryID) FROM "
                                                   "kl2.tbl_historymeta")),
                 metas);
    }

    void deleteAll_data()
    {
        QTest::addColumn<int>("failingStatement");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("left");
        QTest::newRow("both statements run") << 0 << true << "0,0";
        QTest::newRow("the items' statement fails") << 1 << false << "2,2";
        QTest::newRow("the texts' statement fails") << 2 << false << "2,2";
    }
    void deleteAll()
    {
        QFETCH(int, failingStatement);
        QFETCH(bool, result);
        QFETCH(QString, left);
        QVERIFY(fixture("INSERT INTO kl2.tbl_history (ID, SpaceID, Type, CreationTime, Flags) VALUES "
                        "(5, 1, 45, 1, 8), (6, 2, 45, 2, 8);"
                        "INSERT INTO kl2.tbl_historymeta (HistoryID, SpaceID, Name, Value) VALUES "
                        "(5, 1, 'MsgTxt', 'a'), (6, 2, 'MsgTxt', 'b')"));
        CDBHistoryAPI store(QStringLiteral("HistoryConnection"));
        store.getConnection().failStatement(failingStatement);
        QCOMPARE(store.deleteAllHistoryEntries(), result);
        store.getConnection().failStatement(0);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CONCAT((SELECT COUNT(*) FROM kl2.tbl_history), ',', "
                                                   "(SELECT COUNT(*) FROM kl2.tbl_historymeta))")),
                 left);
        QVERIFY(!store.getConnection().isInTransaction());
        // Empty tables are no failure.
        if (result)
            QVERIFY(store.deleteAllHistoryEntries());
    }

    void listings()
    {
        QString rows;
        for (int i = 1; i <= 6; ++i)
            rows += QStringLiteral("INSERT INTO kl2.tbl_history (ID, SpaceID, Type, CreationTime, Flags) VALUES "
                                   "(%1, 1, 45, %2, %3); INSERT INTO kl2.tbl_historymeta (HistoryID, SpaceID, Name, "
                                   "Value) VALUES (%1, 1, 'MsgTxt', 't%1');")
                        .arg(i)
                        .arg(i * 1000)
                        .arg(QList<int>{8, 10, 9, 11, 12, 0}.at(i - 1));
        QVERIFY(fixture(rows));
        CDBHistoryAPI store(QStringLiteral("HistoryConnection"));
        QStringList newest;
        for (const CDBHistoryEntry& entry : store.getAllHistoryEntries(3))
            newest.append(entry.m_MsgTxt);
        newest.sort();
        QCOMPARE(newest, QStringList({"t2", "t3", "t4"}));
        QStringList fresh;
        for (const CDBHistoryEntry& entry : store.getNewItems())
            fresh.append(entry.m_MsgTxt);
        QCOMPARE(fresh, QStringList({"t1"}));
    }

private:
    bool fixture(const QString& sql)
    {
        CDBConnection connection(QStringLiteral("fixture"), QString());
        return runStatements(connection, sql);
    }

    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBHistoryAPI)
#include "tst_CDBHistoryAPI.moc"
