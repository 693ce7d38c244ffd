// The dispatcher in its worker thread, with handlers that only record and end
// their events: the order of service, the space lock, busy and ready, what a
// throwing or unknown handler leaves, the refusal of hostile events and of
// strangers' events, delays and skips, and the publication of the user's own
// actions. Every test ends with no event left alive.

#include <QtTest>

#include <QSemaphore>
#include <QThread>

#include "CStubJobSynchronizer.h"
#include "CSyncRecorder.h"
#include "CSyncTestEvents.h"
#include "CSyncTestFixture.h"
#include "IniFile/CIniFileSettings.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "KL2Interfaces/CModuleTypes.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileModified.h"
#include "core/CWatchDog.h"
#include "synchronizer/CSynchronizer.h"

namespace
{
constexpr int kWait = 15000;
const quint32 kSync = CModuleTypes::eSynchronizer;

// Holds a space's lock for another module from a thread of its own, as the
// archiver or the scanner would, until released.
class CForeignLock : public QThread
{
public:
    CForeignLock(quint32 spaceID)
        : m_SpaceID(spaceID)
    {
    }
    void release() { m_Release.release(); }
    QSemaphore m_Taken;

protected:
    void run() override
    {
        CWatchDog::instance()->lock(CModuleTypes::eScanner, m_SpaceID, 1000);
        m_Taken.release();
        m_Release.acquire();
        CWatchDog::instance()->unlock(CModuleTypes::eScanner, m_SpaceID);
    }

private:
    quint32 m_SpaceID;
    QSemaphore m_Release;
};
// The step a handler takes when its event can only succeed on a later
// hand-over.
class CWaitingJob : public CFSJobSynchronizer
{
public:
    using CFSJobSynchronizer::CFSJobSynchronizer;
    void leave(AEvent* event) { leaveRowWaiting(event); }
};
} // namespace

class tst_CFSJobSynchronizer : public QObject
{
    Q_OBJECT

private:
    CSyncTestFixture m_Fixture;
    std::unique_ptr<CSynchronizer> m_Queue;
    CStubJobSynchronizer* m_Job = nullptr;
    CSyncRecorder m_Recorder;

    void makeQueue()
    {
        m_Queue = std::make_unique<CSynchronizer>(
            [](CSynchronizer* queue) { return new CStubJobSynchronizer(queue); });
        m_Job = static_cast<CStubJobSynchronizer*>(m_Queue->threadManagement().jobSynchronizer());
        m_Recorder.clear();
        m_Recorder.attach(m_Queue.get(), m_Job);
        m_Queue->startUp();
    }

    // Queues while the worker is held back, so that it finds them all at once.
    void queueAllThenRun(const QList<AEvent*>& events)
    {
        m_Queue->threadManagement().shutDown();
        for (AEvent* event : events)
            m_Queue->onNewEvent(event);
        m_Queue->threadManagement().startUp();
        QVERIFY(m_Queue->threadManagement().startFSSynchronizer());
    }

    AEvent* stored(quint32 space, const QString& name, quint8 creatorType = 0,
                   const QString& device = QLatin1String(CSyncTestEvents::kMemberDevice))
    {
        AEvent* event = CSyncTestEvents::fileDeleted(space, 0, name, creatorType, device);
        m_Fixture.storeRow(event);
        return event;
    }

    void waitForIdle()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!m_Queue->synchronizerJobsExist() && !m_Queue->threadManagement().thread().isRunning(),
                                 kWait);
    }

