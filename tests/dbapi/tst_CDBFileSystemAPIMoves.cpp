#include <QtTest>

#include "CDBTestHelpers.h"
#include "CFileTreeFixture.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "IniFile/CGlobalData.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderRenamed.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "dbapi/CDBScopedQuery.h"
#include "dbapi/raiseDBExceptions.h"

using namespace FileTree;

namespace
{
QString row(const CTestDatabase& database, quint32 id)
{
    return fileRows(database, QStringLiteral("ID = %1").arg(id)).value(0);
}

// Directories whose names differ only in a wildcard, each with content two levels deep.
QString siblingsSql()
{
    return rootSql() + QStringLiteral(
        "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, GlobalID, CurrentVersionInFSID) VALUES "
        "(2, 1, '/', 'a_b', 1, 'AB', 4294967295), (3, 1, '/a_b/', 'f', 0, 'ABF', 1), "
        "(4, 1, '/a_b/', 'a_b', 1, 'ABAB', 4294967295), (5, 1, '/a_b/a_b/', 'g', 0, 'ABABG', 1), "
        "(6, 1, '/a_b/', 't', 2, 'ABT', NULL), (7, 1, '/', 'aXb', 1, 'AXB', 4294967295), "
        "(8, 1, '/aXb/', 'f', 0, 'AXBF', 1), (9, 1, '/', 'target', 1, 'T', 4294967295), "
        "(10, 1, '/a_b/', 'h', 0, 'ABH', 1)");
}

int updatesOn(CDBConnection& connection)
{
    CDBScopedQuery status(connection);
    status.query().exec("SHOW SESSION STATUS LIKE 'Com_update'");
    return status.query().next() ? status.query().value(1).toInt() : -1;
}
} // namespace

