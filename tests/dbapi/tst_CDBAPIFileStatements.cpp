#include <QtTest>

#include "CDBTestHelpers.h"
#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBParentVersionEntry.h"
#include "dbapi/CDBVersionEntry.h"
#include "dbapi/raiseDBExceptions.h"

namespace
{
QStringList column(CDBAPI& api, QSqlQuery* query, int index = 0)
{
    QStringList values;
    if (api.executeQuery(query))
        while (query->next())
            values << (query->value(index).isNull() ? QStringLiteral("NULL") : query->value(index).toString());
    return values;
}

// Two spaces with the same folder names; "a_b" has a sibling "aXb" that a
// pattern for "a_b" must never reach.
const char* const s_Tree =
    "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, GlobalID, TrashTime, CurrentVersionID, "
    "CurrentVersionInFSID) VALUES "
    "(1, 1, '', '/', 1, 'R1', NULL, NULL, 4294967295),"
    "(2, 1, '/', 'a_b', 1, 'D1', NULL, NULL, 4294967295),"
    "(3, 1, '/a_b/', 'x', 0, 'F1', NULL, 101, 101),"
    "(4, 1, '/a_b/', 'c', 5, 'D2', NULL, NULL, 4294967295),"
    "(5, 1, '/a_b/c/', 'd', 4, 'F2', NULL, 102, NULL),"
    "(6, 1, '/', 'aXb', 1, 'D3', NULL, NULL, 4294967295),"
    "(7, 1, '/aXb/', 'y', 0, 'F3', NULL, 103, 103),"
    "(8, 1, '/', 'gone', 3, 'T1', 100, NULL, NULL),"
    "(9, 1, '/', 'gone', 3, 'T2', 300, NULL, NULL),"
    "(10, 1, '/', 'old', 6, 'T3', 200, NULL, NULL),"
    "(11, 2, '', '/', 1, 'R2', NULL, NULL, 4294967295),"
    "(12, 2, '/', 'a_b', 1, 'E1', NULL, NULL, 4294967295),"
    "(13, 2, '/a_b/', 'x', 0, 'E2', NULL, 201, 201)";
} // namespace

