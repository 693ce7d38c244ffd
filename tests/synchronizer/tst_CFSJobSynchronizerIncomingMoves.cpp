// Another member's renames, moves and move-and-renames of files applied to
// the disk and the database: the path-length outcomes, echoes, name clashes,
// trashed files and folders, and the failures that delay or drop the event.

#include <QtTest>

#include "CRecordingJobSynchronizer.h"
#include "CSyncFileTree.h"
#include "CSyncSignalLog.h"
#include "CSyncTestFixture.h"
#include "IniFile/CIniFileSettings.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRecoveredFromTrash.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRenamed.h"
#include "app/spaces/CFSSpaceObserver.h"
#include "archiver/CFileSystemScanJob.h"
#include "synchronizer/CSynchronizer.h"

namespace
{
// Names on the edges of the path-length rule: a file name may have 254
// bytes, so 250 fits but not with ".korvalune", and 255 does not fit.
QString longName(int bytes)
{
    return QString(bytes, QLatin1Char('n'));
}
} // namespace

class tst_CFSJobSynchronizerIncomingMoves : public QObject
{
    Q_OBJECT

private:
    CSyncTestFixture m_Fixture;
    CSyncFileTree m_Tree{m_Fixture};
    std::unique_ptr<CSynchronizer> m_Queue;
    std::unique_ptr<CRecordingJobSynchronizer> m_Job;
    CSyncSignalLog m_Log;
    QStringList& m_Signals = m_Log.entries;

    void makeJob()
    {
        m_Queue = std::make_unique<CSynchronizer>();
        m_Queue->threadManagement().shutDown();
        m_Job = std::make_unique<CRecordingJobSynchronizer>(nullptr, m_Queue.get());
        m_Log.attach(m_Job.get());
    }

    QStringList signalsLike(const QString& prefix) const { return m_Log.like(prefix); }

private slots:
    void initTestCase() { QVERIFY2(m_Fixture.start(), qPrintable(m_Fixture.lastError())); }

    void init()
    {
        QVERIFY(m_Tree.reset());
        makeJob();
    }

    void cleanup()
    {
        m_Job.reset();
        m_Queue.reset();
        CFSSpaceObserver::instance()->removeSpace(1);
        CIniFileSettings::instance()->setSyncStopOnFailure(true);
        QCOMPARE(AEvent::liveCount(), 0);
        QCOMPARE(CFileSystemScanJob::liveJobCount(), 0);
    }

    void cleanupTestCase() { m_Fixture.stop(); }

    // Each outcome of the move options for a rename, made real by names on
    // the edges of the path-length rule.
    void renameOutcomes_data()
    {
        QTest::addColumn<QString>("oldName");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("contentOnDisk");
        QTest::addColumn<quint32>("downloadContent");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("disk");
        // "Name|CurrentVersionInFSID" of the row afterwards
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("exchanges");

        const QString n250 = longName(250);
        const QString n251 = longName(251);
        const QString n255 = longName(255);
        QTest::newRow("content on disk, both fit")
            << "a.txt" << "b.txt" << true << 0u << true << QStringList{"/b.txt 5"} << "b.txt|110" << QStringList();
        QTest::newRow("new name longer than the disk allows: refused, nothing changes")
            << "a.txt" << n255 << true << 0u << false << QStringList{"/a.txt 5"} << "a.txt|110" << QStringList();
        QTest::newRow("content on disk, old name too long: inconsistent, row waits")
            << n255 << "b.txt" << true << 0u << false << QStringList{"/" + n255 + " 5"} << (n255 + "|110")
            << QStringList();
        QTest::newRow("placeholder, both fit")
            << "a.txt" << "b.txt" << false << 0u << true << QStringList{"/b.txt.korvalune 0"} << "b.txt|NULL"
            << QStringList();
        QTest::newRow("placeholder, new placeholder too long: removed")
            << "a.txt" << n250 << false << 0u << true << QStringList() << (n250 + "|NULL") << QStringList();
        QTest::newRow("no placeholder possible before, new one fits: made and content put in place")
            << n250 << "b.txt" << false << 0u << true << QStringList{"/b.txt 7"} << "b.txt|NULL"
            << QStringList{"/|b.txt|VF"};
        QTest::newRow("the same in a space that downloads no content: placeholder only")
            << n250 << "b.txt" << false << 1u << true << QStringList{"/b.txt.korvalune 0"} << "b.txt|NULL"
            << QStringList();
        QTest::newRow("both placeholders too long: database only")
            << n250 << n251 << false << 0u << true << QStringList() << (n251 + "|NULL") << QStringList();
    }

