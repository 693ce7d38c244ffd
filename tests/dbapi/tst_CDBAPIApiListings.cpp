#include <QtTest>

#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBApiFileEntryInfo.h"
#include "dbapi/CDBApiVersionEntry.h"

namespace
{
QStringList globalIDs(const QList<CDBApiVersionEntry>& versions)
{
    QStringList ids;
    for (const CDBApiVersionEntry& version : versions)
        ids << version.m_GlobalID.toString();
    return ids;
}

QStringList texts(const QList<QVariant>& values)
{
    QStringList result;
    for (const QVariant& value : values)
        result << (value.isNull() ? QStringLiteral("NULL") : value.toString());
    return result;
}

// Space 1 ("S1") with a folder /docs/ holding two files; file "FA" has three
// versions: 1, 2 (parent 1) and 3, a conflict resolution with two parents
// (1 and 2, display parent 2). Space 2 ("S2") has a file with the global ID
// "FA" too.
const char* const s_Rows =
    "INSERT INTO kl2.tbl_space (ID, GlobalID) VALUES (1, 'S1'), (2, 'S2');"
    "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, GlobalID, CreatorID, Created, CurrentVersionID, "
    "CurrentVersionInFSID) VALUES "
    "(1, 1, '', '/', 1, 'ROOT1', 'DEV', 1, NULL, NULL),"
    "(2, 1, '/', 'docs', 1, 'DOCS', 'DEV', 2, NULL, NULL),"
    "(3, 1, '/docs/', 'a.txt', 0, 'FA', 'DEV', 3, 13, 12),"
    "(4, 1, '/docs/', 'b.txt', 4, 'FB', 'DEV', 4, 21, 21),"
    "(5, 1, '/docs/', 'c.txt', 2, 'FC', 'DEV', 5, 31, 31),"
    "(6, 1, '/', 'old', 3, 'OLD', 'DEV', 6, NULL, NULL),"
    "(7, 1, '/', 'nocreator', 1, 'NOC', NULL, 7, NULL, NULL),"
    "(8, 2, '/', 'a.txt', 0, 'FA', 'DEV', 8, 41, 41);"
    "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, CreatorID, VersionNo, Size, Flags) VALUES "
    "(11, 1, 3, 'VA1', 'DEV', 1, 10, 8), (12, 1, 3, 'VA2', 'DEV', -2, 20, 8), (13, 1, 3, 'VA3', 'DEV', 3, 30, 0),"
    "(21, 1, 4, 'VB1', 'DEV', 1, 5, 0), (31, 1, 5, 'VC1', 'DEV', 1, 1, 0), (41, 2, 8, 'VX1', 'DEV', 1, 1, 0),"
    "(14, 1, 3, 'VA4', NULL, 4, 40, 0);"
    "INSERT INTO kl2.tbl_parentversion (SpaceID, FileID, VersionID, ParentID, DisplayParentID, ClonedVersionID) VALUES "
    "(1, 3, 12, 11, 11, 0), (1, 3, 13, 11, 12, 7), (1, 3, 13, 12, 12, 9)";
} // namespace

