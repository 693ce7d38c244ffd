#include <QtTest>

#include "CDBTestHelpers.h"
#include "CTestDatabase.h"
#include "dbapi/CDBConnection.h"
#include "dbapi/CDBSpaceModelAPI.h"
#include "dbapi/CFileEntry.h"
#include "dbapi/CPathEntry.h"
#include "dbapi/CVersionEntry.h"
#include "dbapi/CVersionMetaEntry.h"

namespace
{
// A folder name with LIKE's wildcards, its escape, a quote, an accent and a
// character outside the BMP: it must be found as it stands.
const QString s_Folder = QStringLiteral("/a_b%\\'\u00e9\U0001F600/");
const QString s_Lookalike = QStringLiteral("/aXbY\\'\u00e9\U0001F600/");

QString sqlText(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// Device D1 of anna is registered in two spaces; DX has no device row.
QString folderRows()
{
    return QStringLiteral(
               "INSERT INTO kl2.tbl_user (ID, SpaceID, UserName) VALUES (1, 1, 'anna'), (2, 2, 'anna2');"
               "INSERT INTO kl2.tbl_device (SpaceID, UserID, GlobalID) VALUES (1, 1, 'D1'), (2, 2, 'D1');"
               "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, CreatorID, Created, CurrentVersionID, "
               "CurrentVersionInFSID, GlobalID) VALUES "
               "(1, 1, %1, 'Zc', 5, 'D1', 1000, NULL, 0, 'F1'), (2, 1, %1, 'Yf', 4, 'D1', 1, 21, 21, 'F2'), "
               "(3, 1, %1, 'Xd', 1, 'D1', 1, NULL, 0, 'F3'), (4, 1, %1, 'b', 0, 'D1', 1, 41, 0, 'F4'), "
               "(5, 1, %1, 'a', 0, 'D1', 1, 51, 51, 'F5'), (6, 1, %1, 't', 2, 'DX', 1, 61, 0, 'F6'), "
               "(7, 1, %1, 'nodevice', 0, 'DX', 1, 71, 0, 'F7'), (8, 1, %2, 'other', 0, 'D1', 1, 81, 0, 'F8'), "
               "(9, 1, %3, 'deep', 0, 'D1', 1, 91, 0, 'F9'), (10, 1, %1, 'tf', 3, 'D1', 1, NULL, 0, 'F10'), "
               "(11, 1, %1, 't2', 6, 'D1', 1, 111, 0, 'F11');"
               "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, CreatorID, GlobalID, VersionNo, Flags, Size, "
               "Created) VALUES "
               "(21, 1, 2, 'D1', 'V21', 4, 0, 210, 1262347200250), (41, 1, 4, 'D1', 'V41', 1, 8, 410, 5), "
               "(51, 1, 5, 'D1', 'V51', 2, 0, 510, 5), (61, 1, 6, 'DX', 'V61', 1, 0, 610, 5), "
               "(71, 1, 7, 'DX', 'V71', 1, 0, 710, 5), (81, 1, 8, 'D1', 'V81', 1, 0, 1, 5), "
               "(91, 1, 9, 'D1', 'V91', 1, 0, 1, 5), (111, 1, 11, 'D1', 'V111', 1, 0, 1110, 5)")
        .arg(sqlText(s_Folder), sqlText(s_Lookalike), sqlText(s_Folder + QStringLiteral("Xd/")));
}

// Versions of file 2: 26 has the display parents 24 (2) and 21 (4); 21 was
// cloned from 22 (3); 22 and 23 share the number 3 and have a parent each;
// 27's creator has no device row. D1 is in two spaces under two names: each
// version is listed once, with the name of its own space's member.
const char* const s_Versions =
    "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, CreatorID, GlobalID, VersionNo, Flags) VALUES "
    "(22, 1, 2, 'D1', 'V22', 3, 0), (23, 1, 2, 'D1', 'V23', -3, 4), (24, 1, 2, 'D1', 'V24', 2, 0), "
    "(25, 1, 2, 'D1', 'V25', 1, 0), (26, 1, 2, 'D1', 'V26', 5, 0), (27, 1, 2, 'DX', 'V27', 6, 0);"
    "INSERT INTO kl2.tbl_parentversion (SpaceID, FileID, VersionID, DisplayParentID, ClonedVersionID) VALUES "
    "(1, 2, 26, 24, NULL), (1, 2, 26, 21, NULL), (1, 2, 21, NULL, 22), (1, 2, 23, 25, NULL), "
    "(1, 2, 22, 24, NULL);"
    "INSERT INTO kl2.tbl_versionmeta (SpaceID, VersionID, Type, Name, Value, Created, CreatorID, GlobalID) VALUES "
    "(1, 21, 'T', 'Comment', 'old', 1000, 'D1', 'M1'), (1, 21, 'T', 'Comment', 'new \u00e9', 2000, 'D1', 'M2'), "
    "(1, 21, 'T', 'Comment', 'lost', 3000, 'DX', 'M3')";

const char* const s_Packages =
    "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags) VALUES (30, 1, '/p/', 'n', 0), "
    "(31, 1, '/p/', 'm', 0), (32, 2, '/q/', 'o', 0);"
    "INSERT INTO kl2.tbl_version (SpaceID, FileID, GlobalID) VALUES (1, 30, 'PK_1a'), (1, 30, 'PK_1b'), "
    "(1, 31, 'PKX1c'), (2, 32, 'PK_1d')";

QString describe(const CPathEntry& entry)
{
    return QStringLiteral("%1:%2%3%4 v%5 c%6 fs%7 %8")
        .arg(entry.getName())
        .arg(entry.isFile() ? QStringLiteral("file") : QStringLiteral("folder"))
        .arg(entry.isConflicted() ? QStringLiteral("!") : QString())
        .arg(entry.isArchived() ? QStringLiteral("A") : QString())
        .arg(entry.getVersionNumber())
        .arg(entry.getCurrentVersionID())
        .arg(entry.getCurrentInFSVersionID())
        .arg(entry.getCreator());
}
} // namespace

// The folders, files and versions the file views read.
class tst_CDBSpaceModelFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }
    void init() { QVERIFY(m_Database.clearTables()); }

    void folderListings_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("conflicted folders, conflicted files, folders, files")
            << "folder" << s_Folder
            << QStringList{QStringLiteral("Zc:folder! v0 c0 fs0 anna"), QStringLiteral("Yf:file! v4 c21 fs21 anna"),
                           QStringLiteral("Xd:folder v0 c0 fs0 anna"), QStringLiteral("a:file v2 c51 fs51 anna"),
                           QStringLiteral("b:fileA v1 c41 fs0 anna")};
        QTest::newRow("a lookalike folder") << "folder" << s_Lookalike
                                            << QStringList{QStringLiteral("other:file v1 c81 fs0 anna")};
        QTest::newRow("an unknown folder") << "folder" << QStringLiteral("/a%/") << QStringList();
        QTest::newRow("trashed files, without creator where unknown")
            << "trash" << QString()
            << QStringList{QStringLiteral("t2:file! v1 c0 fs0 anna"), QStringLiteral("t:file v1 c0 fs0 ")};
    }
    void folderListings()
    {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QFETCH(QStringList, rows);
        QVERIFY(fixture(folderRows()));
        CDBSpaceModelAPI api(QStringLiteral("CTreeModelFiles"));
        QList<CPathEntry*> entries;
        const int count =
            operation == QLatin1String("trash") ? api.getTrashEntries(1, entries) : api.getPathEntries(path, 1, entries);
        QStringList found;
        for (const CPathEntry* entry : qAsConst(entries))
            found.append(describe(*entry));
        QCOMPARE(found, rows);
        QCOMPARE(count, rows.size());
        if (!entries.isEmpty() && operation == QLatin1String("folder") && path == s_Folder) {
            QCOMPARE(entries.at(0)->getPath(), s_Folder);
            QCOMPARE(entries.at(0)->getModifyTime(), QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC));
            QCOMPARE(entries.at(1)->getModifyTime(), QDateTime(QDate(2010, 1, 1), QTime(12, 0, 0, 250), Qt::UTC));
            QCOMPARE(entries.at(1)->getSize(), Q_UINT64_C(210));
        }
        qDeleteAll(entries);
    }

    void namesInAFolder()
    {
        QVERIFY(fixture(folderRows()));
        CDBSpaceModelAPI api(QStringLiteral("controller"));
        QStringList names;
        api.getFileNamesInPath(1, s_Folder, names);
        names.sort();
        QCOMPARE(names, QStringList({"Xd", "Yf", "Zc", "a", "b", "nodevice"}));
    }

    void oneFilesRow_data()
    {
        QTest::addColumn<quint32>("fileID");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("row");
        QTest::newRow("file") << 2u << true << "Yf:file! v4 c21 fs21 anna";
        QTest::newRow("trashed file") << 11u << true << "t2:file! v1 c111 fs0 anna";
        QTest::newRow("folder") << 1u << false << "kept:folder v0 c0 fs0 ";
        QTest::newRow("no such file") << 999u << false << "kept:folder v0 c0 fs0 ";
    }
    void oneFilesRow()
    {
        QFETCH(quint32, fileID);
        QFETCH(bool, found);
        QFETCH(QString, row);
        QVERIFY(fixture(folderRows()));
        CDBSpaceModelAPI api(QStringLiteral("CTreeModelFiles"));
        CPathEntry entry;
        entry.setName(QStringLiteral("kept"));
        QCOMPARE(api.getPathEntryByID(1, fileID, entry), found);
        QCOMPARE(describe(entry), row);
    }

    void fileByID()
    {
        QVERIFY(fixture(folderRows()));
        CDBSpaceModelAPI api(QStringLiteral("Core"));
        QScopedPointer<CFileEntry> file(api.getFileByID(1, 2));
        QVERIFY(file);
        QCOMPARE(file->getName(), QStringLiteral("Yf"));
        QCOMPARE(file->getPath(), s_Folder);
        QCOMPARE(file->getGlobalID(), QStringLiteral("F2"));
        QCOMPARE(file->getCurrentVersionID(), 21u);
        QCOMPARE(file->getFlags(), 4u);
        QVERIFY(!api.getFileByID(1, 999));
        QVERIFY(!api.getFileByID(2, 2));
    }

    void versionsWithTheirRelatedVersions()
    {
        QVERIFY(fixture(folderRows() + QLatin1Char(';') + QString::fromUtf8(s_Versions)));
        CDBSpaceModelAPI api(QStringLiteral("CVersionModel"));
        QList<CVersionEntry*> versions;
        QCOMPARE(api.getVersionEntries(1, 2, versions), 6);
        QStringList found;
        for (const CVersionEntry* version : qAsConst(versions)) {
            QStringList parents;
            for (qint32 number : version->getParentVersionNumbers())
                parents.append(QString::number(number));
            found.append(QStringLiteral("%1:%2[%3]<%4").arg(version->getID()).arg(version->getVersionNumber())
                             .arg(parents.join(QLatin1Char(',')))
                             .arg(version->getClonedFromVersionNumber()));
        }
        // 22 and 23 share a number: each keeps its own parent, and the later
        // versions theirs, in whatever order the server returns the two.
        QVERIFY2(found.mid(0, 2) == QStringList({"26:5[4,2]<0", "21:4[]<3"}), qPrintable(found.join(' ')));
        QCOMPARE(QSet<QString>(found.begin() + 2, found.begin() + 4), QSet<QString>({"22:3[2]<0", "23:3[1]<0"}));
        QCOMPARE(found.mid(4), QStringList({"24:2[]<0", "25:1[]<0"}));
        QCOMPARE(versions.at(0)->getUserName(), QStringLiteral("anna"));
        QCOMPARE(versions.at(0)->getCurrentVersionID(), 21u);
        qDeleteAll(versions);
    }

    void metaValuesOfAVersion()
    {
        QVERIFY(fixture(folderRows() + QLatin1Char(';') + QString::fromUtf8(s_Versions)));
        CDBSpaceModelAPI api(QStringLiteral("CVersionModel"));
        QList<CVersionMetaEntry*> metas;
        QCOMPARE(api.getVersionMetaEntries(21, metas), 2);
        QCOMPARE(metas.at(0)->getValue(), QStringLiteral("new \u00e9"));
        QCOMPARE(metas.at(0)->getUserName(), QStringLiteral("anna"));
        QCOMPARE(metas.at(0)->getCreated(), QDateTime::fromMSecsSinceEpoch(2000, Qt::UTC));
        QCOMPARE(metas.at(1)->getGlobalID(), QStringLiteral("M1"));
        qDeleteAll(metas);
    }

    void packageLookups_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("versionIDs");
        QTest::newRow("two versions of one file") << "PK_1" << 2 << QStringList{"/p/n"}
                                                  << QStringList{"PK_1a", "PK_1b"};
        QTest::newRow("a wildcard stands for itself") << "PK%" << 0 << QStringList() << QStringList();
        QTest::newRow("nothing") << "Q" << 0 << QStringList() << QStringList();
    }
    void packageLookups()
    {
        QFETCH(QString, prefix);
        QFETCH(int, rows);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, versionIDs);
        QVERIFY(fixture(s_Packages));
        CDBSpaceModelAPI api(QStringLiteral("CJobManager"));
        QMap<QString, QString> files;
        QCOMPARE(api.getPackageFiles(1, prefix, files), rows);
        QCOMPARE(files.keys(), keys);
        QStringList ids;
        QCOMPARE(api.getPackageGlobalVersionIDs(1, prefix, ids), versionIDs.size());
        ids.sort();
        QCOMPARE(ids, versionIDs);
    }

private:
    bool fixture(const QString& sql)
    {
        CDBConnection connection(QStringLiteral("fixture"), QString());
        return runStatements(connection, sql);
    }

    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBSpaceModelFiles)
#include "tst_CDBSpaceModelFiles.moc"