    void renameOutcomes()
    {
        QFETCH(QString, oldName);
        QFETCH(QString, newName);
        QFETCH(bool, contentOnDisk);
        QFETCH(quint32, downloadContent);
        QFETCH(bool, result);
        QFETCH(QStringList, disk);
        QFETCH(QString, row);
        QFETCH(QStringList, exchanges);
        QVERIFY(m_Tree.reset(downloadContent));
        makeJob();
        // A name too long for the disk only ever exists in the database.
        const bool creatable = oldName.size() < 250 || (contentOnDisk && oldName.size() <= 255);
        if (creatable) {
            QVERIFY(m_Tree.addFile(10, "/", oldName, "F", contentOnDisk));
        } else {
            QVERIFY(m_Tree.addFile(10, "/", oldName, "F", false, true));
            QVERIFY(m_Fixture.database().runSql("UPDATE kl2.tbl_file SET Flags = 0, TrashTime = NULL WHERE ID = 10"));
        }
        auto* event = m_Tree.event<CEventFileRenamed>("F", "/", oldName);
        event->setNewFileName(newName);
        const quint32 eventID = event->getEventID();

        QCOMPARE(m_Job->processRenameFileEvent(event), result);

        QCOMPARE(m_Tree.disk(), disk);
        const QStringList parts = m_Tree.row("F").split('|');
        QCOMPARE(parts.value(1) + '|' + parts.value(3), row);
        QCOMPARE(m_Job->m_Exchanges, exchanges);
        QCOMPARE(m_Fixture.rowStatus(eventID) == -1, result);
        if (result)
            QCOMPARE(signalsLike("history"), QStringList{"history:4"});
    }

    // Names the database takes for one: the file itself holds the new name.
    void renameOfOneSpellingTakesNoClashStep_data()
    {
        QTest::addColumn<QString>("oldName");
        QTest::addColumn<QString>("newName");
        QTest::newRow("letter case") << "a.txt" << "A.txt";
        QTest::newRow("normalisation form") << QStringLiteral("caf\u00e9.txt") << QStringLiteral("cafe\u0301.txt");
    }

    void renameOfOneSpellingTakesNoClashStep()
    {
        QFETCH(QString, oldName);
        QFETCH(QString, newName);
        QVERIFY(m_Tree.addFile(10, "/", oldName, "F", true));
        auto* event = m_Tree.event<CEventFileRenamed>("F", "/", oldName);
        event->setNewFileName(newName);
        QVERIFY(m_Job->processRenameFileEvent(event));
        QCOMPARE(m_Tree.disk(), QStringList{"/" + newName + " 5"});
        QCOMPARE(m_Tree.row("F"), "/|" + newName + "|-|110|0");
    }

    void renameOntoATakenName()
    {
        // The other file's name is confirmed, so the incoming file yields.
        QVERIFY(m_Tree.addFile(10, "/", "a.txt", "F", true));
        QVERIFY(m_Tree.addFile(11, "/", "b.txt", "B", true));
        auto* event = m_Tree.event<CEventFileRenamed>("F", "/", "a.txt");
        event->setNewFileName("b.txt");
        QVERIFY(m_Job->processRenameFileEvent(event));
        const QString name = m_Tree.row("F").split('|').value(1);
        QVERIFY2(name.startsWith("b.txt(") || name.startsWith("b("), qPrintable(name));
        QCOMPARE(m_Tree.disk(), (QStringList{"/b.txt 5", "/" + name + " 5"}));
        QCOMPARE(m_Tree.row("B"), QString("/|b.txt|-|111|0"));
    }