// What the local socket API reads: files, folders and versions by global IDs
// and paths, the parent links folded into each version.
class tst_CDBAPIApiListings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }
    void init()
    {
        QVERIFY(m_Database.clearTables());
        QVERIFY(m_Database.runSql(QLatin1String(s_Rows)));
    }

    void versionsOfAFileFoldTheirParentLinks()
    {
        CDBAPI api(QStringLiteral("SocketApi"), QString());
        QList<CDBApiVersionEntry> versions;
        versions.append(CDBApiVersionEntry());
        QVERIFY(api.getFileVersionsByGlobalID(QByteArray("FA"), QByteArray("S1"), versions));
        // Ordered by the absolute number; a version without a creator is not listed.
        QCOMPARE(globalIDs(versions), QStringList({"VA1", "VA2", "VA3"}));
        QCOMPARE(texts(versions.at(0).m_DisplayParentVersionNos), QStringList({"NULL"}));
        QCOMPARE(texts(versions.at(1).m_DisplayParentGlobalIDs), QStringList({"VA1"}));
        QCOMPARE(texts(versions.at(2).m_DisplayParentGlobalIDs).size(), 2);
        QCOMPARE(texts(versions.at(2).m_DisplayParentVersionNos), QStringList({"-2", "-2"}));
        QCOMPARE(versions.at(2).m_SpaceGlobalID.toByteArray(), QByteArray("S1"));
        QCOMPARE(versions.at(2).m_FileGlobalID.toByteArray(), QByteArray("FA"));
        QCOMPARE(versions.at(2).m_Size.toLongLong(), Q_INT64_C(30));

        // The same file ID in the other space is another file.
        QVERIFY(api.getFileVersionsByGlobalID(QByteArray("FA"), QByteArray("S2"), versions));
        QCOMPARE(globalIDs(versions), QStringList({"VX1"}));
        QList<CDBApiVersionEntry> none;
        QVERIFY(!api.getFileVersionsByGlobalID(QByteArray("FC"), QByteArray("S1"), none)); // trashed
        QVERIFY(!api.getFileVersionsByGlobalID(QByteArray("FA"), QByteArray("S9"), none));
    }

    void oneVersionByItsGlobalID()
    {
        CDBAPI api(QStringLiteral("SocketApi"), QString());
        CDBApiVersionEntry version;
        QVERIFY(api.getFileVersionByGlobalID(QByteArray("VA3"), QByteArray("FA"), QByteArray("S1"), version));
        QCOMPARE(version.m_VersionNo.toInt(), 3);
        QCOMPARE(texts(version.m_DisplayParentGlobalIDs), QStringList({"VA2", "VA2"}));
        CDBApiVersionEntry first;
        QVERIFY(api.getFileVersionByGlobalID(QByteArray("VA1"), QByteArray("FA"), QByteArray("S1"), first));
        QCOMPARE(texts(first.m_DisplayParentGlobalIDs), QStringList({"NULL"}));
        CDBApiVersionEntry missing;
        QVERIFY(!api.getFileVersionByGlobalID(QByteArray("VX1"), QByteArray("FA"), QByteArray("S1"), missing));
        QVERIFY(missing.m_GlobalID.isNull());
    }

    void versionsOfAFolder()
    {
        CDBAPI api(QStringLiteral("SocketApi"), QString());
        QList<CDBApiVersionEntry> versions;
        QVERIFY(api.getFileVersionsByPath(QByteArray("S1"), QStringLiteral("/docs/"), false, versions));
        QCOMPARE(globalIDs(versions), QStringList({"VA1", "VA2", "VA3", "VB1"}));
        QVERIFY(api.getFileVersionsByPath(QByteArray("S1"), QStringLiteral("/docs/"), true, versions));
        // One record per live file with a current version: a.txt and b.txt (in conflict).
        QCOMPARE(globalIDs(versions), QStringList({"VA3", "VB1"}));
        QCOMPARE(versions.at(0).m_DisplayParentGlobalIDs.size(), 2);
        // An empty folder is an answer, and the list stays as it was.
        QVERIFY(api.getFileVersionsByPath(QByteArray("S1"), QStringLiteral("/nothing/"), true, versions));
        QCOMPARE(versions.size(), 2);
    }

    void foldersByPathAndGlobalID()
    {
        CDBAPI api(QStringLiteral("SocketApi"), QString());
        QList<CDBApiFileEntryInfo> dirs;
        QVERIFY(api.getAllDirsByGlobalSpaceID(QByteArray("S1"), dirs));
        // The root and docs; neither the trashed folder nor the one without a creator.
        QCOMPARE(dirs.size(), 2);
        QCOMPARE(dirs.at(0).m_Name.toString(), QStringLiteral("/"));
        QCOMPARE(dirs.at(1).m_GlobalSpaceID.toByteArray(), QByteArray("S1"));
        QVERIFY(api.getDirContentDirsByPath(QByteArray("S1"), QString(QLatin1String("")), dirs));
        QCOMPARE(dirs.size(), 1);
        QCOMPARE(dirs.at(0).m_GlobalID.toByteArray(), QByteArray("ROOT1"));
        QVERIFY(api.getDirContentDirsByPath(QByteArray("S1"), QStringLiteral("/"), dirs));
        QCOMPARE(dirs.at(0).m_Name.toString(), QStringLiteral("docs"));
        QVERIFY(!api.getDirContentDirsByPath(QByteArray("S2"), QStringLiteral("/"), dirs));

        CDBApiFileEntryInfo dir;
        QVERIFY(api.getDirByGlobalID(QByteArray("S1"), QByteArray("DOCS"), dir));
        QCOMPARE(dir.m_Path.toString(), QStringLiteral("/"));
        QCOMPARE(dir.m_CreatorID.toByteArray(), QByteArray("DEV"));
        CDBApiFileEntryInfo untouched;
        QVERIFY(!api.getDirByGlobalID(QByteArray("S1"), QByteArray("OLD"), untouched));
        QVERIFY(untouched.m_GlobalID.isNull());
    }

    void fileWithItsCurrentAndOnDiskVersion_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("space");
        QTest::addColumn<QString>("expected");
        QTest::newRow("versions differ") << QByteArray("FA") << QByteArray("S1") << "VA3/VA2";
        QTest::newRow("the same version") << QByteArray("FB") << QByteArray("S1") << "VB1/VB1";
        QTest::newRow("trashed") << QByteArray("FC") << QByteArray("S1") << "";
        QTest::newRow("a folder") << QByteArray("DOCS") << QByteArray("S1") << "";
        QTest::newRow("another space") << QByteArray("FB") << QByteArray("S2") << "";
        QTest::newRow("same ID in the other space") << QByteArray("FA") << QByteArray("S2") << "VX1/VX1";
    }

    void fileWithItsCurrentAndOnDiskVersion()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, space);
        QFETCH(QString, expected);
        CDBAPI api(QStringLiteral("SocketApi"), QString());
        CDBApiFileEntryInfo entry;
        entry.m_Permissions = 5u;
        const bool found = api.getFileByGlobalID(file, space, entry);
        QCOMPARE(found, !expected.isEmpty());
        if (!found) {
            QVERIFY(entry.m_GlobalID.isNull());
            return;
        }
        QCOMPARE(entry.m_CurrentVersionGlobalID.toString() + QLatin1Char('/') + entry.m_CurrentVersionInFSGlobalID.toString(),
                 expected);
        QCOMPARE(entry.m_GlobalSpaceID.toByteArray(), space);
        QCOMPARE(entry.m_Permissions.toUInt(), 5u); // what the caller put there
    }

    void parentLinksAreAppended()
    {
        CDBAPI api(QStringLiteral("FileSystem"), QString());
        quint32 cloned = 1;
        QList<quint32> parents;
        QList<quint32> displayParents;
        QVERIFY(api.getParentVersionEntryInfoByVersionID(1, 3, 13, cloned, parents, displayParents));
        QVERIFY(api.getParentVersionEntryInfoByVersionID(1, 3, 13, cloned, parents, displayParents));
        QCOMPARE(parents.size(), 4);
        QCOMPARE(displayParents, QList<quint32>({12u, 12u, 12u, 12u}));
        QCOMPARE(cloned, 9u); // the last row read
        QVERIFY(!api.getParentVersionEntryInfoByVersionID(1, 3, 11, cloned, parents, displayParents));
        QCOMPARE(parents.size(), 4);
        QCOMPARE(cloned, 9u);
    }

    void versionLimitNeverChoosesTheCurrentVersion_data()
    {
        QTest::addColumn<QString>("numbers");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("four of three") << "1,2,3,4" << 4 << "L1";
        QTest::newRow("three of three") << "1,2,3" << 3 << "";
        QTest::newRow("the oldest is current") << "1,2,3,4" << 1 << "";
        QTest::newRow("unsynchronized ones do not count") << "1,2,3,-4,0" << 3 << "";
    }

    void versionLimitNeverChoosesTheCurrentVersion()
    {
        QFETCH(QString, numbers);
        QFETCH(int, current);
        QFETCH(QString, chosen);
        QVERIFY(m_Database.clearTables());
        QString sql = QStringLiteral("INSERT INTO kl2.tbl_space (ID, VersionCount) VALUES (1, 3);"
                                     "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, CurrentVersionID) VALUES "
                                     "(1, 1, '/', 'f', %1);")
                          .arg(current);
        int id = 0;
        for (const QString& number : numbers.split(QLatin1Char(','))) {
            ++id;
            sql += QStringLiteral("INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags) VALUES "
                                  "(%1, 1, 1, 'L%2', %2, 0);")
                       .arg(id)
                       .arg(number);
        }
        // A deleted version neither counts nor is chosen.
        sql += QStringLiteral("INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags) VALUES "
                              "(99, 1, 1, 'GONE', 9, 2);");
        QVERIFY(m_Database.runSql(sql));
        CDBAPI api(QStringLiteral("Synchronizer"), QString());
        QByteArray globalID("kept");
        QCOMPARE(api.getVersionToDeleteByVersionLimit(1, 1, globalID), !chosen.isEmpty());
        QCOMPARE(globalID, chosen.isEmpty() ? QByteArray("kept") : chosen.toLatin1());
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBAPIApiListings)
#include "tst_CDBAPIApiListings.moc"