// The file, version, parent-version and meta rows, the current version and
// the version on disk, and the counts and sizes of a space.
class tst_CDBAPIFileStatements : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }
    void init()
    {
        QVERIFY(m_Database.clearTables());
        QVERIFY(m_Database.runSql(QLatin1String(s_Tree)));
    }

    void entriesByPathAndName()
    {
        CDBAPI api(QStringLiteral("FileSystem"), QString());
        QSqlQuery* live = api.getPreparedPathExistingFileEntryFlagsQuery();
        auto find = [&](quint32 spaceID, const QString& path, const QString& name) {
            live->bindValue(QStringLiteral(":fSpaceID"), spaceID);
            live->bindValue(QStringLiteral(":fPath"), path);
            live->bindValue(QStringLiteral(":fName"), name);
            return column(api, live, 2).join(QLatin1Char(','));
        };
        QCOMPARE(find(1, QString(QLatin1String("")), QStringLiteral("/")), QStringLiteral("R1"));
        QCOMPARE(find(1, QStringLiteral("/a_b/"), QStringLiteral("c")), QStringLiteral("D2"));
        QCOMPARE(find(1, QStringLiteral("/"), QStringLiteral("gone")), QString()); // trashed
        // Names differ from their twins that differ only in letter case or in a trailing blank.
        QCOMPARE(find(1, QStringLiteral("/"), QStringLiteral("a_b ")), QString());

        QSqlQuery* deleted = api.getPreparedDirDeletedFileIDsForUpdateQuery();
        deleted->bindValue(QStringLiteral(":fSpaceID"), 1u);
        deleted->bindValue(QStringLiteral(":fPath"), QStringLiteral("/"));
        deleted->bindValue(QStringLiteral(":fName"), QStringLiteral("gone"));
        QCOMPARE(column(api, deleted, 1), QStringList({"T2"})); // the one trashed last

        QSqlQuery* ex = api.getPreparedPathExistsExQuery();
        ex->bindValue(QStringLiteral(":fSpaceID"), 1u);
        ex->bindValue(QStringLiteral(":fPath"), QStringLiteral("/a_b/c/"));
        ex->bindValue(QStringLiteral(":fName"), QStringLiteral("d"));
        QCOMPARE(column(api, ex, 4), QStringList({"NULL"}));
    }

    void contentBelowADirectory()
    {
        CDBAPI api(QStringLiteral("FileSystem"), QString());
        // The caller escapes the directory's path before it appends the wildcard.
        const QString pattern = QStringLiteral("/a\\_b/%");
        QSqlQuery* paths = api.getPreparedExistingDirContentPathsQuery();
        paths->bindValue(QStringLiteral(":fSpaceID"), 1u);
        paths->bindValue(QStringLiteral(":fPath"), pattern);
        QCOMPARE(column(api, paths), QStringList({"/a_b/", "/a_b/c/"}));
        QSqlQuery* ids = api.getPreparedExistingDirContentIDsForUpdateQuery();
        ids->bindValue(QStringLiteral(":fSpaceID"), 1u);
        ids->bindValue(QStringLiteral(":fPath"), pattern);
        QCOMPARE(column(api, ids), QStringList({"3", "4", "5"}));
        // Entries right below the root, and the root itself, are never content of a pattern.
        QSqlQuery* globalIDs = api.getPreparedExistingDirContentGlobalIDsQuery();
        globalIDs->bindValue(QStringLiteral(":fSpaceID"), 1u);
        globalIDs->bindValue(QStringLiteral(":fPath"), QStringLiteral("/%"));
        QCOMPARE(column(api, globalIDs), QStringList({"F1", "D2", "F2", "F3"}));

        QList<quint32> trashed({99u});
        QVERIFY(api.getTrashedFiles(1, trashed));
        QCOMPARE(trashed, QList<quint32>({10u}));
        QVERIFY(api.getTrashedFiles(2, trashed));
        QVERIFY(trashed.isEmpty());

        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_file (SpaceID, Path, Name, Flags) VALUES (1, '%1', "
                                                 "'cut', 0), (1, '%2/', 'whole', 0)")
                                      .arg(QString(240, QLatin1Char('p')), QString(239, QLatin1Char('p')))));
        QSqlQuery* invalid = api.getPreparedGetInvalidPathsQuery();
        invalid->bindValue(QStringLiteral(":fSpaceID"), 1u);
        invalid->bindValue(QStringLiteral(":fFlags"), 0u);
        QCOMPARE(column(api, invalid, 2), QStringList({"cut"}));
    }

    void movesAndFileSystemIdentity()
    {
        CDBAPI api(QStringLiteral("FileSystem"), QString());
        QSqlQuery* path = api.getPreparedUpdateFileEntriesPathQuery();
        path->bindValue(QStringLiteral(":fSpaceID"), 1u);
        path->bindValue(QStringLiteral(":fPath"), QStringLiteral("/a_b/"));
        path->bindValue(QStringLiteral(":fPath_1"), QStringLiteral("/z/"));
        QVERIFY(api.executeQuery(path));
        QCOMPARE(api.getConnection().numRowsAffected(*path), 2);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_file WHERE Path = '/a_b/'")), QStringLiteral("1"));

        QSqlQuery* move = api.getPreparedMoveAndRenameFileEntryByGlobalIDQuery();
        move->bindValue(QStringLiteral(":fSpaceID"), 1u);
        move->bindValue(QStringLiteral(":fGlobalID"), QByteArray("F3"));
        move->bindValue(QStringLiteral(":fName_1"), QStringLiteral("y2"));
        move->bindValue(QStringLiteral(":fPath_1"), QStringLiteral("/z/"));
        QVERIFY(api.executeQuery(move));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CONCAT(Path, Name) FROM kl2.tbl_file WHERE ID = 7")), QStringLiteral("/z/y2"));

        QSqlQuery* fsid = api.getPreparedSetFSIDByIDQuery();
        fsid->bindValue(QStringLiteral(":fID"), 7u);
        fsid->bindValue(QStringLiteral(":fFSID"), Q_UINT64_C(8589934593));
        QVERIFY(api.executeQuery(fsid));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT FSID FROM kl2.tbl_file WHERE ID = 7")), QStringLiteral("8589934593"));
    }

    void versionOnDisk_data()
    {
        QTest::addColumn<quint32>("fileID");
        QTest::addColumn<quint32>("versionID");
        QTest::addColumn<QString>("stored");
        QTest::newRow("no version on disk") << 3u << 0u << "NULL";
        QTest::newRow("a version") << 5u << 102u << "102";
        QTest::newRow("the value it has") << 3u << 101u << "101";
        QTest::newRow("directory present") << 4u << 4294967295u << "4294967295";
    }

    void versionOnDisk()
    {
        QFETCH(quint32, fileID);
        QFETCH(quint32, versionID);
        QFETCH(QString, stored);
        CDBAPI api(QStringLiteral("Synchronizer"), QString());
        QVERIFY(api.setCurrentVersionInFS(1, fileID, versionID));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT IFNULL(CurrentVersionInFSID, 'NULL') FROM kl2.tbl_file WHERE ID = %1")
                                        .arg(fileID)),
                 stored);
    }

    void versionOnDiskNeedsExactlyOneRow()
    {
        CDBAPI api(QStringLiteral("Synchronizer"), QString());
        // A file of another space, an unknown file, an unknown version.
        for (auto body : std::initializer_list<std::function<void()>>{
                 [&] { api.setCurrentVersionInFS(1, 13, 201); }, [&] { api.unsetCurrentVersionInFS(1, 999); },
                 [&] { api.setCurrentVersionInFS(1, QByteArray("nowhere")); }}) {
            auto* exception = caught<Exceptions::CDBAPIException>(body);
            QVERIFY(exception);
            QCOMPARE(exception->getPrimaryErrorCode(), 20);
            QCOMPARE(exception->getSecondaryErrorCode(), 203);
            QCOMPARE(QString::fromLatin1(exception->getSubException()), QStringLiteral("No or multiple entries found."));
            QVERIFY(QString::fromLocal8Bit(exception->getDetails()).contains(QStringLiteral("]\nQuery: UPDATE tbl_file")));
            delete exception;
        }
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CurrentVersionInFSID FROM kl2.tbl_file WHERE ID = 13")),
                 QStringLiteral("201"));

        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID) VALUES (104, 1, 5, 'V104'), (202, 2, 13, 'V104')")));
        QVERIFY(api.setCurrentVersionInFS(1, QByteArray("V104")));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(IFNULL(CurrentVersionInFSID, 'NULL') ORDER BY ID) FROM "
                                                   "kl2.tbl_file WHERE ID IN (5, 13)")),
                 QStringLiteral("104,201"));
        quint32 current = 0;
        QVERIFY(api.getCurrentVersionID(1, QByteArray("F2"), current, true));
        QCOMPARE(current, 102u);
        auto* exception = caught<Exceptions::CDBAPIException>([&] {
            api.getCurrentVersionID(2, QByteArray("F2"), current, false);
        });
        QVERIFY(exception);
        delete exception;
    }

    void directorySubtreeLeavesTheDisk()
    {
        CDBAPI api(QStringLiteral("Synchronizer"), QString());
        QSqlQuery* reset = api.getPreparedResetCurrentVersionInFSIDByPath();
        reset->bindValue(QStringLiteral(":fSpaceID"), 1u);
        reset->bindValue(QStringLiteral(":fPath"), QStringLiteral("/"));
        reset->bindValue(QStringLiteral(":fName"), QStringLiteral("a_b"));
        reset->bindValue(QStringLiteral(":fPath_1"), QStringLiteral("/a\\_b/%"));
        QVERIFY(api.executeQuery(reset));
        // The folder, x, c and d (already off the disk, but matched).
        QCOMPARE(api.getConnection().numRowsAffected(*reset), 4);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(ID ORDER BY ID) FROM kl2.tbl_file WHERE "
                                                   "CurrentVersionInFSID IS NULL")),
                 QStringLiteral("2,3,4,5,8,9,10"));

        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, Size, Created, Flags) VALUES (101, 1, 3, 11, 1, 0), "
            "(102, 1, 5, 22, 2, 4), (103, 1, 7, 33, 3, 0)")));
        QSqlQuery* files = api.getPreparedGetNonCurrentDirContentInFSFiles();
        files->bindValue(QStringLiteral(":fSpaceID"), 1u);
        files->bindValue(QStringLiteral(":fPath"), QStringLiteral("/%"));
        QCOMPARE(column(api, files, 6), QStringList({"11", "22"}));
        QSqlQuery* dirs = api.getPreparedGetNonCurrentDirContentInFSDirs();
        dirs->bindValue(QStringLiteral(":fSpaceID"), 1u);
        dirs->bindValue(QStringLiteral(":fPath"), QStringLiteral("/%"));
        QCOMPARE(column(api, dirs, 2), QStringList({"a_b", "c"}));
    }

    void archiveFigures()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, Flags, ArchiveSize, ArchiveTime) VALUES "
            "(1, 1, 3, 'A', 8, 1099511627776, '2026-01-01 10:00:00'), (2, 1, 3, 'B', 12, 5, NULL), "
            "(3, 2, 13, 'C', 8, -1, '2026-01-01 10:00:00'), (4, 1, 5, 'D', 10, 7, NULL), (5, 1, 5, 'E', 24, 7, NULL), "
            "(6, 1, 5, 'F', 8, 0, '2026-01-01 10:00:00'), (7, 1, 5, 'G', 0, 9, NULL)")));
        CDBAPI api(QStringLiteral("ArchiveManager"), QString());
        qint64 size = -1;
        QVERIFY(api.getArchiveSize(size));
        QCOMPARE(size, Q_INT64_C(1099511627781));
        QList<CDBVersionEntry> incomplete;
        QVERIFY(api.getVersionsWithoutArchiveSizeOrArchiveTime(incomplete));
        QCOMPARE(incomplete.size(), 2);
        QCOMPARE(incomplete.at(0).m_GlobalID.toByteArray(), QByteArray("B"));
        QCOMPARE(incomplete.at(1).m_GlobalID.toByteArray(), QByteArray("C"));
        QCOMPARE(incomplete.at(1).m_ArchiveTime.toDateTime(), QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC));
        QVERIFY(incomplete.at(0).m_ArchiveFingerprint.isNull());

        QVERIFY(m_Database.runSql(QStringLiteral("UPDATE kl2.tbl_version SET Flags = 0")));
        QVERIFY(api.getArchiveSize(size));
        QCOMPARE(size, Q_INT64_C(0));
        QVERIFY(api.getVersionsWithoutArchiveSizeOrArchiveTime(incomplete));
        QCOMPARE(incomplete.size(), 2); // nothing found: the list as it was

        QSqlQuery* all = api.getPreparedUpdateArchiveTime();
        all->bindValue(QStringLiteral(":vArchiveTime"), QVariant(QVariant::DateTime));
        QVERIFY(api.executeQuery(all));
        QCOMPARE(api.getConnection().numRowsAffected(*all), 7);
    }

    void currentVersionsToDownload()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, Flags, ArchiveSize) VALUES "
            "(101, 1, 3, 'V1', 16, 10), (102, 1, 5, 'V2', 8, 20), (103, 1, 7, 'V3', 0, 30), (100, 1, 3, 'V0', 0, 5);"
            "UPDATE kl2.tbl_file SET CurrentVersionID = 104 WHERE ID = 10;"
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, Flags) VALUES (104, 1, 10, 'V4', 0)")));
        CDBAPI api(QStringLiteral("SpaceModel"), QString());
        QSqlQuery* query = api.getPreparedGetDownloadEntriesCurrent();
        query->bindValue(QStringLiteral(":fSpaceID"), 1u);
        // Not archived current versions of live files; a corrupted one is listed too.
        QCOMPARE(column(api, query, 1), QStringList({"V1", "V3"}));

        QSqlQuery* pattern = api.getPreparedGetVersionsByGlobalIDPatternQuery();
        pattern->bindValue(QStringLiteral(":fSpaceID"), 1u);
        pattern->bindValue(QStringLiteral(":vGlobalID"), QByteArray("V%"));
        QCOMPARE(column(api, pattern).size(), 5);
        QSqlQuery* space = api.getPreparedGetVersionSpaceByGlobalIDQuery();
        space->bindValue(QStringLiteral(":vGlobalID"), QByteArray("V3"));
        QCOMPARE(column(api, space), QStringList({"1"}));
    }

    void parentLinksAndMetaRows()
    {
        CDBAPI api(QStringLiteral("FileSystem"), QString());
        CDBParentVersionEntry link;
        link.m_SpaceID = 1u;
        link.m_FileID = 3u;
        link.m_VersionID = 102u;
        link.m_ParentID = 100u;
        link.m_Flags = 0u;
        link.m_DisplayParentID = 100u;
        link.m_ClonedVersionID = 0u;
        quint32 first = 0;
        quint32 second = 0;
        QVERIFY(api.insertParentVersionEntry(link, first));
        link.m_ParentID = 101u;
        QVERIFY(api.insertParentVersionEntry(link, second));
        QVERIFY(first > 0 && second != first);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CONCAT_WS(',', SpaceID, FileID, VersionID, ParentID, Flags, "
                                                   "DisplayParentID, ClonedVersionID) FROM kl2.tbl_parentversion WHERE ID = %1")
                                        .arg(second)),
                 QStringLiteral("1,3,102,101,0,100,0"));
        // Both links of the version go; that is not exactly one.
        QVERIFY(!api.deleteParentVersionEntry(1, 3, 102));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_parentversion")), QStringLiteral("0"));
        QVERIFY(api.insertParentVersionEntry(link, first));
        qint32 rows = -1;
        QVERIFY(api.deleteParentVersionEntry(link, rows));
        QCOMPARE(rows, 1);
        QVERIFY(!api.deleteParentVersionEntriesByFileID(1, 3));

        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_versionmeta (SpaceID, FileID, VersionID, GlobalID) VALUES (1, 3, 101, 'M1'), "
            "(1, 3, 102, 'M2'), (1, 5, 103, 'M3'), (2, 3, 101, 'M4');"
            "INSERT INTO kl2.tbl_filemeta (SpaceID, FileID) VALUES (1, 3), (1, 5), (2, 3)")));
        QVERIFY(api.deleteVersionMetaEntries(1, 3, 101));
        QVERIFY(!api.deleteVersionMetaEntries(1, 3, 101));
        QVERIFY(api.deleteVersionMetaEntriesByFileID(1, 3));
        QVERIFY(api.deleteFileMetaEntriesByFileID(1, 3));
        QVERIFY(api.deleteAllVersionMetaEntries(1));
        QVERIFY(api.deleteAllFileMetaEntries(1));
        QVERIFY(!api.deleteAllFileMetaEntries(1));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CONCAT((SELECT GROUP_CONCAT(GlobalID) FROM kl2.tbl_versionmeta), "
                                                   "'/', (SELECT COUNT(*) FROM kl2.tbl_filemeta WHERE SpaceID = 2))")),
                 QStringLiteral("M4/1"));
    }

    void countsAndSizes()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_space (ID) VALUES (3);"
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags) VALUES (30, 3, '', '/', 1);"
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, Size, Flags) VALUES "
            "(101, 1, 3, 4398046511104, 8), (100, 1, 3, 1, 0), (102, 1, 5, 20, 12), (103, 1, 7, 30, 24), "
            "(104, 1, 10, 40, 2), (105, 1, 10, 50, 0)")));
        CDBAPI api(QStringLiteral("SpaceModel"), QString());
        QCOMPARE(api.getSpaceFileCount(1), 3); // x, d (in conflict) and y
        QCOMPARE(api.getSpaceDirCount(1), 4);  // the root, a_b, c and aXb
        QCOMPARE(api.getSpaceDeletedFileCount(1), 1);
        QCOMPARE(api.sumSpaceDeletedFileSize(1), quint64(90)); // every version of the trashed file
        QCOMPARE(api.sumSpaceSize(1), quint64(4398046511104) + 1 + 20 + 50);
        QCOMPARE(api.sumFileSystemSize(1), quint64(4398046511104) + 20 + 30);
        QCOMPARE(api.sumAllSpaceSize(), quint64(4398046511104) + 1 + 20 + 50);
        QCOMPARE(api.getSpaceFileCount(3), 0);
        QCOMPARE(api.getSpaceDirCount(3), 1);
        QCOMPARE(api.sumSpaceSize(3), quint64(0));
        QCOMPARE(api.sumFileSystemSize(99), quint64(0));

        qint32 dirs = 0;
        qint32 files = 0;
        quint64 spaceSize = 0;
        quint64 fileSystemSize = 0;
        QVERIFY(api.getSpaceCountsAndSizes(1, dirs, files, spaceSize, fileSystemSize));
        QCOMPARE(dirs, 4);
        QCOMPARE(files, 3);
        QCOMPARE(spaceSize, api.sumSpaceSize(1));
        QCOMPARE(fileSystemSize, api.sumFileSystemSize(1));
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBAPIFileStatements)
#include "tst_CDBAPIFileStatements.moc"