    // The echo of a rename comes back with the name already in place.
    void echoOfARename_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<quint8>("creatorType");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("nameConfirmed");
        QTest::addColumn<int>("history");
        QTest::newRow("this device's own rename") << CSyncFileTree::kThisDevice << quint8(3) << true << 1 << 1;
        QTest::newRow("another member's") << "DEV0001" << quint8(3) << true << 2 << 1;
        QTest::newRow("the user's own again") << CSyncFileTree::kThisDevice << quint8(6) << false << 2 << 0;
    }

    void echoOfARename()
    {
        QFETCH(QString, device);
        QFETCH(quint8, creatorType);
        QFETCH(bool, result);
        QFETCH(int, nameConfirmed);
        QFETCH(int, history);
        QVERIFY(m_Tree.addFile(10, "/", "b.txt", "F", true, false, 2));
        auto* event = m_Tree.event<CEventFileRenamed>("F", "/", "a.txt", creatorType, device);
        event->setNewFileName("b.txt");
        const quint32 eventID = event->getEventID();
        QCOMPARE(m_Job->processRenameFileEvent(event), result);
        QCOMPARE(m_Tree.row("F"), QString("/|b.txt|-|110|%1").arg(nameConfirmed));
        QCOMPARE(m_Tree.disk(), QStringList{"/b.txt 5"});
        QCOMPARE(signalsLike("history").size(), history);
        QCOMPARE(m_Fixture.rowStatus(eventID), -1);
    }

    // The user's own rename is applied first and then published once.
    void usersRenameIsAppliedAndPublished()
    {
        QVERIFY(m_Tree.addFile(10, "/", "a.txt", "F", true));
        auto* event = m_Tree.event<CEventFileRenamed>("F", "/", "a.txt", 6, CSyncFileTree::kThisDevice);
        event->setNewFileName("b.txt");
        const quint32 eventID = event->getEventID();
        QVERIFY(m_Job->processGuiRenameFileEvent(event));
        QCOMPARE(m_Tree.disk(), QStringList{"/b.txt 5"});
        QCOMPARE(m_Tree.row("F"), QString("/|b.txt|-|110|1"));
        QCOMPARE(m_Fixture.outgoingRowCount(1), 1);
        QCOMPARE(m_Fixture.rowStatus(eventID), -1);
        QCOMPARE(signalsLike("history"), QStringList());
        QCOMPARE(signalsLike("refresh"), QStringList{"refresh:/"});
    }

    // A user's move onto a taken name is published as the move-and-rename
    // it became, never as the move.
    void usersMoveOntoATakenNameIsPublishedAsAMoveAndRename()
    {
        QVERIFY(m_Tree.addFolder(2, "/", "docs", "D"));
        QVERIFY(m_Tree.addFile(10, "/", "a.txt", "F", true));
        QVERIFY(m_Tree.addFile(11, "/docs/", "a.txt", "B", true));
        auto* event = m_Tree.event<CEventFileMoved>("F", "/", "a.txt", 6, CSyncFileTree::kThisDevice);
        event->setTargetParentFileId("D");
        QVERIFY(!m_Job->processGuiMoveFileEvent(event));
        QCOMPARE(signalsLike("newEvent"), QStringList{"newEvent:7"});
        QCOMPARE(m_Fixture.outgoingRowCount(1), 1);
        QCOMPARE(m_Tree.row("F").section('|', 0, 0), QString("/docs/"));
    }

    void renameOfATrashedFileChangesTheRowOnly()
    {
        QVERIFY(m_Tree.addFile(10, "/", "a.txt", "F", false, true));
        auto* event = m_Tree.event<CEventFileRenamed>("F", "/", "a.txt");
        event->setParentId("ROOT1");
        event->setNewFileName("b.txt");
        QVERIFY(m_Job->processRenameFileEvent(event));
        QCOMPARE(m_Tree.row("F"), QString("/|b.txt|T|NULL|0"));
        QCOMPARE(m_Tree.disk(), QStringList());
        QCOMPARE(m_Signals, QStringList());
    }

    void renameOfAFileMissingOnDiskRenamesTheRow()
    {
        QVERIFY(m_Tree.addFile(10, "/", "a.txt", "F", true));
        QVERIFY(QFile::remove(m_Tree.root() + "a.txt"));
        auto* event = m_Tree.event<CEventFileRenamed>("F", "/", "a.txt");
        event->setNewFileName("b.txt");
        QVERIFY(m_Job->processRenameFileEvent(event));
        QCOMPARE(m_Tree.row("F"), QString("/|b.txt|-|110|0"));
    }

    void unknownFileIsDropped()
    {
        auto* event = m_Tree.event<CEventFileRenamed>("NOPE", "/", "a.txt");
        event->setNewFileName("b.txt");
        const quint32 eventID = event->getEventID();
        QVERIFY(!m_Job->processRenameFileEvent(event));
        QCOMPARE(m_Fixture.rowStatus(eventID), -1);
        QCOMPARE(m_Tree.disk(), QStringList());
    }

    // The file's folder is gone from the disk: another member's rename waits
    // (or is skipped under the stop-on-failure preference), the user's own is
    // dropped after its folder is refreshed; both ask for a scan.
    void folderMissingOnDisk_data()
    {
        QTest::addColumn<quint8>("creatorType");
        QTest::addColumn<bool>("stopOnFailure");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("signal");
        QTest::newRow("incoming, stop on failure") << quint8(3) << true << 7 << "skipped:9";
        QTest::newRow("incoming, delays allowed") << quint8(3) << false << 6 << "delayed:9";
        QTest::newRow("the user's own") << quint8(6) << true << -1 << "refresh:/docs/";
    }

    void folderMissingOnDisk()
    {
        QFETCH(quint8, creatorType);
        QFETCH(bool, stopOnFailure);
        QFETCH(int, status);
        QFETCH(QString, signal);
        CIniFileSettings::instance()->setSyncStopOnFailure(stopOnFailure);
        m_Job->startProcessing();
        QVERIFY(m_Tree.addFolder(2, "/", "docs", "D"));
        QVERIFY(m_Tree.addFile(10, "/docs/", "a.txt", "F", true));
        QVERIFY(QDir(m_Tree.root() + "docs").removeRecursively());
        auto* event = m_Tree.event<CEventFileRenamed>("F", "/docs/", "a.txt", creatorType);
        event->setNewFileName("b.txt");
        const quint32 eventID = event->getEventID();
        QVERIFY(!m_Job->processRenameFileEvent(event));
        QCOMPARE(m_Fixture.rowStatus(eventID), status);
        QVERIFY2(m_Signals.contains(signal), qPrintable(m_Signals.join(' ')));
        QVERIFY(m_Signals.contains("scan"));
        QCOMPARE(m_Tree.row("F"), QString("/docs/|a.txt|-|110|0"));
    }

    // Changes made here since the last sync exist nowhere else: a move that
    // takes the file off the disk leaves such a file where it is, for the
    // scan to take up as a new file.
    void localWorkSurvivesARemoval()
    {
        QVERIFY(m_Tree.addFolder(2, "/", "docs", "D"));
        QVERIFY(m_Tree.addFolder(3, "/", "bin", "T", true));
        QVERIFY(m_Tree.addFile(10, "/docs/", "a.txt", "F", true));
        QFile file(m_Tree.root() + "docs/a.txt");
        QVERIFY(file.open(QIODevice::Append));
        file.write(" local edit");
        file.close();
        auto* event = m_Tree.event<CEventFileMoved>("F", "/docs/", "a.txt");
        event->setParentId("D");
        event->setTargetParentFileId("T");
        QVERIFY(m_Job->processMoveFileEvent(event));
        QCOMPARE(m_Tree.disk(), (QStringList{"/docs/", "/docs/a.txt 16"}));
        QCOMPARE(m_Tree.row("F"), QString("/bin/|a.txt|T|NULL|0"));
        QVERIFY(m_Signals.contains("scan"));
    }

    void moves_data()
    {
        QTest::addColumn<bool>("fileTrashed");
        QTest::addColumn<bool>("contentOnDisk");
        QTest::addColumn<bool>("targetTrashed");
        QTest::addColumn<bool>("targetOnDisk");
        QTest::addColumn<QStringList>("disk");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("exchanges");
        QTest::addColumn<QStringList>("refreshes");

        QTest::newRow("live file into a live folder")
            << false << true << false << true << QStringList{"/a.txt 5", "/docs/"} << "/archive/|a.txt|-|110|0"
            << QStringList() << QStringList{"refresh:/docs/", "refresh:/archive/"};
        QTest::newRow("placeholder into a live folder")
            << false << false << false << true << QStringList{"/a.txt.korvalune 0", "/docs/"}
            << "/archive/|a.txt|-|NULL|0" << QStringList() << QStringList{"refresh:/docs/", "refresh:/archive/"};
        QTest::newRow("live file into a trashed folder: off the disk, row trashed")
            << false << true << true << false << QStringList{"/docs/"} << "/archive/|a.txt|T|NULL|0" << QStringList()
            << QStringList{"refresh:/docs/", "refresh:/archive/"};
        QTest::newRow("trashed file into a live folder: back with its content")
            << true << false << false << true << QStringList{"/a.txt 7", "/docs/"} << "/archive/|a.txt|-|NULL|0"
            << QStringList{"/archive/|a.txt|VF"} << QStringList();
        QTest::newRow("trashed file into a trashed folder: database only")
            << true << false << true << false << QStringList{"/docs/"} << "/archive/|a.txt|T|NULL|0" << QStringList()
            << QStringList();
        QTest::newRow("target folder missing on disk is made first")
            << false << true << false << false << QStringList{"/a.txt 5", "/docs/"} << "/archive/|a.txt|-|110|0"
            << QStringList() << QStringList{"refresh:/", "refresh:/docs/", "refresh:/archive/"};
    }

    void moves()
    {
        QFETCH(bool, fileTrashed);
        QFETCH(bool, contentOnDisk);
        QFETCH(bool, targetTrashed);
        QFETCH(bool, targetOnDisk);
        QFETCH(QStringList, disk);
        QFETCH(QString, row);
        QFETCH(QStringList, exchanges);
        QFETCH(QStringList, refreshes);
        QVERIFY(m_Tree.addFolder(2, "/", "docs", "D"));
        QVERIFY(m_Tree.addFolder(3, "/", "archive", "A", targetTrashed, targetOnDisk));
        QVERIFY(m_Tree.addFile(10, "/docs/", "a.txt", "F", contentOnDisk, fileTrashed));
        auto* event = m_Tree.event<CEventFileMoved>("F", "/docs/", "a.txt");
        event->setParentId("D");
        event->setTargetParentFileId("A");
        event->setNewPath("/somewhere/else/");
        QVERIFY(m_Job->processMoveFileEvent(event));
        // The tree seen from the archive folder.
        QStringList expected;
        for (const QString& entry : disk)
            expected << (entry == "/docs/" ? entry : "/archive" + entry);
        if (!targetTrashed)
            expected << "/archive/";
        expected.sort();
        QCOMPARE(m_Tree.disk(), expected);
        QCOMPARE(m_Tree.row("F"), row);
        QCOMPARE(m_Job->m_Exchanges, exchanges);
        QCOMPARE(signalsLike("refresh"), refreshes);
        QCOMPARE(signalsLike("history").size(), fileTrashed ? 0 : 1);
    }

    void moveOntoATakenNameBecomesAMoveAndRename()
    {
        QVERIFY(m_Tree.addFolder(2, "/", "docs", "D"));
        QVERIFY(m_Tree.addFolder(3, "/", "archive", "A"));
        QVERIFY(m_Tree.addFile(10, "/docs/", "a.txt", "F", true));
        QVERIFY(m_Tree.addFile(11, "/archive/", "a.txt", "B", true));
        auto* event = m_Tree.event<CEventFileMoved>("F", "/docs/", "a.txt");
        event->setParentId("D");
        event->setTargetParentFileId("A");
        const quint32 eventID = event->getEventID();
        m_Signals.clear();
        QVERIFY(!m_Job->processMoveFileEvent(event));
        const QString name = m_Tree.row("F").split('|').value(1);
        QVERIFY2(name != "a.txt", qPrintable(name));
        QCOMPARE(m_Tree.row("F"), "/archive/|" + name + "|-|110|0");
        QStringList disk{"/archive/", "/archive/" + name + " 5", "/archive/a.txt 5", "/docs/"};
        disk.sort();
        QCOMPARE(m_Tree.disk(), disk);
        QCOMPARE(signalsLike("history"), QStringList{"history:7"});
        // The converted event took the move's row and has been applied.
        QCOMPARE(m_Fixture.rowStatus(eventID), -1);
    }

    void moveIntoTheFileSOwnFolderIsAnEcho()
    {
        QVERIFY(m_Tree.addFolder(2, "/", "docs", "D"));
        QVERIFY(m_Tree.addFile(10, "/docs/", "a.txt", "F", true, false, 1));
        auto* event = m_Tree.event<CEventFileMoved>("F", "/", "a.txt", 3, CSyncFileTree::kThisDevice);
        event->setTargetParentFileId("D");
        QVERIFY(m_Job->processMoveFileEvent(event));
        QCOMPARE(m_Tree.row("F"), QString("/docs/|a.txt|-|110|0"));
        QCOMPARE(signalsLike("history").size(), 1);
    }

    void moveToAnUnknownOrFileTargetIsDropped_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("unknown target") << "NOPE";
        QTest::newRow("target is a file") << "B";
    }

    void moveToAnUnknownOrFileTargetIsDropped()
    {
        QFETCH(QString, target);
        QVERIFY(m_Tree.addFolder(2, "/", "docs", "D"));
        QVERIFY(m_Tree.addFile(10, "/docs/", "a.txt", "F", true));
        QVERIFY(m_Tree.addFile(11, "/", "b.txt", "B", true));
        const QStringList before = m_Tree.disk();
        auto* event = m_Tree.event<CEventFileMoved>("F", "/docs/", "a.txt");
        event->setTargetParentFileId(target);
        const quint32 eventID = event->getEventID();
        QVERIFY(!m_Job->processMoveFileEvent(event));
        QCOMPARE(m_Fixture.rowStatus(eventID), -1);
        QCOMPARE(m_Tree.disk(), before);
        QCOMPARE(m_Tree.row("F"), QString("/docs/|a.txt|-|110|0"));
    }

    // Queued events of one space reach their handlers through the dispatcher
    // in the order they came, each on the state the one before left.
    void dispatchedInOrder()
    {
        QVERIFY(m_Tree.addFolder(2, "/", "docs", "D"));
        QVERIFY(m_Tree.addFolder(3, "/", "bin", "B", true));
        QVERIFY(m_Tree.addFile(10, "/", "a.txt", "F", true));
        QVERIFY(m_Tree.addFile(11, "/bin/", "x.txt", "X", false, true));
        auto* rename = m_Tree.event<CEventFileRenamed>("F", "/", "a.txt");
        rename->setNewFileName("b.txt");
        auto* move = m_Tree.event<CEventFileMoved>("F", "/", "b.txt");
        move->setTargetParentFileId("D");
        auto* moveAndRename = m_Tree.event<CEventFileMovedAndRenamed>("F", "/docs/", "b.txt");
        moveAndRename->setTargetParentFileId("ROOT1");
        moveAndRename->setNewName("c.txt");
        auto* recovery = m_Tree.event<CEventFileRecoveredFromTrash>("X", "/bin/", "x.txt");
        recovery->addGlobalFileIDs({"B"});
        for (AEvent* event : QList<AEvent*>{rename, move, moveAndRename, recovery})
            m_Queue->onNewEvent(event);
        m_Job->startProcessing();
        QCOMPARE(m_Tree.disk(), (QStringList{"/bin/", "/bin/x.txt 7", "/c.txt 5", "/docs/"}));
        QCOMPARE(m_Tree.rows(), (QStringList{"/|docs|-|4294967295|0", "/|bin|-|4294967295|0", "/|c.txt|-|110|0",
                                             "/bin/|x.txt|-|NULL|0"}));
        QCOMPARE(signalsLike("history"), (QStringList{"history:4", "history:6", "history:7", "history:69"}));
        QCOMPARE(m_Fixture.outgoingRowCount(1), 0);
    }

    void moveAndRename_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QStringList>("disk");
        QTest::addColumn<QString>("row");
        QTest::newRow("into another folder under a new name")
            << "A" << "b.txt" << QStringList{"/archive/", "/archive/b.txt 5", "/docs/"} << "/archive/|b.txt|-|110|0";
        QTest::newRow("within its folder: a rename")
            << "D" << "b.txt" << QStringList{"/archive/", "/docs/", "/docs/b.txt 5"} << "/docs/|b.txt|-|110|0";
        QTest::newRow("into a trashed folder") << "T" << "b.txt" << QStringList{"/archive/", "/docs/"}
                                                << "/trash/|b.txt|T|NULL|0";
    }

    void moveAndRename()
    {
        QFETCH(QString, target);
        QFETCH(QString, newName);
        QFETCH(QStringList, disk);
        QFETCH(QString, row);
        QVERIFY(m_Tree.addFolder(2, "/", "docs", "D"));
        QVERIFY(m_Tree.addFolder(3, "/", "archive", "A"));
        QVERIFY(m_Tree.addFolder(4, "/", "trash", "T", true));
        QVERIFY(m_Tree.addFile(10, "/docs/", "a.txt", "F", true));
        auto* event = m_Tree.event<CEventFileMovedAndRenamed>("F", "/docs/", "a.txt");
        event->setTargetParentFileId(target);
        event->setNewName(newName);
        QVERIFY(m_Job->processMoveAndRenameFileEvent(event));
        QCOMPARE(m_Tree.disk(), disk);
        QCOMPARE(m_Tree.row("F"), row);
    }
};

QTEST_GUILESS_MAIN(tst_CFSJobSynchronizerIncomingMoves)
#include "tst_CFSJobSynchronizerIncomingMoves.moc"