private slots:
    void initTestCase() { QVERIFY2(m_Fixture.start(), qPrintable(m_Fixture.lastError())); }

    void init()
    {
        QVERIFY(m_Fixture.setUpSpaces({1, 2, 3}));
        CIniFileSettings::instance()->setSyncStopOnFailure(true);
        makeQueue();
    }

    void cleanup()
    {
        m_Queue.reset();
        m_Job = nullptr;
        QTRY_COMPARE_WITH_TIMEOUT(AEvent::liveCount(), 0, kWait);
    }

    void cleanupTestCase() { m_Fixture.stop(); }

    void spacesServedInTurnEachUnderBusyAndReady()
    {
        QList<AEvent*> events;
        QList<quint32> rows;
        for (const char* name : {"A1", "A2", "B1", "B2", "C1", "C2"}) {
            events << stored(name[0] - 'A' + 1, QLatin1String(name));
            rows << events.last()->getEventID();
        }
        queueAllThenRun(events);
        QTRY_COMPARE_WITH_TIMEOUT(m_Job->handled().size(), 6, kWait);
        QCOMPARE(m_Job->handled(), (QStringList{"2:B1", "3:C1", "1:A1", "2:B2", "1:A2", "3:C2"}));
        waitForIdle();
        const QStringList status = m_Recorder.entries(QStringLiteral("busy")) + m_Recorder.entries(QStringLiteral("ready"));
        QCOMPARE(m_Recorder.entries(QStringLiteral("busy")).size(), 6);
        QCOMPARE(m_Recorder.entries(QStringLiteral("ready")).size(), 6);
        const QStringList all = m_Recorder.entries();
        QCOMPARE(all.indexOf(QStringLiteral("busy:%1:2").arg(kSync)) < all.indexOf(QStringLiteral("ready:%1:2").arg(kSync)), true);
        for (const quint32 row : rows)
            QCOMPARE(m_Fixture.rowStatus(row), -1);
    }

    void lockedSpaceWaitsWithoutBusy()
    {
        CForeignLock lock(1);
        lock.start();
        QVERIFY(lock.m_Taken.tryAcquire(1, kWait));
        m_Queue->onNewEvent(stored(1, "waits"));
        QTest::qWait(1200);
        QVERIFY(m_Job->handled().isEmpty());
        QVERIFY(m_Recorder.entries(QStringLiteral("busy")).isEmpty());
        lock.release();
        QVERIFY(lock.wait(kWait));
        QTRY_COMPARE_WITH_TIMEOUT(m_Job->handled(), QStringList{"1:waits"}, kWait);
        waitForIdle();
        QCOMPARE(m_Recorder.entries(QStringLiteral("busy")) + m_Recorder.entries(QStringLiteral("ready")),
                 (QStringList{QStringLiteral("busy:%1:1").arg(kSync), QStringLiteral("ready:%1:1").arg(kSync)}));
    }

    void lockedSpaceDoesNotHoldUpOthers()
    {
        CForeignLock lock(1);
        lock.start();
        QVERIFY(lock.m_Taken.tryAcquire(1, kWait));
        queueAllThenRun({stored(1, "locked"), stored(2, "free")});
        QTRY_COMPARE_WITH_TIMEOUT(m_Job->handled(), QStringList{"2:free"}, kWait);
        lock.release();
        QVERIFY(lock.wait(kWait));
        QTRY_COMPARE_WITH_TIMEOUT(m_Job->handled(), (QStringList{"2:free", "1:locked"}), kWait);
        waitForIdle();
    }

    void throwingHandlers_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("system exception") << int(CStubJobSynchronizer::eThrowException);
        QTest::newRow("anything else ends the run") << int(CStubJobSynchronizer::eThrowInt);
    }

    void throwingHandlers()
    {
        QFETCH(int, action);
        m_Job->script(QStringLiteral("boom"), CStubJobSynchronizer::TAction(action));
        queueAllThenRun({stored(1, "boom"), stored(1, "next"), stored(1, "last")});
        QTRY_COMPARE_WITH_TIMEOUT(m_Job->handled(), (QStringList{"1:boom", "1:next", "1:last"}), kWait);
        waitForIdle();
        // ready after every event that sent busy, the thrown one included
        QCOMPARE(m_Recorder.entries(QStringLiteral("ready")).size(), 3);
    }

    void unknownClassIsMarkedAndReleased()
    {
        auto* event = new CEventFileModified();
        auto* info = new CEventFileInfo();
        info->setFilePath(QStringLiteral("/"));
        info->setFileName(QStringLiteral("a.txt"));
        event->setFileInfo(info);
        event->setSpaceID(1);
        event->setCreatorDeviceId(QLatin1String(CSyncTestEvents::kMemberDevice));
        const quint32 row = m_Fixture.storeRow(event);
        m_Queue->onNewEvent(event);
        waitForIdle();
        QCOMPARE(m_Fixture.rowStatus(row), 7);
        QCOMPARE(m_Recorder.entries(QStringLiteral("ready")).size(), 1);
    }

    void hostileEventsAreSkipped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fileID");
        QTest::addColumn<quint32>("space");
        QTest::addColumn<QString>("device");
        const QString member = QLatin1String(CSyncTestEvents::kMemberDevice);
        QTest::newRow("name ../x") << "../x" << "F1" << 1u << member;
        QTest::newRow("name a/b") << "a/b" << "F1" << 1u << member;
        QTest::newRow("name .") << "." << "F1" << 1u << member;
        QTest::newRow("empty name") << "" << "F1" << 1u << member;
        QTest::newRow("name with NUL") << QStringLiteral("x") + QChar(0) + QStringLiteral("y") << "F1" << 1u << member;
        QTest::newRow("id with /") << "a.txt" << "../../a" << 1u << member;
        QTest::newRow("unknown space") << "a.txt" << "F1" << 99u << member;
        QTest::newRow("stranger's device") << "a.txt" << "F1" << 1u << "STRANGER";
    }

    void hostileEventsAreSkipped()
    {
        QFETCH(QString, name);
        QFETCH(QString, fileID);
        QFETCH(quint32, space);
        QFETCH(QString, device);
        // A file that a hostile deletion could aim at, inside and outside the space.
        QFile outside(m_Fixture.basePath() + QStringLiteral("/x"));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("keep");
        outside.close();
        const QString before = m_Fixture.treeSnapshot();

        auto* event = CSyncTestEvents::fileDeleted(space, 0, name, 0, device);
        event->setFileId(fileID);
        const quint32 row = m_Fixture.storeRow(event);
        m_Queue->onNewEvent(event);
        waitForIdle();

        QVERIFY(m_Job->handled().isEmpty());
        QCOMPARE(m_Fixture.rowStatus(row), 7);
        const QStringList notes = m_Recorder.entries(QStringLiteral("history:71:"));
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes.first().contains(QStringLiteral(" skipped.")), qPrintable(notes.first()));
        QCOMPARE(m_Recorder.entries(QStringLiteral("skipped:")).size(), 1);
        QCOMPARE(m_Fixture.treeSnapshot(), before);
    }

    void failureDelaysOrSkips_data()
    {
        QTest::addColumn<quint32>("syncState");
        QTest::addColumn<bool>("stopOnFailure");
        QTest::addColumn<int>("status");
        QTest::newRow("normal space, go on after failure") << 0u << true << 7;
        QTest::newRow("normal space, stop on failure off") << 0u << false << 6;
        QTest::newRow("space not in sync state 0") << 1u << false << 7;
        QTest::newRow("space not in sync state 0, stop") << 1u << true << 7;
    }

    void failureDelaysOrSkips()
    {
        QFETCH(quint32, syncState);
        QFETCH(bool, stopOnFailure);
        QFETCH(int, status);
        CIniFileSettings::instance()->setSyncStopOnFailure(stopOnFailure);
        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("G1");
        data.rootPath = m_Fixture.rootOf(1);
        data.syncState = syncState;
        CExternalSpaceController::instance()->setSpace(1, data);

        m_Job->script(QStringLiteral("fails"), CStubJobSynchronizer::eDelay);
        AEvent* failing = stored(1, "fails");
        AEvent* waiting = stored(1, "waiting");
        AEvent* otherSpace = stored(2, "other");
        const quint32 failingRow = failing->getEventID();
        const quint32 waitingRow = waiting->getEventID();
        const quint32 otherRow = otherSpace->getEventID();
        IGuardedEmit::releaseConnection(otherSpace);
        queueAllThenRun({failing, waiting});
        waitForIdle();

        QCOMPARE(m_Fixture.rowStatus(failingRow), status);
        QCOMPARE(m_Fixture.rowStatus(otherRow), 1);
        if (status == 6) {
            QCOMPARE(m_Recorder.entries(QStringLiteral("delayed:")),
                     QStringList{QStringLiteral("delayed:1:%1:2:2").arg(failingRow)});
            QVERIFY(m_Queue->isSpaceDeactivated(1));
            // The waiting row stays for the retry; the space is no longer served.
            QCOMPARE(m_Fixture.rowStatus(waitingRow), 6);
            QCOMPARE(m_Job->handled(), QStringList{"1:fails"});

            // The retry hands both rows back with their own ids in this run.
            m_Queue->activateSpace(1);
            m_Job->script(QStringLiteral("fails"), CStubJobSynchronizer::eFinish);
            AEvent* again = CSyncTestEvents::fileDeleted(1, failingRow, QStringLiteral("fails"));
            m_Queue->onNewEvent(again);
            waitForIdle();
            QCOMPARE(m_Fixture.rowStatus(failingRow), -1);
        } else {
            QCOMPARE(m_Recorder.entries(QStringLiteral("skipped:")),
                     QStringList{QStringLiteral("skipped:1:%1:2:2").arg(failingRow)});
            QCOMPARE(m_Recorder.entries(QStringLiteral("history:71:")),
                     QStringList{QStringLiteral("history:71:Delete fails skipped.")});
            QVERIFY(!m_Queue->isSpaceDeactivated(1));
            QCOMPARE(m_Job->handled(), (QStringList{"1:fails", "1:waiting"}));
        }
    }

    void deactivatedSpaceDelaysWhateverThePreference()
    {
        m_Queue->deactivateSpace(1);
        AEvent* event = stored(1, "late");
        const quint32 row = event->getEventID();
        m_Queue->onNewEvent(event);
        waitForIdle();
        QCOMPARE(m_Fixture.rowStatus(row), 6);
        QVERIFY(m_Job->handled().isEmpty());
        QVERIFY(m_Recorder.entries(QStringLiteral("delayed:")).isEmpty());
        QCOMPARE(m_Recorder.entries(QStringLiteral("ready")).size(), 1);
    }

    void blobExchangeDelayedTwice()
    {
        AEvent* event = stored(1, "blob");
        const quint32 row = event->getEventID();
        event->addConnections(1);
        m_Job->delayBlobExchange(event, QStringLiteral("/"), QStringLiteral("blob"), CBlobConverter::TConvertError(1), true);
        QCOMPARE(m_Fixture.rowStatus(row), 5);
        // The retry of a row still at 5 must neither throw nor keep the event.
        m_Job->delayBlobExchange(event, QStringLiteral("/"), QStringLiteral("blob"), CBlobConverter::TConvertError(1), false);
        QCOMPARE(m_Fixture.rowStatus(row), 5);
        QCOMPARE(m_Recorder.entries(QStringLiteral("blobDelayed:")).size(), 1);
    }

    void userActionIsPublishedOnce_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("transfer");
        QTest::addColumn<int>("outgoing");
        QTest::newRow("applied") << int(CStubJobSynchronizer::eFinish) << true << 1;
        QTest::newRow("applied, transfer off") << int(CStubJobSynchronizer::eFinish) << false << 1;
        QTest::newRow("not applied") << int(CStubJobSynchronizer::eFail) << true << 0;
    }

    void userActionIsPublishedOnce()
    {
        QFETCH(int, action);
        QFETCH(bool, transfer);
        QFETCH(int, outgoing);
        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("G1");
        data.rootPath = m_Fixture.rootOf(1);
        data.transferEnabled = transfer;
        CExternalSpaceController::instance()->setSpace(1, data);
        m_Job->script(QStringLiteral("mine"), CStubJobSynchronizer::TAction(action));
        AEvent* event = stored(1, "mine", AEvent::eCreatorUserInterface);
        const quint32 row = event->getEventID();
        m_Queue->onNewEvent(event);
        waitForIdle();

        QCOMPARE(m_Fixture.outgoingRowCount(1), outgoing);
        const QStringList published = m_Recorder.entries(QStringLiteral("newEvent:"));
        QCOMPARE(published.size(), outgoing);
        if (outgoing) {
            QCOMPARE(m_Fixture.rowStatus(row), -1);
            QVERIFY2(published.first().startsWith(QStringLiteral("newEvent:2:3:")), qPrintable(published.first()));
            QVERIFY(!published.first().endsWith(QStringLiteral(":0")));
        }
        QCOMPARE(m_Recorder.entries(QStringLiteral("eventOutStarted:")).size(), outgoing && transfer ? 1 : 0);
    }

    void eventLeftForLaterStaysWaiting()
    {
        // An event left for a later hand-over: the row waits and the event is
        // not kept in memory.
        auto* event = new CEventFileDeleted();
        auto* info = new CEventFileInfo();
        info->setFilePath(QStringLiteral("/"));
        info->setFileName(QStringLiteral("a"));
        event->setFileInfo(info);
        event->setSpaceID(1);
        event->setCreatorDeviceId(QLatin1String(CSyncTestEvents::kMemberDevice));
        const quint32 row = m_Fixture.storeRow(event);
        CWaitingJob plain(nullptr, m_Queue.get());
        plain.leave(event);
        QCOMPARE(m_Fixture.rowStatus(row), 1);
    }
};

QTEST_GUILESS_MAIN(tst_CFSJobSynchronizer)
#include "tst_CFSJobSynchronizer.moc"