class tst_CDBFileSystemAPIMoves : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        registerSpace();
    }
    void cleanupTestCase() { m_Database.stop(); }
    void init() { QVERIFY(m_Database.clearTables() && m_Database.runSql(treeSql())); }

    void localFileRenames_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("failure");
        QTest::newRow("letter case only") << "A.TXT" << "";
        QTest::newRow("another file's name") << "b.txt" << "Error: File /docs/b.txt already exists. [fs_test]";
        QTest::newRow("a directory's name") << "sub" << "Error: File /docs/sub is a directory. [fs_test]";
    }

    void localFileRenames()
    {
        QFETCH(QString, target);
        QFETCH(QString, failure);
        QVERIFY(m_Database.runSql("INSERT INTO kl2.tbl_file (SpaceID, Path, Name, Flags) VALUES (1, '/docs/', 'b.txt', 0)"));
        CDBConnection observer(QStringLiteral("observer"), QString());
        const QString before = allRows(observer);
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        QList<AEvent*> events;
        if (!failure.isEmpty()) {
            auto* thrown = caught<Exceptions::CDBFileSystemException>(
                [&] { api.renameFile(1, "/docs/", "a.txt", target, "DEV", events); });
            QVERIFY(thrown);
            QCOMPARE(QString::fromLatin1(thrown->getDetails()), failure);
            delete thrown;
            QVERIFY(events.isEmpty());
            QCOMPARE(allRows(observer), before);
            return;
        }
        QVERIFY(api.renameFile(1, "/docs/", "a.txt", target, "DEV", events));
        QCOMPARE(row(m_Database, 3), QStringLiteral("/docs/|A.TXT|0|2|-|10"));
        QCOMPARE(events.size(), 1);
        auto* event = dynamic_cast<CEventFileRenamed*>(events.first());
        QVERIFY(event);
        QCOMPARE(event->getNewFileName(), target);
        QCOMPARE(event->getFileInfo()->getFileName(), QStringLiteral("a.txt"));
        QCOMPARE(single(m_Database, "SELECT CONCAT(COUNT(*), ',', MAX(EventStatus), ',', MAX(ID)) FROM kl2.tbl_eventout"),
                 QStringLiteral("1,1,%1").arg(event->getEventID()));
        release(events);
    }

    // The target directory's trash state decides the file's.
    void incomingFileMoves_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected");
        QTest::newRow("into the trash") << "F" << "B" << "/bin/|a.txt|2|1|T|-";
        QTest::newRow("out of the trash") << "O" << "A" << "/archive/|old.txt|0|2|-|-";
        QTest::newRow("live to live") << "F" << "A" << "/archive/|a.txt|0|1|-|10";
    }

    void incomingFileMoves()
    {
        QFETCH(QString, file);
        QFETCH(QString, target);
        QFETCH(QString, expected);
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventFileMoved> event(incoming<CEventFileMoved>(file, file == "F" ? "D" : "B", "/x/", "y"));
        event->setTargetParentFileId(target);
        event->setNewPath(QStringLiteral("/somewhere/else/"));
        bool trashChanged = false;
        CMessageCapture capture;
        QVERIFY(api.moveFile(event.event, trashChanged));
        QCOMPARE(trashChanged, expected.contains("bin") || expected.contains("old"));
        QVERIFY(capture.contains("TargetPath from Event:"));
        QCOMPARE(row(m_Database, file == "F" ? 3 : 8), expected);
    }

    // Who made the event decides the counter of local name changes.
    void nameConfirmation_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("creatorType");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own event") << "THIS" << 3 << "2" << "1";
        QTest::newRow("own event at zero") << "THIS" << 3 << "0" << "0";
        QTest::newRow("user action") << "THIS" << 6 << "0" << "1";
        QTest::newRow("another device") << "OTHER" << 3 << "2" << "2";
    }

    void nameConfirmation()
    {
        QFETCH(QString, device);
        QFETCH(int, creatorType);
        QFETCH(QString, start);
        QFETCH(QString, expected);
        CGlobalData::instance()->setGlobalDeviceID(QStringLiteral("THIS"));
        QVERIFY(m_Database.runSql(QStringLiteral("UPDATE kl2.tbl_file SET NameConfirmed = %1 WHERE ID = 3").arg(start)));
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventFileRenamed> event(incoming<CEventFileRenamed>("F", "D", "/docs/", "a.txt", quint8(creatorType)));
        event->setCreatorDeviceId(device);
        event->setNewFileName(QStringLiteral("renamed.txt"));
        api.renameFile(event.event);
        QCOMPARE(single(m_Database, "SELECT CONCAT(Name, ',', NameConfirmed) FROM kl2.tbl_file WHERE ID = 3"),
                 QStringLiteral("renamed.txt,") + expected);
    }

    // One update per distinct content path; trashed rows stay where they were;
    // a directory whose name differs only in a wildcard is not touched.
    void localDirectoryMove()
    {
        QVERIFY(m_Database.clearTables() && m_Database.runSql(siblingsSql()));
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        QList<AEvent*> events;
        const int updatesBefore = updatesOn(api.getConnection());
        QVERIFY(api.moveDirectory(1, "/", "/target/", "a_b", "DEV", events));
        // The directory row, its name counter, and the two content paths.
        QCOMPARE(updatesOn(api.getConnection()) - updatesBefore, 4);
        QCOMPARE(fileRows(m_Database, "ID IN (2, 3, 4, 5, 6, 8, 10)"),
                 QStringList({"/target/|a_b|1|1|-|4294967295", "/target/a_b/|f|0|0|-|1",
                              "/target/a_b/|a_b|1|0|-|4294967295", "/target/a_b/a_b/|g|0|0|-|1", "/a_b/|t|2|0|-|-",
                              "/aXb/|f|0|0|-|1", "/target/a_b/|h|0|0|-|1"}));
        auto* event = dynamic_cast<CEventFolderMoved*>(events.value(0));
        QVERIFY(event);
        QCOMPARE(event->getLocalFileIDs(), QList<quint32>({3, 4, 5, 10}));
        QCOMPARE(event->getNewPath(), QStringLiteral("/target/"));
        QCOMPARE(event->getTargetParentLocalID(), 9u);
        release(events);
    }

    void localDirectoryMoveOntoTakenName()
    {
        QVERIFY(m_Database.runSql("INSERT INTO kl2.tbl_file (SpaceID, Path, Name, Flags) VALUES (1, '/archive/', 'sub', 0)"));
        CDBConnection observer(QStringLiteral("observer"), QString());
        const QString before = allRows(observer);
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        QList<AEvent*> events;
        auto* failure = caught<Exceptions::CDBFileSystemException>(
            [&] { api.moveDirectory(1, "/docs/", "/archive/", "sub", "DEV", events); });
        QVERIFY(failure);
        QCOMPARE(QString::fromLatin1(failure->getDetails()),
                 QStringLiteral("Error: Directory /archive/sub is a file. [fs_test]"));
        delete failure;
        QVERIFY(events.isEmpty());
        QCOMPARE(allRows(observer), before);
    }

    void localDirectoryRenames_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("letter case only") << false << "SUB"
                                          << QStringList({"/docs/|SUB|1|1|-|4294967295", "/docs/SUB/|b.txt|0|0|-|11",
                                                          "/docs/sub/|gone.txt|2|0|T|-"});
        QTest::newRow("move and rename") << true << "new"
                                         << QStringList({"/archive/|new|1|1|-|4294967295",
                                                         "/archive/new/|b.txt|0|0|-|11", "/docs/sub/|gone.txt|2|0|T|-"});
    }

    void localDirectoryRenames()
    {
        QFETCH(bool, move);
        QFETCH(QString, target);
        QFETCH(QStringList, expected);
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        QList<AEvent*> events;
        if (move)
            QVERIFY(api.moveAndRenameDirectory(1, "/docs/", "sub", "/archive/", target, "DEV", events));
        else
            QVERIFY(api.renameDirectory(1, "/docs/", "sub", target, "DEV", events));
        QCOMPARE(fileRows(m_Database, "ID IN (4, 5, 9)"), expected);
        QCOMPARE(events.size(), 1);
        // A renamed directory's stored event carries its new name, not the content ids.
        QString hex;
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT HEX(Event) FROM kl2.tbl_eventout WHERE ID = %1")
                                      .arg(events.first()->getEventID()),
                                  &hex));
        ISerializable* stored =
            ASerializeFactory().deserializeFromByteArray(QByteArray::fromHex(hex.trimmed().toLatin1()));
        if (move) {
            auto* event = dynamic_cast<CEventFolderMovedAndRenamed*>(stored);
            QVERIFY(event);
            QCOMPARE(event->getNewPath(), QStringLiteral("/archive/"));
            QCOMPARE(event->getNewName(), QStringLiteral("new"));
            QCOMPARE(event->getFileInfo()->getFilePath(), QStringLiteral("/docs/"));
        } else {
            auto* event = dynamic_cast<CEventFolderRenamed*>(stored);
            QVERIFY(event);
            QCOMPARE(event->getNewFileName(), target);
            QVERIFY(event->getLocalFileIDs().isEmpty());
            QCOMPARE(dynamic_cast<CEventFolderRenamed*>(events.first())->getLocalFileIDs(), QList<quint32>({5}));
        }
        ASerializeFactory::disposeObject(stored);
        release(events);
    }

    // A trashed directory below an ancestor of the same name: only its own
    // place in the listed rows' paths changes.
    void incomingRenameOfTrashedDirectory()
    {
        QVERIFY(m_Database.clearTables() && m_Database.runSql(rootSql() + QStringLiteral(
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, GlobalID) VALUES "
            "(2, 1, '/', 'sub', 1, 'S1'), (3, 1, '/sub/', 'x', 1, 'X'), (4, 1, '/sub/x/', 'sub', 3, 'S2'), "
            "(5, 1, '/sub/x/sub/', 'a', 3, 'A'), (6, 1, '/sub/x/sub/a/', 'f', 2, 'F')")));
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventFolderRenamed> event(incoming<CEventFolderRenamed>("S2", "X", "/sub/x/", "sub"));
        event->setNewFileName(QStringLiteral("new"));
        event->getGlobalFileIDs() << QStringLiteral("A") << QStringLiteral("F") << QStringLiteral("UNKNOWN");
        QVERIFY(api.renameDirectory(event.event));
        QCOMPARE(fileRows(m_Database, "ID > 3"),
                 QStringList({"/sub/x/|new|3|0|-|-", "/sub/x/new/|a|3|0|-|-", "/sub/x/new/a/|f|2|0|-|-"}));
    }

    // Into a trashed parent: the directory and its live content share one
    // trash time; what was trashed before keeps its own.
    void incomingDirectoryMoveIntoTrash()
    {
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventFolderMoved> event(incoming<CEventFolderMoved>("S", "D", "/docs/", "sub"));
        event->setTargetParentFileId(QStringLiteral("B"));
        event->setNewPath(QStringLiteral("/bin/"));
        event->getGlobalFileIDs() << QStringLiteral("G");
        QVERIFY(api.moveDirectory(event.event));
        QCOMPARE(fileRows(m_Database, "ID IN (4, 5, 9)"),
                 QStringList({"/bin/|sub|3|0|T|-", "/bin/sub/|b.txt|2|0|T|-", "/bin/sub/|gone.txt|2|0|T|-"}));
        QCOMPARE(single(m_Database, "SELECT COUNT(DISTINCT TrashTime) FROM kl2.tbl_file WHERE ID IN (4, 5)"),
                 QStringLiteral("1"));
        QCOMPARE(single(m_Database, "SELECT TrashTime FROM kl2.tbl_file WHERE ID = 9"), QStringLiteral("4000"));
    }

    // A directory that is itself in the trash: no content query, only the
    // rows the event lists move with it, live or trashed.
    // The sender has the directory live: one trashed here comes back into the
    // live target with what was trashed together with it (b.txt); gone.txt,
    // deleted on its own before, stays in the trash.
    void incomingMoveAndRenameOfTrashedDirectory()
    {
        QVERIFY(m_Database.runSql("UPDATE kl2.tbl_file SET Flags = 3, TrashTime = 7000 WHERE ID = 4; "
                                  "UPDATE kl2.tbl_file SET Flags = 2, TrashTime = 7000 WHERE ID = 5; "
                                  "INSERT INTO kl2.tbl_file (ID, "
                                  "SpaceID, Path, Name, Flags, GlobalID) VALUES (20, 1, '/docs/sub/', 'unlisted', 0, 'U')"));
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventFolderMovedAndRenamed> event(incoming<CEventFolderMovedAndRenamed>("S", "D", "/docs/", "sub"));
        event->setTargetParentFileId(QStringLiteral("A"));
        event->setNewPath(QStringLiteral("/archive/"));
        event->setNewName(QStringLiteral("new"));
        event->getGlobalFileIDs() << QStringLiteral("F2") << QStringLiteral("G");
        QVERIFY(api.moveAndRenameDirectory(event.event));
        QCOMPARE(fileRows(m_Database, "ID IN (4, 5, 9, 20)"),
                 QStringList({"/archive/|new|1|0|-|4294967295", "/archive/new/|b.txt|0|0|-|11",
                              "/archive/new/|gone.txt|2|0|T|-", "/docs/sub/|unlisted|0|0|-|-"}));
    }

    void incomingMoveAndRenameOfLiveDirectory()
    {
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventFolderMovedAndRenamed> event(incoming<CEventFolderMovedAndRenamed>("S", "D", "/docs/", "sub", 6));
        event->setTargetParentFileId(QStringLiteral("A"));
        event->setNewPath(QStringLiteral("/archive/"));
        event->setNewName(QStringLiteral("new"));
        event->getGlobalFileIDs() << QStringLiteral("G");
        QVERIFY(api.moveAndRenameDirectory(event.event));
        QCOMPARE(fileRows(m_Database, "ID IN (4, 5, 9)"),
                 QStringList({"/archive/|new|1|1|-|4294967295", "/archive/new/|b.txt|0|0|-|11",
                              "/archive/new/|gone.txt|2|0|T|-"}));
    }

    void incomingDirectoryMoveOntoFile()
    {
        QVERIFY(m_Database.runSql("INSERT INTO kl2.tbl_file (SpaceID, Path, Name, Flags) VALUES (1, '/archive/', 'sub', 0)"));
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventFolderMoved> event(incoming<CEventFolderMoved>("S", "D", "/docs/", "sub"));
        event->setTargetParentFileId(QStringLiteral("A"));
        event->setNewPath(QStringLiteral("/archive/"));
        auto* failure = caught<Exceptions::CDBFileSystemException>([&] { api.moveDirectory(event.event); });
        QVERIFY(failure);
        QCOMPARE(QString::fromLatin1(failure->getDetails()),
                 QStringLiteral("Error: File /archive/sub already exists. [fs_test]"));
        delete failure;
    }

    // A local entry gives way to an incoming one: only names and paths change.
    void nameClashRenameOfDirectory()
    {
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        QVERIFY(api.renameDirectory(1, "/", "docs", "docs(bob-220102030405)"));
        QCOMPARE(fileRows(m_Database, "ID IN (2, 5, 9)"),
                 QStringList({"/|docs(bob-220102030405)|1|0|-|4294967295",
                              "/docs(bob-220102030405)/sub/|b.txt|0|0|-|11", "/docs/sub/|gone.txt|2|0|T|-"}));
        QCOMPARE(single(m_Database, "SELECT COUNT(*) FROM kl2.tbl_eventout"), QStringLiteral("0"));
    }

    // A local move crossed by a remote rename: the event still names the
    // parent the sender saw. The rename happens where the row (and the disk)
    // has the directory, with its content, and the place is checked there.
    void incomingRenameAtTheRowsOwnPlace_data()
    {
        QTest::addColumn<QString>("eventParent");
        QTest::addColumn<QString>("occupiedPlace");
        QTest::newRow("event names the row's parent") << "D" << "";
        QTest::newRow("event names another parent") << "A" << "";
        QTest::newRow("another parent, name taken there") << "A" << "/archive/";
        QTest::newRow("event names the root") << "R" << "/";
    }

    void incomingRenameAtTheRowsOwnPlace()
    {
        QFETCH(QString, eventParent);
        QFETCH(QString, occupiedPlace);
        if (!occupiedPlace.isEmpty())
            QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, "
                                                     "GlobalID) VALUES (30, 1, '%1', 'new', 1, 'N')")
                                          .arg(occupiedPlace)));
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventFolderRenamed> event(incoming<CEventFolderRenamed>("S", eventParent, "/docs/", "sub"));
        event->setNewFileName(QStringLiteral("new"));
        event->getGlobalFileIDs() << QStringLiteral("G");
        QVERIFY(api.renameDirectory(event.event));
        QCOMPARE(fileRows(m_Database, "ID IN (4, 5, 9)"),
                 QStringList({"/docs/|new|1|0|-|4294967295", "/docs/new/|b.txt|0|0|-|11",
                              "/docs/new/|gone.txt|2|0|T|-"}));
        // Nothing lies below a place that has no directory row.
        QCOMPARE(single(m_Database, "SELECT COUNT(*) FROM kl2.tbl_file f WHERE f.Path <> '' AND NOT EXISTS "
                                    "(SELECT 1 FROM kl2.tbl_file p WHERE CONCAT(IF(p.Path = '', '', p.Path), "
                                    "IF(p.Path = '', '/', CONCAT(p.Name, '/'))) = f.Path)"),
                 QStringLiteral("0"));
    }

    // The directory's own place is taken: refused whichever parent the event
    // names, nothing written, never two live rows at one place.
    void incomingRenameOntoTakenPlace_data()
    {
        QTest::addColumn<QString>("eventParent");
        QTest::newRow("event names the row's parent") << "D";
        QTest::newRow("event names another parent") << "A";
    }

    void incomingRenameOntoTakenPlace()
    {
        QFETCH(QString, eventParent);
        QVERIFY(m_Database.runSql("INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, GlobalID) VALUES "
                                  "(30, 1, '/docs/', 'new', 1, 'N')"));
        CDBConnection observer(QStringLiteral("observer"), QString());
        const QString before = allRows(observer);
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventFolderRenamed> event(incoming<CEventFolderRenamed>("S", eventParent, "/docs/", "sub"));
        event->setNewFileName(QStringLiteral("new"));
        auto* failure = caught<Exceptions::CDBDirectoryExists>([&] { api.renameDirectory(event.event); });
        QVERIFY(failure);
        QCOMPARE(QString::fromLatin1(failure->getDetails()),
                 QStringLiteral("Error: Directory /docs/new already exists. [fs_test]"));
        delete failure;
        QCOMPARE(allRows(observer), before);
    }

    void hostileIncomingNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("dot dot") << "..";
        QTest::newRow("slash") << "../../etc";
        QTest::newRow("empty") << "";
        QTest::newRow("nul") << QString::fromLatin1("x\0y", 3);
    }

    void hostileIncomingNames()
    {
        QFETCH(QString, name);
        CDBConnection observer(QStringLiteral("observer"), QString());
        const QString before = allRows(observer);
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventFileRenamed> file(incoming<CEventFileRenamed>("F", "D", "/docs/", "a.txt"));
        file->setNewFileName(name);
        auto* failure = caught<Exceptions::CDBFileSystemException>([&] { api.renameFile(file.event); });
        QVERIFY(failure);
        delete failure;
        THeld<CEventFolderRenamed> directory(incoming<CEventFolderRenamed>("S", "D", "/docs/", "sub"));
        directory->setNewFileName(name);
        failure = caught<Exceptions::CDBFileSystemException>([&] { api.renameDirectory(directory.event); });
        QVERIFY(failure);
        QVERIFY(QString::fromLatin1(failure->getDetails()).startsWith("Error creating path /docs/"));
        delete failure;
        QCOMPARE(allRows(observer), before);
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBFileSystemAPIMoves)
#include "tst_CDBFileSystemAPIMoves.moc"
