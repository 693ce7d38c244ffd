#include <QtTest>

#include "CDBTestHelpers.h"
#include "CFileTreeFixture.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "dbapi/CDBFileSystemAPI.h"

using namespace FileTree;

namespace
{
QStringList places(const QList<CKLFileInfo>& records)
{
    QStringList result;
    for (const CKLFileInfo& record : records)
        result << record.m_Path + record.m_Name;
    return result;
}
} // namespace

class tst_CDBFileSystemAPILists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }
    void init()
    {
        // Beside the tree: a file whose version on disk is deleted, one not on
        // the disk yet, and times with milliseconds.
        QVERIFY(m_Database.clearTables() && m_Database.runSql(treeSql() + QStringLiteral(
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, CurrentVersionID, CurrentVersionInFSID, Created, "
            "FSID) VALUES (20, 1, '/docs/', 'deleted.txt', 0, 21, 21, 1000, 20), (22, 1, '/docs/sub/', 'pending.txt', 0, "
            "23, NULL, 1999, 22), (24, 1, '/', 'docsX', 1, NULL, NULL, 1000, 24);"
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, VersionNo, Flags, Size, Created) VALUES "
            "(21, 1, 20, 1, 2, 5, 1000), (23, 1, 22, 1, 12, 7, 2999);"
            "UPDATE kl2.tbl_file SET FSID = 100 WHERE ID = 3;")));
    }

    void equalizeFiles()
    {
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        QList<CKLFileInfo> files;
        QVERIFY(api.getAllFilesForEqualize(1, files));
        // Live files whose version on disk is live, by file-system id.
        QCOMPARE(places(files), QStringList({"/docs/sub/b.txt", "/docs/a.txt"}));
        const CKLFileInfo& a = files.at(1);
        QCOMPARE(a.m_Origin, 1);
        QVERIFY(a.m_VersionFlag4);
        QCOMPARE(a.m_Size, qint64(10));
        QCOMPARE(a.m_FileID, 3u);
        QCOMPARE(a.m_VersionID, 10u);
        QCOMPARE(a.m_FSID, quint64(100));
        QCOMPARE(a.m_Fingerprint, QByteArray("fp10"));
        QCOMPARE(a.m_Created, QDateTime::fromSecsSinceEpoch(1, Qt::UTC));
        QCOMPARE(a.m_Modified, QDateTime::fromSecsSinceEpoch(2, Qt::UTC));
        auto* failure = caught<CException>([&] { api.getAllFilesForEqualize(1, files); });
        QVERIFY(failure);
        delete failure;
        QList<CKLFileInfo> none;
        QVERIFY(!api.getAllFilesForEqualize(2, none));
        QVERIFY(none.isEmpty());
    }

    // Times outside the 32-bit second count come back as they went in.
    void timesBeyondThirtyTwoBits()
    {
        const QDateTime future(QDate(2191, 5, 6), QTime(7, 8, 9), Qt::UTC);
        const QDateTime past(QDate(1938, 1, 2), QTime(3, 4, 5), Qt::UTC);
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        QList<AEvent*> events;
        QVERIFY(api.createFile(1, "/archive/", "old.txt", 1, "DEV", future, past, 1, events, false));
        release(events);
        QList<CKLFileInfo> files;
        QVERIFY(api.getAllFilesForEqualize(1, files));
        QCOMPARE(places(files).first(), QStringLiteral("/archive/old.txt"));
        QCOMPARE(files.first().m_Created, future);
        QCOMPARE(files.first().m_Modified, past);
    }

    void equalizeDirectories()
    {
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        QList<CKLFileInfo> dirs;
        QVERIFY(api.getAllDirsForEqualize(1, dirs));
        // Never the root, never a trashed one, never one not on the disk.
        QCOMPARE(places(dirs), QStringList({"/docs", "/docs/sub", "/archive"}));
        QVERIFY(dirs.first().m_IsDir);
        QCOMPARE(dirs.first().m_Size, qint64(0));
    }

    // The server sorts these listings by short keys; long names that differ
    // only past them, under one FSID, still come in the records' own order,
    // and the connection's later statements sort by the full keys again.
    void longNamesUnderOneIdentity()
    {
        const QString prefix(100, QLatin1Char('n'));
        // Row ids run against the name order, so that no order the server
        // falls back to can pass for the right one.
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, CurrentVersionID, CurrentVersionInFSID, "
            "Created, FSID) VALUES (40, 1, '/', '%1c', 0, 50, 50, 1000, 77), (41, 1, '/', '%1B', 0, 51, 51, 1000, 77), "
            "(42, 1, '/', '%1a', 0, 52, 52, 1000, 77), (43, 1, '/', '%1z', 1, NULL, 4294967295, 1000, 78), "
            "(44, 1, '/', '%1y', 1, NULL, 4294967295, 1000, 78);"
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, VersionNo, Flags, Size, Created) VALUES "
            "(50, 1, 40, 1, 0, 1, 1000), (51, 1, 41, 1, 0, 1, 1000), (52, 1, 42, 1, 0, 1, 1000);")
                                      .arg(prefix)));
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        QList<CKLFileInfo> files;
        QList<CKLFileInfo> dirs;
        QVERIFY(api.getAllFilesForEqualize(1, files));
        QVERIFY(api.getAllDirsForEqualize(1, dirs));
        QStringList sameIdentity;
        for (const CKLFileInfo& file : qAsConst(files)) {
            if (file.m_FSID == 77)
                sameIdentity << file.m_Name.mid(prefix.size());
        }
        QCOMPARE(sameIdentity, QStringList({"a", "B", "c"}));
        QCOMPARE(places(dirs).mid(dirs.size() - 2), QStringList({"/" + prefix + "y", "/" + prefix + "z"}));

        QSqlQuery length(api.getConnection().getConnection());
        QVERIFY(length.exec(QStringLiteral("SELECT @@SESSION.max_sort_length = @@GLOBAL.max_sort_length")));
        QVERIFY(length.next());
        QCOMPARE(length.value(0).toInt(), 1);
    }

    // Below /docs/ only: not the directory itself, not a sibling whose name begins alike.
    void pendingContent()
    {
        QVERIFY(m_Database.runSql("INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, CurrentVersionInFSID) "
                                  "VALUES (30, 1, '/docs/', 'newdir', 1, NULL), (31, 1, '/docsX/', 'x', 1, NULL)"));
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        QList<CKLFileInfo> dirs;
        QList<CKLFileInfo> files;
        QVERIFY(api.getNonCurrentDirContentInFS(1, "/docs/", dirs, files));
        QCOMPARE(places(dirs), QStringList({"/docs/newdir"}));
        QCOMPARE(places(files), QStringList({"/docs/sub/pending.txt"}));
        QCOMPARE(files.first().m_VersionID, 23u);
        QCOMPARE(files.first().m_Modified, QDateTime::fromSecsSinceEpoch(2, Qt::UTC));
        QVERIFY(files.first().m_VersionFlag4);
    }

    // A wildcard in a directory's name stands for itself.
    void pendingContentOfWildcardNames_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("lookalike");
        QTest::newRow("underscore") << "a_b" << "aXb";
        QTest::newRow("percent") << "a%" << "ab";
        QTest::newRow("backslash") << "a\\b" << "a\\\\b";
    }

    void pendingContentOfWildcardNames()
    {
        QFETCH(QString, directory);
        QFETCH(QString, lookalike);
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        QList<AEvent*> events;
        QVERIFY(api.createDirectory(1, "/", directory, 0, "DEV", QDateTime::currentDateTimeUtc(), events, false));
        release(events);
        QVERIFY(api.createDirectory(1, "/", lookalike, 0, "DEV", QDateTime::currentDateTimeUtc(), events, false));
        release(events);
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_file (SpaceID, Path, Name, Flags) SELECT 1, "
                                                 "CONCAT('/', Name, '/'), 'inside', 1 FROM kl2.tbl_file WHERE ID > 24")));
        QList<CKLFileInfo> dirs;
        QList<CKLFileInfo> files;
        api.getNonCurrentDirContentInFS(1, QLatin1Char('/') + directory + QLatin1Char('/'), dirs, files);
        QCOMPARE(places(dirs), QStringList({QLatin1Char('/') + directory + QStringLiteral("/inside")}));
    }

    void resetMarks()
    {
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        CMessageCapture capture;
        QVERIFY(api.resetCurrentVersionInFSID(1, "/home/u/space", {"/home/u/space/docs/a.txt", "/home/u/space/none",
                                                                    "/home/u/space/docs/sub"}));
        QVERIFY(capture.contains("does not exist"));
        QCOMPARE(single(m_Database, "SELECT COUNT(*) FROM kl2.tbl_file WHERE ID IN (3, 4) AND CurrentVersionInFSID IS "
                                    "NULL"),
                 QStringLiteral("2"));
        QVERIFY(!api.resetCurrentVersionInFSID(1, "/home/u/space", {}));
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBFileSystemAPILists)
#include "tst_CDBFileSystemAPILists.moc"
