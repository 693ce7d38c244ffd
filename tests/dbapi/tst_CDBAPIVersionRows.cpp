#include <QtTest>

#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBVersionEntry.h"
#include "dbapi/raiseDBExceptions.h"

namespace
{
// Inserts versions of file 1 in space 1: (id, number, flags) each.
QString versions(const QList<std::tuple<int, QString, int>>& rows)
{
    QStringList values;
    for (const auto& row : rows)
        values << QStringLiteral("(%1, 1, 1, 'V%1', %2, %3)").arg(std::get<0>(row)).arg(std::get<1>(row)).arg(std::get<2>(row));
    return QStringLiteral("INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags) VALUES ") +
           values.join(QLatin1Char(','));
}
} // namespace

class tst_CDBAPIVersionRows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }
    void init()
    {
        QVERIFY(m_Database.clearTables());
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_space (ID, VersionCount) VALUES (1, 3);"
                                                 "INSERT INTO kl2.tbl_file (ID, SpaceID, Name, Path, GlobalID, "
                                                 "CurrentVersionID) VALUES (1, 1, 'f', '/', 'F1', 4)")));
    }

    void insertedVersionReadsBackWhole()
    {
        CDBAPI api(QStringLiteral("versions"), QString());
        CDBVersionEntry entry;
        entry.m_SpaceID = 1u;
        entry.m_FileID = 1u;
        entry.m_GlobalID = QByteArray("VG");
        entry.m_CreatorID = QByteArray("DEV");
        entry.m_VersionNo = -3;
        entry.m_Flags = 4u;
        entry.m_Size = qlonglong(1) << 33;
        entry.m_Created = 1500.0;
        entry.m_Fingerprint = QByteArray("\x00\xFF", 2);
        quint32 id = 0;
        QVERIFY(api.insertVersionEntry(entry, id));
        QVERIFY(id > 0);
        CDBVersionEntry byLocal;
        QVERIFY(api.getVersionEntryByLocalID(1, id, byLocal));
        QCOMPARE(byLocal.m_ArchiveSize.toLongLong(), -1);
        QVERIFY(byLocal.m_ArchiveFingerprint.isNull());
        QCOMPARE(byLocal.m_Size.toLongLong(), qlonglong(1) << 33);
        QCOMPARE(byLocal.m_Fingerprint.toByteArray(), QByteArray("\x00\xFF", 2));
        CDBVersionEntry byGlobal;
        QVERIFY(api.getVersionEntryByGlobalID(1, "VG", byGlobal));
        QCOMPARE(byGlobal.toString(), byLocal.toString());
        CDBVersionEntry untouched;
        QVERIFY(!api.getVersionEntryByLocalID(2, id, untouched));
        QVERIFY(untouched.m_ID.isNull());

        quint32 found = 0;
        qint32 number = 0;
        QVERIFY(api.globalVersionIDExistsEx(1, "VG", found, number, true));
        QCOMPARE(found, id);
        QCOMPARE(number, -3);
        bool deleted = true, compressed = false, archived = true;
        QVERIFY(api.globalVersionIDExistsEx(1, "VG", found, deleted, compressed, archived, false));
        QVERIFY(!deleted && compressed && !archived);
        found = 99;
        QVERIFY(!api.globalVersionIDExists(2, "VG", found, false));
        QCOMPARE(found, 99u);
    }

    void versionListsOfAFile()
    {
        QVERIFY(m_Database.runSql(versions({{1, "2", 0}, {2, "-1", 2}, {3, "3", 10}, {4, "1", 8}})));
        CDBAPI api(QStringLiteral("lists"), QString());
        QList<quint32> ids;
        QList<qint32> numbers;
        QVERIFY(api.getAllVersionIDsAndVersionNumbers(1, 1, ids, numbers, true));
        QCOMPARE(numbers, (QList<qint32>{-1, 1, 2, 3}));
        QCOMPARE(ids, (QList<quint32>{2, 4, 1, 3}));
        QList<QByteArray> deleted{"kept"};
        QVERIFY(api.getAllDeletedVersionGlobalIDsByFileID(1, 1, deleted, false));
        QCOMPARE(deleted, (QList<QByteArray>{"kept", "V2"}));
        QList<QByteArray> all;
        QVERIFY(api.getAllVersionGlobalIDsByFileID(1, 1, all, true));
        QCOMPARE(all.size(), 4); // flags 10 only here
        QList<QByteArray> unarchived;
        QVERIFY(api.getAllUnarchivedVersionGlobalIDsByFileID(1, 1, unarchived, false));
        QCOMPARE(unarchived, (QList<QByteArray>{"V1"}));
        QList<QByteArray> none{"x"};
        QVERIFY(!api.getAllDeletedVersionGlobalIDsByFileID(1, 2, none, false));
        QCOMPARE(none, (QList<QByteArray>{"x"}));
        // Current version 4 is archived: it is never offered for removal from the archive.
        QList<QByteArray> archived{"x"};
        QVERIFY(api.getNonCurrentVersionsToDeleteFromArchive(1, 1, archived));
        QCOMPARE(archived, (QList<QByteArray>{"x"}));
        QByteArray global;
        QVERIFY(api.getGlobalVersionIDByID(1, 3, global, true));
        QCOMPARE(global, QByteArray("V3"));
        QByteArray fileGlobal;
        QVERIFY(api.getGlobalFileIDByVersionID(1, 3, fileGlobal));
        QCOMPARE(fileGlobal, QByteArray("F1"));
        try {
            api.getGlobalFileIDByGlobalVersionID(2, "V3", fileGlobal);
            QFAIL("no exception");
        } catch (Exceptions::CDBAPIException* exception) {
            QCOMPARE(exception->getSecondaryErrorCode(), 203);
            delete exception;
        }
    }

    void currentVersionCandidates_data()
    {
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("both ranges") << QStringList{"-3", "-1", "2", "5"} << QStringList{"-3", "5"};
        QTest::newRow("positive only") << QStringList{"1", "2"} << QStringList{"2"};
        QTest::newRow("negative only") << QStringList{"-2"} << QStringList{"-2"};
        QTest::newRow("no numbers") << QStringList{"NULL"} << QStringList{};
    }

    void currentVersionCandidates()
    {
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, expected);
        QList<std::tuple<int, QString, int>> rows;
        for (int i = 0; i < numbers.size(); ++i)
            rows.append({i + 1, numbers.at(i), 0});
        QVERIFY(m_Database.runSql(versions(rows)));
        CDBAPI api(QStringLiteral("current"), QString());
        QSqlQuery* query = api.getPreparedDetermineCurrentVersionIDQuery();
        for (int i = 1; i <= 4; ++i) {
            query->bindValue(QStringLiteral(":vSpaceID_%1").arg(i), 1u);
            query->bindValue(QStringLiteral(":vFileID_%1").arg(i), 1u);
        }
        QVERIFY(api.executeQuery(query));
        QStringList found;
        while (query->next())
            found << query->value(1).toString();
        QCOMPARE(found, expected);
    }

    void duplicateVersionNumbers()
    {
        CDBAPI api(QStringLiteral("numbers"), QString());
        QVERIFY(m_Database.runSql(versions({{1, "1", 0}, {2, "2", 0}, {3, "NULL", 0}, {4, "NULL", 0}})));
        QVERIFY(!api.findMultipleVersionNumbers(1, 1));
        QVERIFY(m_Database.runSql(versions({{5, "2", 0}})));
        QVERIFY(api.findMultipleVersionNumbers(1, 1));
    }

    void versionLimit_data()
    {
        QTest::addColumn<QString>("versionCount");
        QTest::addColumn<int>("present");
        QTest::addColumn<int>("current");
        QTest::addColumn<QByteArrayList>("offered");
        QTest::newRow("one too many") << "3" << 4 << 4 << QByteArrayList{"V1"};
        QTest::newRow("oldest is current") << "3" << 4 << 1 << QByteArrayList{};
        QTest::newRow("within the limit") << "3" << 3 << 3 << QByteArrayList{};
        // "Keep every version" is the largest unsigned count, never exceeded.
        QTest::newRow("keep all") << "4294967295" << 20 << 20 << QByteArrayList{};
    }

    void versionLimit()
    {
        QFETCH(QString, versionCount);
        QFETCH(int, present);
        QFETCH(int, current);
        QFETCH(QByteArrayList, offered);
        QList<std::tuple<int, QString, int>> rows;
        for (int i = 1; i <= present; ++i)
            rows.append({i, QString::number(i), 0});
        rows.append({present + 1, QStringLiteral("0"), 0});
        QVERIFY(m_Database.runSql(versions(rows) +
                                  QStringLiteral("; UPDATE kl2.tbl_space SET VersionCount = %1; UPDATE kl2.tbl_file "
                                                 "SET CurrentVersionID = %2")
                                      .arg(versionCount)
                                      .arg(current)));
        CDBAPI api(QStringLiteral("limit"), QString());
        QSqlQuery* query = api.getPreparedGetVersionToDeleteByVersionLimit();
        for (const QString& suffix : {QString(), QStringLiteral("_1")}) {
            query->bindValue(QStringLiteral(":vSpaceID") + suffix, 1u);
            query->bindValue(QStringLiteral(":vFileID") + suffix, 1u);
        }
        QVERIFY(api.executeQuery(query));
        QByteArrayList found;
        while (query->next())
            found << query->value(0).toByteArray();
        QCOMPARE(found, offered);
    }

    void archiveCacheDropsTheOldestBatches()
    {
        // Batches oldest first of 30, 50, 40 and 60 bytes; one version not counted.
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags, ArchiveSize, ArchiveTime) "
            "VALUES (1,1,1,'A',1,8,10,'2020-01-01 10:00:00'), (2,1,1,'B',2,12,20,'2020-01-01 10:00:00'),"
            "(3,1,1,'C',3,8,50,'2020-01-02 10:00:00'), (4,1,1,'D',4,8,40,'2020-01-03 10:00:00'),"
            "(5,1,1,'E',5,8,60,'2020-01-04 10:00:00'), (6,1,1,'F',0,8,99,'2020-01-01 09:00:00')")));
        CDBAPI api(QStringLiteral("cache"), QString());
        QList<CDBVersionEntry> entries;
        QVERIFY(!api.getVersionsToDeleteFromArchiveCache(100, 100, entries));
        QVERIFY(api.getVersionsToDeleteFromArchiveCache(300, 200, entries));
        QStringList ids;
        for (const CDBVersionEntry& entry : entries)
            ids << entry.m_GlobalID.toString();
        ids.sort();
        QCOMPARE(ids, (QStringList{"A", "B", "C", "D"}));
        QCOMPARE(entries.first().m_ArchiveTime.toDateTime().timeSpec(), Qt::UTC);
        QVERIFY(api.getVersionsToDeleteFromArchiveCache(10000, 0, entries));
        QCOMPARE(entries.size(), 5);
    }

    void versionTree_data()
    {
        QTest::addColumn<QString>("links"); // (version, parent, flags)
        QTest::addColumn<QList<quint32>>("leaves");
        QTest::addColumn<QList<quint32>>("conflicts");
        QTest::newRow("fork") << "(2,1,0),(3,1,0)" << QList<quint32>{2, 3} << QList<quint32>{2, 3};
        QTest::newRow("line") << "(2,1,0),(3,2,0)" << QList<quint32>{3} << QList<quint32>{};
        QTest::newRow("resolved link counts only as a parent") << "(2,1,0),(3,1,1)" << QList<quint32>{2}
                                                                << QList<quint32>{2};
    }

    void versionTree()
    {
        QFETCH(QString, links);
        QFETCH(QList<quint32>, leaves);
        QFETCH(QList<quint32>, conflicts);
        QVERIFY(m_Database.runSql(versions({{1, "1", 0}, {2, "2", 0}, {3, "3", 0}}) +
                                  QStringLiteral("; INSERT INTO kl2.tbl_parentversion (VersionID, ParentID, Flags, "
                                                 "SpaceID, FileID) SELECT a, b, c, 1, 1 FROM (SELECT 0 a, 0 b, 0 c "
                                                 "UNION ALL VALUES %1) AS x WHERE a > 0")
                                      .arg(links)));
        CDBAPI api(QStringLiteral("tree"), QString());
        QList<quint32> found;
        QCOMPARE(api.getVersionTreeLeafNodes(1, 1, found, true), !leaves.isEmpty());
        QCOMPARE(found, leaves);
        QList<quint32> parallel;
        QCOMPARE(api.getConflictedVersions(1, 1, parallel, false), !conflicts.isEmpty());
        QCOMPARE(parallel, conflicts);
        QList<QByteArray> globalIDs;
        QVERIFY(api.getConflictedGlobalVersionIDsByID(1, 1, globalIDs));
        QCOMPARE(globalIDs.size(), leaves.size());
        QList<quint32> withTwo{2};
        api.getVersionTreeLeafNodes(1, 1, withTwo, false);
        QCOMPARE(withTwo.count(2u), 1);
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBAPIVersionRows)
#include "tst_CDBAPIVersionRows.moc"
