#include <QtTest>

#include "CDBTestHelpers.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBFileEntryInfo.h"
#include "dbapi/CDBLikePattern.h"
#include "dbapi/raiseDBExceptions.h"

namespace
{
CDBFileEntryInfo fileRecord(quint32 space, const QString& path, const QString& name, const QByteArray& globalID,
                            quint32 flags)
{
    CDBFileEntryInfo entry;
    entry.m_SpaceID = space;
    entry.m_Path = path;
    entry.m_Name = name;
    entry.m_GlobalID = globalID;
    entry.m_CreatorID = QByteArray("DEVICE");
    entry.m_Created = 1500.0;
    entry.m_Flags = flags;
    entry.m_CurrentVersionInFSID = 7u;
    return entry;
}

// Directories whose names differ only in characters that are wildcards or the
// escape of the server's patterns, each with the same subtree; the subtree has
// a subdirectory named like its top, so that a rewrite must touch only the
// beginning of a path.
const QStringList s_Siblings = {QStringLiteral("a_b"), QStringLiteral("aXb"), QStringLiteral("a%b"),
                                QStringLiteral("a\\b"), QStringLiteral("aXXb")};

struct TFixture
{
    QHash<QString, quint32> ids; // "space:path|name" -> ID
};

quint32 insert(CDBAPI& api, TFixture& fixture, quint32 space, const QString& path, const QString& name,
               quint32 flags)
{
    quint32 id = 0;
    const QByteArray global = QStringLiteral("%1:%2|%3").arg(space).arg(path, name).toUtf8();
    if (!api.insertFileEntry(fileRecord(space, path, name, global, flags), id))
        return 0;
    fixture.ids.insert(QStringLiteral("%1:%2|%3").arg(space).arg(path, name), id);
    return id;
}

void insertTree(CDBAPI& api, TFixture& fixture, quint32 space, const QString& top)
{
    const QString d = QLatin1Char('/') + top + QLatin1Char('/');
    insert(api, fixture, space, QStringLiteral("/"), top, 1);
    insert(api, fixture, space, d, QStringLiteral("f1"), 0);
    insert(api, fixture, space, d, QStringLiteral("sub"), 1);
    insert(api, fixture, space, d + QStringLiteral("sub/"), QStringLiteral("f2"), 0);
    insert(api, fixture, space, d + QStringLiteral("sub/"), top, 1);
    insert(api, fixture, space, d + QStringLiteral("sub/") + top + QLatin1Char('/'), QStringLiteral("f3"), 4);
}

// Every row of the tables: space, path, name, flags and trash time, one line each.
QStringList fileRows(CTestDatabase& database)
{
    QString output;
    database.runSql(QStringLiteral("SELECT ID, SpaceID, HEX(Path), Name, Flags, IFNULL(TrashTime, 'null'), "
                                   "IFNULL(CurrentVersionInFSID, 'null') FROM kl2.tbl_file ORDER BY ID"),
                    &output);
    return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString rowOf(CTestDatabase& database, quint32 id, const char* columns)
{
    QString output;
    database.runSql(QStringLiteral("SELECT %1 FROM kl2.tbl_file WHERE ID = %2").arg(QLatin1String(columns)).arg(id),
                    &output);
    return output.trimmed();
}
} // namespace

// File rows: lookups and changes of single rows and of whole directory
// contents, which must touch exactly the directory's own rows.
class tst_CDBAPIFileChanges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }
    void init() { QVERIFY(m_Database.clearTables()); }

    void patternsAreLiteralPrefixes()
    {
        QCOMPARE(CDBLikePattern::prefix(QStringLiteral("/a_b/")), QStringLiteral("/a\\_b/%"));
        QCOMPARE(CDBLikePattern::prefix(QStringLiteral("/100%/")), QStringLiteral("/100\\%/%"));
        QCOMPARE(CDBLikePattern::prefix(QStringLiteral("/a\\b/")), QStringLiteral("/a\\\\b/%"));
        QCOMPARE(CDBLikePattern::directoryPath(QStringLiteral("/x/"), QStringLiteral("y")), QStringLiteral("/x/y/"));
    }

    void directoryMoveRewritesOnlyItsOwnContent_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString& name : s_Siblings)
            QTest::newRow(qPrintable(name)) << name;
    }

    void directoryMoveRewritesOnlyItsOwnContent()
    {
        QFETCH(QString, name);
        CDBAPI api(QStringLiteral("move"), QString());
        TFixture fixture;
        for (const QString& sibling : s_Siblings) {
            insertTree(api, fixture, 1, sibling);
            insertTree(api, fixture, 2, sibling);
        }
        const QStringList before = fileRows(m_Database);

        // As the directory move does it: the directory's own row, then its
        // content, in one transaction.
        QVERIFY(api.getConnection().beginTransaction());
        CDBFileEntryInfo directory;
        directory.m_SpaceID = 1u;
        directory.m_ID = fixture.ids.value(QStringLiteral("1:/|") + name);
        CDBFileEntryInfo target;
        target.m_Path = QStringLiteral("/moved/");
        target.m_Name = QStringLiteral("new");
        QVERIFY(api.moveAndRenameFileEntry(directory, target, true));
        const QString oldPath = QLatin1Char('/') + name + QLatin1Char('/');
        QVERIFY(api.updateDirContentPaths(1, oldPath, QStringLiteral("/moved/new/")));
        QVERIFY(api.getConnection().commitTransaction());

        const QStringList after = fileRows(m_Database);
        QCOMPARE(after.size(), before.size());
        QStringList changed;
        for (int index = 0; index < after.size(); ++index) {
            if (after.at(index) != before.at(index))
                changed << after.at(index);
        }
        QCOMPARE(changed.size(), 6);
        QString paths;
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT Path, Name FROM kl2.tbl_file WHERE SpaceID = 1 AND Path "
                                                 "LIKE '/moved/%' ORDER BY ID"),
                                  &paths));
        // The client writes a backslash of a value as two.
        const QString printed = QString(name).replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        QCOMPARE(paths.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 QStringList({QStringLiteral("/moved/\tnew"), QStringLiteral("/moved/new/\tf1"),
                              QStringLiteral("/moved/new/\tsub"), QStringLiteral("/moved/new/sub/\tf2"),
                              QStringLiteral("/moved/new/sub/\t") + printed,
                              QStringLiteral("/moved/new/sub/") + printed + QStringLiteral("/\tf3")}));
        // Nothing is left below the old path, and an empty directory has nothing to move.
        QStringList left;
        QVERIFY(!api.getExistingDirContentPaths(1, oldPath, false, left));
        QVERIFY(api.updateDirContentPaths(1, QStringLiteral("/moved/new/sub/") + name + QStringLiteral("/f3/"),
                                          QStringLiteral("/x/")));
    }

    void matchedPrefixLength_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("length");
        QTest::newRow("same text") << "/a/x/sub/" << "/a/x/" << 5;
        QTest::newRow("other letter case") << "/A/X/sub/" << "/a/x/" << 5;
        QTest::newRow("a neighbour that merely begins alike") << "/a/xy/" << "/a/x/" << -1;
        QTest::newRow("shorter than the prefix") << "/a/" << "/a/x/" << -1;
        QTest::newRow("stored decomposed, asked composed")
            << QStringLiteral("/cafe\u0301/sub/") << QStringLiteral("/caf\u00e9/") << 7;
        QTest::newRow("stored composed, asked decomposed")
            << QStringLiteral("/caf\u00e9/sub/") << QStringLiteral("/cafe\u0301/") << 6;
        QTest::newRow("a partial last component") << QStringLiteral("/a/cafe\u0301s/") << QStringLiteral("/a/caf\u00e9")
                                                  << 8;
        QTest::newRow("an accent is a difference") << "/a/cafe/" << QStringLiteral("/a/caf\u00e9/") << -1;
    }

    void matchedPrefixLength()
    {
        QFETCH(QString, path);
        QFETCH(QString, prefix);
        QFETCH(int, length);
        QCOMPARE(CDBLikePattern::matchedLength(path, prefix), length);
    }

    void directoryMoveTakesInEqualNames_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("asked");
        QTest::newRow("stored in full width") << QStringLiteral("\uff41b") << QStringLiteral("ab");
        QTest::newRow("asked in full width") << QStringLiteral("ab") << QStringLiteral("\uff41b");
    }

    void directoryMoveTakesInEqualNames()
    {
        // The server's pattern takes the two forms for one name: the content
        // it lists under the asked form must move, the stored form cut off whole.
        QFETCH(QString, stored);
        QFETCH(QString, asked);
        CDBAPI api(QStringLiteral("forms"), QString());
        TFixture fixture;
        insertTree(api, fixture, 1, stored);
        QVERIFY(api.updateDirContentPaths(1, QLatin1Char('/') + asked + QLatin1Char('/'), QStringLiteral("/moved/")));
        QString paths;
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT HEX(Path) FROM kl2.tbl_file WHERE SpaceID = 1 AND Path "
                                                 "!= '/' ORDER BY ID"),
                                  &paths));
        const auto hex = [](const QString& text) { return QString::fromLatin1(text.toUtf8().toHex().toUpper()); };
        QCOMPARE(paths.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 QStringList({hex(QStringLiteral("/moved/")), hex(QStringLiteral("/moved/")),
                              hex(QStringLiteral("/moved/sub/")), hex(QStringLiteral("/moved/sub/")),
                              hex(QStringLiteral("/moved/sub/") + stored + QLatin1Char('/'))}));
    }

    void directoryContentIsListedAtEveryDepth()
    {
        CDBAPI api(QStringLiteral("content"), QString());
        TFixture fixture;
        for (const QString& sibling : s_Siblings)
            insertTree(api, fixture, 1, sibling);
        QStringList paths{QStringLiteral("kept")};
        QVERIFY(api.getExistingDirContentPaths(1, QStringLiteral("/a_b/"), true, paths));
        QCOMPARE(paths, QStringList({QStringLiteral("kept"), QStringLiteral("/a_b/"), QStringLiteral("/a_b/sub/"),
                                     QStringLiteral("/a_b/sub/a_b/")}));
        QList<quint32> ids;
        QVERIFY(api.getExistingDirContentIDs(1, QStringLiteral("/a%b/"), false, ids));
        QCOMPARE(ids.size(), 5);
        QVERIFY(!ids.contains(fixture.ids.value(QStringLiteral("1:/|a%b"))));
        QStringList globalIDs;
        QVERIFY(api.getExistingDirContentGlobalIDs(1, QStringLiteral("/a\\b/sub/"), false, globalIDs));
        QCOMPARE(globalIDs, QStringList({QStringLiteral("1:/a\\b/sub/|f2"), QStringLiteral("1:/a\\b/sub/|a\\b"),
                                         QStringLiteral("1:/a\\b/sub/a\\b/|f3")}));
        ids.clear();
        QVERIFY(!api.getExistingDirContentIDs(1, QStringLiteral("/a_b/sub/a_b/f3/"), false, ids));
        QVERIFY(ids.isEmpty());
    }

    void trashingADirectoryTrashesExactlyItsSubtree()
    {
        CDBAPI api(QStringLiteral("trash"), QString());
        TFixture fixture;
        for (const QString& sibling : s_Siblings)
            insertTree(api, fixture, 1, sibling);
        const quint32 trashedBefore = fixture.ids.value(QStringLiteral("1:/a_b/|f1"));
        QVERIFY(api.trashFileEntry(trashedBefore, QDateTime::fromMSecsSinceEpoch(1250, Qt::UTC)));
        const QStringList before = fileRows(m_Database);

        QList<QVariant> ids{fixture.ids.value(QStringLiteral("1:/|a_b"))};
        QList<quint32> content;
        QVERIFY(api.getExistingDirContentIDs(1, QStringLiteral("/a_b/"), true, content));
        QCOMPARE(content.size(), 4); // the trashed file is no longer content
        for (const quint32 id : content)
            ids << id;
        ids << trashedBefore; // already trashed: left as it is
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(1234567890250LL, Qt::UTC);
        QVERIFY(api.trashFileEntries(ids, when));

        const QStringList after = fileRows(m_Database);
        for (int index = 0; index < after.size(); ++index) {
            const quint32 id = after.at(index).section(QLatin1Char('\t'), 0, 0).toUInt();
            if (ids.contains(id) && id != trashedBefore) {
                QCOMPARE(after.at(index).section(QLatin1Char('\t'), 5, 6), QStringLiteral("1234567890250\tnull"));
                QVERIFY(after.at(index).section(QLatin1Char('\t'), 4, 4).toUInt() & 2u);
            } else {
                QCOMPARE(after.at(index), before.at(index));
            }
        }
        // The conflict bit stays beside the trash bit.
        QCOMPARE(rowOf(m_Database, fixture.ids.value(QStringLiteral("1:/a_b/sub/a_b/|f3")), "Flags"),
                 QStringLiteral("6"));
        // Only rows already trashed: nothing matched.
        auto* failure = caught<Exceptions::CDBAPIException>([&] { api.trashFileEntries(ids, when); });
        QVERIFY(failure);
        QCOMPARE(failure->getSecondaryErrorCode(), 202);
        delete failure;
    }

    void trashListsAreIntegers()
    {
        CDBAPI api(QStringLiteral("trash"), QString());
        TFixture fixture;
        const quint32 id = insert(api, fixture, 1, QStringLiteral("/"), QStringLiteral("f"), 0);
        const QDateTime when = QDateTime::currentDateTimeUtc();
        auto* refused = caught<CException>(
            [&] { api.trashFileEntries({QVariant(id), QVariant(QStringLiteral("1) OR (1=1"))}, when); });
        QVERIFY(refused);
        delete refused;
        refused = caught<CException>([&] { api.trashFileEntries({}, when); });
        QVERIFY(refused);
        delete refused;
        QCOMPARE(rowOf(m_Database, id, "Flags"), QStringLiteral("0"));
        // Numbers given as text are numbers all the same.
        QVERIFY(api.trashFileEntries({QVariant(QString::number(id))}, when));
        QCOMPARE(rowOf(m_Database, id, "Flags"), QStringLiteral("2"));
    }

    void trashAndUntrashOfOneRow()
    {
        CDBAPI api(QStringLiteral("trash"), QString());
        TFixture fixture;
        const quint32 id = insert(api, fixture, 1, QStringLiteral("/"), QStringLiteral("f"), 4);
        QVERIFY(api.trashFileEntry(id, QDateTime(QDate(1970, 1, 1), QTime(0, 0, 1, 250), Qt::UTC)));
        QCOMPARE(rowOf(m_Database, id, "Flags, TrashTime, IFNULL(CurrentVersionInFSID, 'null')"),
                 QStringLiteral("6\t1250\tnull"));
        auto* twice = caught<Exceptions::CDBAPIException>([&] { api.trashFileEntry(id, QDateTime::currentDateTime()); });
        QVERIFY(twice);
        QCOMPARE(QString::fromLatin1(twice->getSubException()), QStringLiteral("Unexpected rows affected."));
        delete twice;
        QCOMPARE(rowOf(m_Database, id, "TrashTime"), QStringLiteral("1250"));
        QVERIFY(api.untrashFileEntry(id));
        QCOMPARE(rowOf(m_Database, id, "Flags, IFNULL(TrashTime, 'null'), IFNULL(CurrentVersionInFSID, 'null')"),
                 QStringLiteral("4\tnull\tnull"));
        auto* notTrashed = caught<Exceptions::CDBAPIException>([&] { api.untrashFileEntry(id); });
        QVERIFY(notTrashed);
        QCOMPARE(notTrashed->getSecondaryErrorCode(), 202);
        delete notTrashed;
    }

    void movesAndRenamesByLocalOrGlobalID()
    {
        CDBAPI api(QStringLiteral("move"), QString());
        TFixture fixture;
        const quint32 id = insert(api, fixture, 1, QStringLiteral("/a/"), QStringLiteral("f"), 2);
        CDBFileEntryInfo entry;
        entry.m_SpaceID = 1u;
        entry.m_ID = id;
        entry.m_GlobalID = QByteArray("1:/a/|f");
        CDBFileEntryInfo target;
        target.m_Path = QStringLiteral("/a/");
        target.m_Name = QStringLiteral("g");
        QVERIFY(api.moveFileEntry(entry, target, true)); // to the same place: the row still counts
        QVERIFY(api.renameFileEntry(entry, target, false));
        target.m_Path = QStringLiteral("/b/");
        target.m_Name = QStringLiteral("h");
        QVERIFY(api.moveAndRenameFileEntry(entry, target, false));
        QCOMPARE(rowOf(m_Database, id, "Path, Name, Flags"), QStringLiteral("/b/\th\t2"));
        entry.m_SpaceID = 2u; // the row is not in that space
        auto* failure = caught<Exceptions::CDBAPIException>([&] { api.moveFileEntry(entry, target, true); });
        QVERIFY(failure);
        QCOMPARE(failure->getSecondaryErrorCode(), 202);
        delete failure;
        failure = caught<Exceptions::CDBAPIException>([&] { api.updateFileEntriesPath(1, QStringLiteral("/none/"),
                                                                                      QStringLiteral("/x/")); });
        QVERIFY(failure);
        delete failure;
    }

    void onDiskVersionOfADirectorysContent()
    {
        CDBAPI api(QStringLiteral("reset"), QString());
        TFixture fixture;
        for (const QString& sibling : s_Siblings) {
            insertTree(api, fixture, 1, sibling);
            insertTree(api, fixture, 2, sibling);
        }
        QVERIFY(api.resetCurrentVersionInFSForDir(1, QStringLiteral("/"), QStringLiteral("a_b")));
        QString output;
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT SpaceID, Path, Name FROM kl2.tbl_file WHERE "
                                                 "CurrentVersionInFSID IS NULL ORDER BY ID"),
                                  &output));
        QCOMPARE(output.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 6);
        QVERIFY(!output.contains(QStringLiteral("aXb")) && !output.contains(QStringLiteral("\n2\t")) &&
                !output.startsWith(QStringLiteral("2\t")));
        // An empty directory that is not on disk either: nothing matched.
        QVERIFY(!api.resetCurrentVersionInFSForDir(1, QStringLiteral("/a_b/sub/a_b/"), QStringLiteral("f3")));
    }

    void identityOfTheEntryAtAPath_data()
    {
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<bool>("expectDirectory");
        QTest::addColumn<quint64>("fsID");
        QTest::addColumn<bool>("identic");
        const quint64 large = (quint64(1) << 33) + 5;
        QTest::newRow("same file, identity above 32 bits") << 0u << false << large << true;
        QTest::newRow("same conflicted file") << 4u << false << large << true;
        QTest::newRow("other identity") << 0u << false << large + 1 << false;
        QTest::newRow("a file where a directory is expected") << 0u << true << large << false;
        QTest::newRow("same directory") << 1u << true << large << true;
    }

    void identityOfTheEntryAtAPath()
    {
        QFETCH(quint32, flags);
        QFETCH(bool, expectDirectory);
        QFETCH(quint64, fsID);
        QFETCH(bool, identic);
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_file (SpaceID, Path, Name, Flags, FSID) VALUES "
                                                 "(1, '/p/', 'n', %1, %2), (1, '/p/', 'n', 2, 1)")
                                      .arg(flags)
                                      .arg((quint64(1) << 33) + 5)));
        CDBAPI api(QStringLiteral("identic"), QString());
        quint64 stored = 0;
        CMessageCapture capture;
        QCOMPARE(api.isIdenticFileEntry(1, QStringLiteral("/p/"), QStringLiteral("n"), fsID, expectDirectory, stored),
                 identic);
        QCOMPARE(stored, (quint64(1) << 33) + 5);
        QCOMPARE(capture.contains(QStringLiteral("fsIDInDB, fsID:")), !identic);
    }

    void identityOfAMissingOrDoubledEntry()
    {
        CDBAPI api(QStringLiteral("identic"), QString());
        quint64 stored = 0;
        for (const bool directory : {false, true}) {
            auto* missing = caught<Exceptions::CDBFileSystemException>([&] {
                api.isIdenticFileEntry(1, QStringLiteral("/p/"), QStringLiteral("n"), 1, directory, stored);
            });
            QVERIFY(missing);
            QCOMPARE(QString::fromLatin1(missing->getSubException()),
                     directory ? QStringLiteral("Directory does not exist in Database")
                               : QStringLiteral("File does not exist in Database"));
            QCOMPARE(missing->getPrimaryErrorCode(), -1);
            delete missing;
        }
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_file (SpaceID, Path, Name, Flags, FSID) VALUES "
                                                 "(1, '/p/', 'n', 0, 1), (1, '/p/', 'N', 0, 1)")));
        auto* doubled = caught<Exceptions::CDBAPIException>(
            [&] { api.isIdenticFileEntry(1, QStringLiteral("/p/"), QStringLiteral("n"), 1, false, stored); });
        QVERIFY(doubled);
        QCOMPARE(doubled->getSecondaryErrorCode(), 203);
        delete doubled;
    }

    void directoriesByPath()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, GlobalID, TrashTime) VALUES "
            "(1, 1, '/', 'file', 0, 'GF', NULL), (2, 1, '/', 'gone', 3, 'GOLD', 100), (3, 1, '/', 'gone', 7, "
            "'GNEW', 200), (4, 1, '/', 'dir', 5, 'GD', NULL)")));
        CDBAPI api(QStringLiteral("dirs"), QString());
        quint32 id = 0;
        QByteArray globalID;
        QVERIFY(!api.directoryExists(1, QStringLiteral("/"), QStringLiteral("file"), false, id, globalID));
        QCOMPARE(id, 1u);
        QCOMPARE(globalID, QByteArray("GF"));
        id = 0;
        QVERIFY(!api.directoryExists(1, QStringLiteral("/"), QStringLiteral("gone"), true, id, globalID));
        QCOMPARE(id, 0u);
        QVERIFY(api.directoryExists(1, QStringLiteral("/"), QStringLiteral("dir"), true, id, globalID));
        QCOMPARE(id, 4u);
        QVERIFY(api.getDeletedDirEntryIDs(1, QStringLiteral("/"), QStringLiteral("gone"), false, id, globalID));
        QCOMPARE(id, 3u);
        QCOMPARE(globalID, QByteArray("GNEW"));
        auto* none = caught<Exceptions::CDBAPIException>(
            [&] { api.getDeletedDirEntryIDs(1, QStringLiteral("/"), QStringLiteral("dir"), true, id, globalID); });
        QVERIFY(none);
        QCOMPARE(none->getSecondaryErrorCode(), 203);
        delete none;
    }

    void nameConfirmationCounter()
    {
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, NameConfirmed) "
                                                 "VALUES (1, 1, '/', 'f', 0)")));
        CDBAPI api(QStringLiteral("names"), QString());
        QVERIFY(api.decNameConfirmed(1, 1)); // never below 0
        QVERIFY(api.decNameConfirmed(1, 99)); // a row that is gone
        quint32 counter = 9;
        QVERIFY(api.isNameConfirmed(1, 1, counter));
        QCOMPARE(counter, 0u);
        QVERIFY(api.incNameConfirmed(1, 1));
        QVERIFY(api.incNameConfirmed(1, 1));
        QVERIFY(!api.isNameConfirmed(1, 1, counter));
        QCOMPARE(counter, 2u);
        auto* missing = caught<Exceptions::CDBAPIException>([&] { api.incNameConfirmed(2, 1); });
        QVERIFY(missing);
        QCOMPARE(missing->getSecondaryErrorCode(), 203);
        delete missing;
    }

    void identityByGlobalIDStaysInItsSpace()
    {
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, GlobalID, FSID) "
                                                 "VALUES (1, 1, '/', 'f', 'G', 0), (2, 2, '/', 'f', 'G', 0)")));
        CDBAPI api(QStringLiteral("fsid"), QString());
        QVERIFY(api.setFSID(2, QByteArray("G"), 77));
        QVERIFY(api.setFSID(1, 1u, 66));
        QCOMPARE(rowOf(m_Database, 1, "FSID"), QStringLiteral("66"));
        QCOMPARE(rowOf(m_Database, 2, "FSID"), QStringLiteral("77"));
        auto* missing = caught<Exceptions::CDBAPIException>([&] { api.setFSID(3, QByteArray("G"), 1); });
        QVERIFY(missing);
        delete missing;
        QVERIFY(api.deleteFileEntryByFileID(2, 2));
        missing = caught<Exceptions::CDBAPIException>([&] { api.deleteFileEntryByFileID(2, 1); });
        QVERIFY(missing);
        QCOMPARE(missing->getSecondaryErrorCode(), 202);
        delete missing;
    }

    void timesOfEntries()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, Created) VALUES (1, 1, '/', 'd', 3, 1250), "
            "(2, 1, '/', 'f', 6, 2500), (3, 1, '/', 'g', 0, 1); INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, "
            "Created) VALUES (10, 1, 2, 3750), (11, 1, 3, 5)")));
        CDBAPI api(QStringLiteral("times"), QString());
        QDateTime created;
        QDateTime modified;
        QVERIFY(api.getTimeStampsForDir(1, 1, created));
        QCOMPARE(created, QDateTime::fromMSecsSinceEpoch(1250, Qt::UTC));
        QVERIFY(!api.getTimeStampsForDir(1, 2, created)); // a file
        QVERIFY(api.getTimeStampsForFile(1, 2, 10, created, modified));
        QCOMPARE(created.toMSecsSinceEpoch(), 2500);
        QCOMPARE(modified.toMSecsSinceEpoch(), 3750);
        QVERIFY(!api.getTimeStampsForFile(1, 2, 11, created, modified)); // another file's version
    }

    void wasteBasketListsTrashedFilesWithTheirCurrentVersion()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_user (ID, SpaceID, UserName) VALUES (1, 1, 'anna');"
            "INSERT INTO kl2.tbl_device (ID, SpaceID, UserID, GlobalID) VALUES (1, 1, 1, 'DEV');"
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, CurrentVersionID) VALUES (1, 1, '/', 'b', 2, "
            "11), (2, 1, '/', 'a', 2, 21), (3, 1, '/', 'c', 6, 31), (4, 1, '/', 'live', 0, 41), (5, 1, '/', 'dir', 3, "
            "51);"
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, CreatorID, Size, VersionNo) VALUES (10, 1, 1, 'DEV', 1, "
            "1), (11, 1, 1, 'DEV', 2, 2), (21, 1, 2, 'GONE', 3, 1), (31, 1, 3, 'DEV', 4, 1), (41, 1, 4, 'DEV', 5, 1), "
            "(51, 1, 5, 'DEV', 0, 1)")));
        CDBAPI api(QStringLiteral("basket"), QString());
        QSqlQuery* query = api.getPreparedWasteBasketEntries();
        query->bindValue(QStringLiteral(":fSpaceID_1"), 1u);
        query->bindValue(QStringLiteral(":vSpaceID"), 1u);
        QVERIFY(api.executeQuery(query));
        QStringList rows;
        while (query->next()) {
            rows << QStringLiteral("%1:%2:%3").arg(query->value(1).toString(), query->value(4).toString(),
                                                   query->value(5).isNull() ? QStringLiteral("null")
                                                                            : query->value(5).toString());
        }
        // Conflicted first, then by name; the user of the creating device where known.
        QCOMPARE(rows, QStringList({QStringLiteral("c:4:anna"), QStringLiteral("a:3:null"), QStringLiteral("b:2:anna")}));
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBAPIFileChanges)
#include "tst_CDBAPIFileChanges.moc"
