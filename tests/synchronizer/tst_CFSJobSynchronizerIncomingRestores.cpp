// Files taken out of the trash by another member or by the user: undeletes
// into a chosen folder and recoveries with the trashed folders above them,
// on a real database and space; and restores of files that are live here.

#include <QtTest>

#include "CRecordingJobSynchronizer.h"
#include "CSyncFileTree.h"
#include "CSyncSignalLog.h"
#include "CSyncTestFixture.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRecoveredFromTrash.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileUndeleted.h"
#include "app/spaces/CFSSpaceObserver.h"
#include "archiver/CFileSystemScanJob.h"
#include "synchronizer/CSynchronizer.h"

class tst_CFSJobSynchronizerIncomingRestores : public QObject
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

    int waitingDownloadRows()
    {
        return m_Fixture.query(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventin WHERE SpaceID = 1")).toInt();
    }

    CEventFileUndeleted* undelete(const QString& target, const QString& newName, quint8 creatorType = 3,
                                  const QString& device = QString())
    {
        auto* event = m_Tree.event<CEventFileUndeleted>("F", "/docs/", "a.txt", creatorType, device);
        event->setTargetParentFileId(target);
        event->setNewPath(QStringLiteral("/docs/"));
        event->setNewName(newName);
        return event;
    }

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
        QCOMPARE(AEvent::liveCount(), 0);
        QCOMPARE(CFileSystemScanJob::liveJobCount(), 0);
    }

    void cleanupTestCase() { m_Fixture.stop(); }

    void undeleteOutcomes_data()
    {
        QTest::addColumn<quint32>("downloadContent");
        QTest::addColumn<bool>("archived");
        QTest::addColumn<bool>("folderOnDisk");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QStringList>("disk");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("exchanges");
        QTest::addColumn<QStringList>("refreshes");
        QTest::newRow("archived content goes back in place")
            << 0u << true << true << "a.txt" << QStringList{"/docs/", "/docs/a.txt 7"} << "/docs/|a.txt|-|NULL|0"
            << QStringList{"/docs/|a.txt|VF"} << QStringList{"refresh:/docs/"};
        QTest::newRow("under a new name")
            << 0u << true << true << "b.txt" << QStringList{"/docs/", "/docs/b.txt 7"} << "/docs/|b.txt|-|NULL|0"
            << QStringList{"/docs/|b.txt|VF"} << QStringList{"refresh:/docs/"};
        QTest::newRow("without a new name the file keeps its own")
            << 0u << true << true << "" << QStringList{"/docs/", "/docs/a.txt 7"} << "/docs/|a.txt|-|NULL|0"
            << QStringList{"/docs/|a.txt|VF"} << QStringList{"refresh:/docs/"};
        QTest::newRow("space downloads no content: placeholder only")
            << 1u << true << true << "a.txt" << QStringList{"/docs/", "/docs/a.txt.korvalune 0"}
            << "/docs/|a.txt|-|NULL|0" << QStringList() << QStringList{"refresh:/docs/"};
        QTest::newRow("content not archived: placeholder while it downloads")
            << 0u << false << true << "a.txt" << QStringList{"/docs/", "/docs/a.txt.korvalune 0"}
            << "/docs/|a.txt|-|NULL|0" << QStringList() << QStringList{"refresh:/docs/"};
        QTest::newRow("folder missing on disk is made first")
            << 0u << true << false << "a.txt" << QStringList{"/docs/", "/docs/a.txt 7"} << "/docs/|a.txt|-|NULL|0"
            << QStringList{"/docs/|a.txt|VF"} << QStringList{"refresh:/", "refresh:/docs/"};
    }

    void undeleteOutcomes()
    {
        QFETCH(quint32, downloadContent);
        QFETCH(bool, archived);
        QFETCH(bool, folderOnDisk);
        QFETCH(QString, newName);
        QFETCH(QStringList, disk);
        QFETCH(QString, row);
        QFETCH(QStringList, exchanges);
        QFETCH(QStringList, refreshes);
        QVERIFY(m_Tree.reset(downloadContent));
        makeJob();
        QVERIFY(m_Tree.addFolder(2, "/", "docs", "D", false, folderOnDisk));
        QVERIFY(m_Tree.addFile(10, "/docs/", "a.txt", "F", false, true, 0, archived));
        auto* event = undelete("D", newName);
        const quint32 eventID = event->getEventID();
        QVERIFY(m_Job->processUndeleteFileEvent(event));
        QCOMPARE(m_Tree.disk(), disk);
        QCOMPARE(m_Tree.row("F"), row);
        QCOMPARE(m_Job->m_Exchanges, exchanges);
        QCOMPARE(signalsLike("refresh"), refreshes);
        QCOMPARE(signalsLike("history"), QStringList{"history:5"});
        QCOMPARE(signalsLike("trash"), QStringList{"trash:0"});
        QCOMPARE(m_Fixture.rowStatus(eventID), -1);
    }

    void undeleteFollowsTheFolderWhereverItIsNow()
    {
        QVERIFY(m_Tree.addFolder(2, "/", "renamed", "D"));
        QVERIFY(m_Tree.addFile(10, "/docs/", "a.txt", "F", false, true));
        QVERIFY(m_Job->processUndeleteFileEvent(undelete("D", "a.txt")));
        QCOMPARE(m_Tree.row("F"), QString("/renamed/|a.txt|-|NULL|0"));
        QCOMPARE(m_Tree.disk(), (QStringList{"/renamed/", "/renamed/a.txt 7"}));
    }

    // The sender restored into a folder it has live: the folder, in the
    // trash here only because it crossed a deletion, comes back with the
    // file, with its trashed parents up to the first live one.
    void undeleteIntoATrashedFolder_data()
    {
        QTest::addColumn<bool>("parentTrashed");
        QTest::newRow("its folder trashed") << false;
        QTest::newRow("its folder and the folder above trashed") << true;
    }

    void undeleteIntoATrashedFolder()
    {
        QFETCH(bool, parentTrashed);
        QVERIFY(m_Tree.addFolder(2, "/", "top", "T", parentTrashed));
        QVERIFY(m_Tree.addFolder(3, "/top/", "docs", "D", true));
        QVERIFY(m_Tree.addFile(10, "/top/docs/", "a.txt", "F", false, true));
        QVERIFY(m_Job->processUndeleteFileEvent(undelete("D", "a.txt")));
        QCOMPARE(m_Tree.row("F"), QString("/top/docs/|a.txt|-|NULL|0"));
        QCOMPARE(m_Tree.row("D"), QString("/top/|docs|-|4294967295|0"));
        QCOMPARE(m_Tree.row("T"), QString("/|top|-|4294967295|0"));
        QCOMPARE(m_Tree.disk(), QStringList({"/top/", "/top/docs/", "/top/docs/a.txt 7"}));
        QCOMPARE(m_Job->m_Exchanges, QStringList{"/top/docs/|a.txt|VF"});
    }

    void undeleteDropped_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("versionDeleted");
        QTest::newRow("unknown file") << "NOPE" << "D" << false;
        QTest::newRow("the file is a folder") << "D" << "D" << false;
        QTest::newRow("unknown target folder") << "F" << "NOPE" << false;
        QTest::newRow("the target is a file") << "F" << "G" << false;
        QTest::newRow("current version deleted") << "F" << "D" << true;
    }

    void undeleteDropped()
    {
        QFETCH(QString, file);
        QFETCH(QString, target);
        QFETCH(bool, versionDeleted);
        QVERIFY(m_Tree.addFolder(2, "/", "docs", "D"));
        QVERIFY(m_Tree.addFile(10, "/docs/", "a.txt", "F", false, true, 0, true, versionDeleted));
        QVERIFY(m_Tree.addFile(11, "/", "g.txt", "G", true));
        const QStringList before = m_Tree.disk();
        auto* event = m_Tree.event<CEventFileUndeleted>(file, "/docs/", "a.txt");
        event->setTargetParentFileId(target);
        event->setNewPath("/docs/");
        event->setNewName("a.txt");
        const quint32 eventID = event->getEventID();
        QVERIFY(!m_Job->processUndeleteFileEvent(event));
        QCOMPARE(m_Fixture.rowStatus(eventID), -1);
        QCOMPARE(m_Tree.disk(), before);
        QCOMPARE(m_Tree.row("F"), QString("/docs/|a.txt|T|NULL|0"));
    }

    // A placeholder left by an earlier attempt does not block the file; a
    // real file of that name is left alone and the row stays in the trash.
    void somethingAtThePlaceholder_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("row");
        QTest::newRow("empty placeholder from before") << QByteArray() << true << "/docs/|a.txt|-|NULL|0";
        QTest::newRow("a file with content") << QByteArray("mine") << false << "/docs/|a.txt|T|NULL|0";
    }

    void somethingAtThePlaceholder()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, result);
        QFETCH(QString, row);
        QVERIFY(m_Tree.reset(1));
        makeJob();
        QVERIFY(m_Tree.addFolder(2, "/", "docs", "D"));
        QVERIFY(m_Tree.addFile(10, "/docs/", "a.txt", "F", false, true));
        QFile file(m_Tree.root() + "docs/a.txt.korvalune");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QCOMPARE(m_Job->processUndeleteFileEvent(undelete("D", "a.txt")), result);
        QCOMPARE(m_Tree.row("F"), row);
        QCOMPARE(m_Tree.disk(), (QStringList{"/docs/", QString("/docs/a.txt.korvalune %1").arg(content.size())}));
    }

    // A restore of a file that is live here: an echo where it stands, else
    // the move that brings it to the event's place.
    void restoreOfALiveFile_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("history");
        QTest::newRow("echo of this device's own") << CSyncFileTree::kThisDevice << "a.txt" << true
                                                   << "/docs/|a.txt|-|110|0" << QStringList{"history:5"};
        QTest::newRow("another member's, at its place") << "DEV0001" << "a.txt" << true << "/docs/|a.txt|-|110|1"
                                                        << QStringList{"history:5"};
        QTest::newRow("another name here: renamed") << "DEV0001" << "b.txt" << true << "/docs/|b.txt|-|110|1"
                                                    << QStringList{"history:5", "history:4"};
    }

    void restoreOfALiveFile()
    {
        QFETCH(QString, device);
        QFETCH(QString, newName);
        QFETCH(bool, result);
        QFETCH(QString, row);
        QFETCH(QStringList, history);
        QVERIFY(m_Tree.addFolder(2, "/", "docs", "D"));
        QVERIFY(m_Tree.addFile(10, "/docs/", "a.txt", "F", true, false, 1));
        auto* event = undelete("D", newName, 3, device);
        const quint32 eventID = event->getEventID();
        QCOMPARE(m_Job->processUndeleteFileEvent(event), result);
        QCOMPARE(m_Tree.row("F"), row);
        QCOMPARE(signalsLike("history"), history);
        QCOMPARE(m_Fixture.rowStatus(eventID), -1);
    }

    void usersRestoreOfALiveFileIsCountedAndPublished()
    {
        QVERIFY(m_Tree.addFolder(2, "/", "docs", "D"));
        QVERIFY(m_Tree.addFile(10, "/docs/", "a.txt", "F", true));
        QVERIFY(m_Job->processGuiUndeleteFileEvent(undelete("D", "a.txt", 6, CSyncFileTree::kThisDevice)));
        QCOMPARE(m_Tree.row("F"), QString("/docs/|a.txt|-|110|1"));
        QCOMPARE(m_Fixture.outgoingRowCount(1), 1);
        QCOMPARE(signalsLike("history"), QStringList());
    }

    // What happens here is a move, and that is what the others learn of.
    void usersRestoreOfALiveFileElsewhereIsPublishedAsAMove()
    {
        QVERIFY(m_Tree.addFolder(2, "/", "docs", "D"));
        QVERIFY(m_Tree.addFolder(3, "/", "bin", "B"));
        QVERIFY(m_Tree.addFile(10, "/bin/", "a.txt", "F", true));
        auto* event = undelete("D", "a.txt", 6, CSyncFileTree::kThisDevice);
        QVERIFY(!m_Job->processGuiUndeleteFileEvent(event));
        QCOMPARE(m_Tree.row("F"), QString("/docs/|a.txt|-|110|1"));
        QCOMPARE(m_Tree.disk(), (QStringList{"/bin/", "/docs/", "/docs/a.txt 5"}));
        QCOMPARE(signalsLike("newEvent"), QStringList{"newEvent:6"});
        QCOMPARE(m_Fixture.outgoingRowCount(1), 1);
    }

    // From the top down: the trashed folders are made, the live one is left
    // as it is, and the views of the folders above the file's are refreshed.
    void recoveryBelowTrashedFolders()
    {
        QVERIFY(m_Tree.addFolder(2, "/", "a", "A", true));
        QVERIFY(m_Tree.addFolder(3, "/a/", "b", "B", true));
        QVERIFY(m_Tree.addFolder(4, "/a/b/", "c", "C", true));
        QVERIFY(m_Tree.addFile(10, "/a/b/c/", "f.txt", "F", false, true));
        auto* event = m_Tree.event<CEventFileRecoveredFromTrash>("F", "/a/b/c/", "f.txt");
        event->addGlobalFileIDs({"C", "B", "A"});
        const quint32 eventID = event->getEventID();
        QVERIFY(m_Job->processRecoverFileFromTrashEvent(event));
        QCOMPARE(m_Tree.disk(), (QStringList{"/a/", "/a/b/", "/a/b/c/", "/a/b/c/f.txt 7"}));
        QCOMPARE(m_Tree.rows(), (QStringList{"/|a|-|4294967295|0", "/a/|b|-|4294967295|0",
                                             "/a/b/|c|-|4294967295|0", "/a/b/c/|f.txt|-|NULL|0"}));
        QCOMPARE(signalsLike("refresh"), (QStringList{"refresh:/", "refresh:/a/", "refresh:/a/b/"}));
        QCOMPARE(signalsLike("history"), QStringList{"history:69"});
        QCOMPARE(m_Fixture.rowStatus(eventID), -1);
    }

    void recoveryIntoALiveFolder()
    {
        QVERIFY(m_Tree.addFolder(2, "/", "a", "A"));
        QVERIFY(m_Tree.addFolder(3, "/a/", "b", "B", true));
        QVERIFY(m_Tree.addFile(10, "/a/b/", "f.txt", "F", false, true));
        auto* event = m_Tree.event<CEventFileRecoveredFromTrash>("F", "/a/b/", "f.txt");
        event->addGlobalFileIDs({"B", "A"});
        QVERIFY(m_Job->processRecoverFileFromTrashEvent(event));
        QCOMPARE(m_Tree.disk(), (QStringList{"/a/", "/a/b/", "/a/b/f.txt 7"}));
        QCOMPARE(signalsLike("refresh"), (QStringList{"refresh:/", "refresh:/a/"}));
    }

    // Recoveries that cannot be applied as they stand: nothing changes in
    // the database, the event is refused or dropped.
    void recoveryRefused_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("disk");
        QTest::newRow("no folder list") << QStringList() << 7 << QStringList();
        QTest::newRow("a live folder holds the trashed folder's name")
            << QStringList{"A"} << 7 << QStringList{"/a/"};
        QTest::newRow("unknown folder below a trashed one: the one made stays")
            << QStringList{"NOPE", "B"} << -1 << QStringList{"/b/"};
    }

    void recoveryRefused()
    {
        QFETCH(QStringList, folders);
        QFETCH(int, status);
        QFETCH(QStringList, disk);
        QVERIFY(m_Tree.addFolder(2, "/", "a", "A", true));
        QVERIFY(m_Tree.addFolder(3, "/", "b", "B", true));
        QVERIFY(m_Tree.addFile(10, "/a/", "f.txt", "F", false, true));
        if (folders == QStringList{"A"})
            QVERIFY(m_Tree.addFolder(4, "/", "a", "L"));
        auto* event = m_Tree.event<CEventFileRecoveredFromTrash>("F", "/a/", "f.txt");
        event->addGlobalFileIDs(folders);
        const quint32 eventID = event->getEventID();
        QVERIFY(!m_Job->processRecoverFileFromTrashEvent(event));
        QCOMPARE(m_Fixture.rowStatus(eventID), status);
        QCOMPARE(m_Tree.row("F"), QString("/a/|f.txt|T|NULL|0"));
        QCOMPARE(m_Tree.row("A"), QString("/|a|T|NULL|0"));
        QCOMPARE(m_Tree.disk(), disk);
    }

    // The user's recovery is committed before its content is put in place;
    // a failing exchange must not leave it unpublished.
    void usersRecoveryIsPublishedWhenItsContentFails()
    {
        QVERIFY(m_Tree.addFolder(2, "/", "a", "A", true));
        QVERIFY(m_Tree.addFile(10, "/a/", "f.txt", "F", false, true));
        m_Job->m_ExchangeFails = true;
        m_Job->m_ExchangeDelays = true;
        auto* event =
            m_Tree.event<CEventFileRecoveredFromTrash>("F", "/a/", "f.txt", 6, CSyncFileTree::kThisDevice);
        event->addGlobalFileIDs({"A"});
        QVERIFY(m_Job->processGuiRecoverFileFromTrashEvent(event));
        QCOMPARE(m_Fixture.outgoingRowCount(1), 1);
        QCOMPARE(m_Tree.row("F"), QString("/a/|f.txt|-|NULL|1"));
        QCOMPARE(m_Tree.disk(), (QStringList{"/a/", "/a/f.txt.korvalune 0"}));
        // The user's row is gone; what waits is the content's own event.
        QCOMPARE(waitingDownloadRows(), 1);
    }
    // The user's own restore shows in the file view once it is published.
    void usersRestoreRefreshesTheView_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("signalOrder");
        QTest::newRow("undelete: the folder it comes back to") << "undelete"
                                                               << QStringList{"newEvent:5", "refresh:/docs/"};
        QTest::newRow("recovery: the folder of its file information")
            << "recovery" << QStringList{"newEvent:69", "refresh:/a/"};
    }

    void usersRestoreRefreshesTheView()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, signalOrder);
        bool published = false;
        if (kind == QLatin1String("undelete")) {
            QVERIFY(m_Tree.addFolder(2, "/", "docs", "D"));
            QVERIFY(m_Tree.addFile(10, "/docs/", "a.txt", "F", false, true, 0, true));
            published = m_Job->processGuiUndeleteFileEvent(undelete("D", "a.txt", 6, CSyncFileTree::kThisDevice));
        } else {
            QVERIFY(m_Tree.addFolder(2, "/", "a", "A", true));
            QVERIFY(m_Tree.addFile(10, "/a/", "f.txt", "F", false, true, 0, true));
            auto* event =
                m_Tree.event<CEventFileRecoveredFromTrash>("F", "/a/", "f.txt", 6, CSyncFileTree::kThisDevice);
            event->addGlobalFileIDs({"A"});
            published = m_Job->processGuiRecoverFileFromTrashEvent(event);
        }
        QVERIFY(published);
        QCOMPARE(m_Fixture.outgoingRowCount(1), 1);
        QStringList order;
        for (const QString& entry : m_Signals) {
            if (entry.startsWith(QLatin1String("newEvent")) || entry.startsWith(QLatin1String("refresh")))
                order << entry;
        }
        QCOMPARE(order, signalOrder);
    }
};

QTEST_GUILESS_MAIN(tst_CFSJobSynchronizerIncomingRestores)
#include "tst_CFSJobSynchronizerIncomingRestores.moc"
