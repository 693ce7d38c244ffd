// Stopping every module's archive access for archive maintenance, starting
// it again, and the archive manager's abort.

#include <QtTest>

#include "CMessageCapture.h"
#include "CStandInFactory.h"
#include "CStandInLog.h"
#include "CWatchDogFixture.h"
#include "KL2Interfaces/CModuleTypes.h"
#include "core/CWatchDog.h"
#include "threading/threads/CBasicThread.h"

namespace
{
constexpr quint32 kWatched = 1;
// Sync state 1: the space needs no watcher.
constexpr quint32 kUnwatched = 2;
const QString kStopped = QStringLiteral("archiveManager.onStoppedArchiveAccess()");
} // namespace

class tst_CWatchDogArchiveAccess : public QObject
{
    Q_OBJECT

private:
    CWatchDogFixture m_Fixture;
    CWatchDog* m_WatchDog = nullptr;

    CStandInFactory* factory() const { return m_Fixture.factory(); }
    CStandInArchiveManager& manager() const { return factory()->m_ArchiveManager; }

    void addSpace(quint32 id, quint32 syncState)
    {
        CStandInSpaceQuery::TSpace space = CWatchDogFixture::spaceRecord(id);
        space.syncState = syncState;
        factory()->m_Query.setSpace(id, space);
    }

    void startReady(const QList<quint32>& spaces = {kWatched, kUnwatched})
    {
        for (const quint32 id : spaces)
            addSpace(id, id == kUnwatched ? 1 : 0);
        QSignalSpy ready(m_WatchDog, &CWatchDog::doSpaceReady);
        m_WatchDog->onStartUp();
        QTRY_COMPARE(ready.count(), spaces.size());
        CStandInLog::clear();
    }

private slots:
    void initTestCase()
    {
        CWatchDogFixture::prepareProcessWithoutGui();
    }

    void init() { m_WatchDog = m_Fixture.createWithShortPauses(); }

    // The supervisor goes with its test, so that no thread of it still logs
    // while the test library moves on to the next test.
    void cleanup()
    {
        m_Fixture.destroy();
        m_WatchDog = nullptr;
    }
    void cleanupTestCase() { m_Fixture.destroy(); }

    void stopAndStartAgain()
    {
        startReady();
        QSignalSpy reset(m_WatchDog, &CWatchDog::doResetSpaces);
        QSignalSpy stopped(m_WatchDog, &CWatchDog::doStoppedArchiveAccess);
        emit manager().doStopArchiveAccess();
        QTRY_VERIFY(CStandInLog::indexOf(kStopped) >= 0);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(CStandInLog::entries().filter(QStringLiteral("deactivateSpace")).size(), 6);
        QVERIFY(CStandInLog::indexOf(QStringLiteral("watcher.shutDownWatcher(1)")) >= 0);
        QVERIFY(CStandInLog::indexOf(QStringLiteral("rw.onTermination()")) >= 0);
        QVERIFY(!factory()->m_ReaderWriterThread->isRunning());
        quint32 modules = 0;
        QVERIFY(m_WatchDog->getSpaceModules(kWatched, modules));
        QCOMPARE(modules & (CModuleTypes::eReaderWriter | CModuleTypes::eWatcher), 0u);
        // The watchers stay registered; only the space's own is shut down.
        QVERIFY(factory()->m_Watcher.hasWatcher(kWatched));

        QSignalSpy ready(m_WatchDog, &CWatchDog::doSpaceReady);
        CStandInLog::clear();
        emit manager().doStartArchiveAccess();
        QTRY_COMPARE(ready.count(), 2);
        QCOMPARE(CStandInLog::entries().filter(QStringLiteral(".activateSpace(")).size(), 6);
        QVERIFY(CStandInLog::indexOf(QStringLiteral("watcher.startUpWatcher(1)")) >= 0);
        QVERIFY(CStandInLog::indexOf(QStringLiteral("rw.onStart()")) >= 0);
        QVERIFY(factory()->m_ReaderWriterThread->isRunning());
        QVERIFY(m_WatchDog->getSpaceModules(kWatched, modules));
        QVERIFY(modules & CModuleTypes::eWatcher);
        QVERIFY(modules & CModuleTypes::eReaderWriter);
    }

    // A space that needs no watcher is down once the reader/writer is; its
    // silent watcher does not hold the stop up.
    void unwatchedSpaceIsDownWithTheReaderWriter()
    {
        startReady({kUnwatched});
        factory()->m_Watcher.m_SilentSpaces.insert(kUnwatched);
        emit manager().doStopArchiveAccess();
        QTRY_VERIFY(CStandInLog::indexOf(kStopped) >= 0);
    }

    void silentWatcherKeepsTheStopWaitingUntilAborted()
    {
        startReady();
        factory()->m_Watcher.m_SilentSpaces.insert(kWatched);
        CMessageCapture capture;
        QSignalSpy stopped(m_WatchDog, &CWatchDog::doStoppedArchiveAccess);
        emit manager().doStopArchiveAccess();
        QTimer::singleShot(300, &manager(), [this]() { emit manager().doAbortStopArchiveAccess(); });
        QTRY_VERIFY(capture.contains(QStringLiteral("stop archive access aborted ...")));
        QTRY_VERIFY(!m_WatchDog->isArchiveAccessStopping());
        QCOMPARE(stopped.count(), 0);
        QVERIFY(CStandInLog::indexOf(kStopped) < 0);
        QVERIFY(capture.matching(QStringLiteral("waiting for shutdown ...")).size() >= 2);
        // The waiting loop showed the watcher that is still up.
        QVERIFY(capture.contains(QStringLiteral("1:(\"Watcher\"")));
    }

    void startDuringAStopWaitsForItsEnd_data()
    {
        QTest::addColumn<bool>("aborted");
        QTest::newRow("stopped") << false;
        QTest::newRow("aborted") << true;
    }

    void startDuringAStopWaitsForItsEnd()
    {
        QFETCH(bool, aborted);
        startReady();
        if (aborted)
            factory()->m_Watcher.m_SilentSpaces.insert(kWatched);
        else
            factory()->m_Watcher.setReplyDelay(300);
        QSignalSpy ready(m_WatchDog, &CWatchDog::doSpaceReady);
        emit manager().doStopArchiveAccess();
        QTimer::singleShot(100, &manager(), [this]() { emit manager().doStartArchiveAccess(); });
        if (aborted)
            QTimer::singleShot(200, &manager(), [this]() { emit manager().doAbortStopArchiveAccess(); });
        QTRY_VERIFY(CStandInLog::indexOf(QStringLiteral("scanner.activateSpace(1)")) >= 0);
        QVERIFY(!m_WatchDog->isArchiveAccessStopping());
        const int activated = CStandInLog::indexOf(QStringLiteral("scanner.activateSpace(1)"));
        if (!aborted) {
            const int stopped = CStandInLog::indexOf(kStopped);
            QVERIFY(stopped >= 0);
            QVERIFY(stopped < activated);
        } else {
            QVERIFY(CStandInLog::indexOf(kStopped) < 0);
        }
        // Every space comes back once the reader/writer is up again.
        QTRY_VERIFY(ready.count() >= 1);
        QVERIFY(factory()->m_ReaderWriterThread->isRunning());
    }

    void secondStopDuringAStopIsIgnored()
    {
        startReady();
        factory()->m_Watcher.setReplyDelay(300);
        CMessageCapture capture;
        QSignalSpy stopped(m_WatchDog, &CWatchDog::doStoppedArchiveAccess);
        emit manager().doStopArchiveAccess();
        QTimer::singleShot(100, &manager(), [this]() { emit manager().doStopArchiveAccess(); });
        QTRY_VERIFY(CStandInLog::indexOf(kStopped) >= 0);
        QTest::qWait(100);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(capture.matching(QStringLiteral("RW aus")).size(), 1);
    }

    void abortBeforeAStopDoesNotAbortIt()
    {
        startReady();
        QSignalSpy stopped(m_WatchDog, &CWatchDog::doStoppedArchiveAccess);
        emit manager().doAbortStopArchiveAccess();
        emit manager().doStopArchiveAccess();
        QTRY_COMPARE(stopped.count(), 1);
    }

    // With a GUI-less supervisor and no reader/writer, the stop still ends.
    void stopWithoutReaderWriter()
    {
        m_WatchDog = m_Fixture.create({QStringLiteral("rw")});
        startReady();
        emit manager().doStopArchiveAccess();
        QTRY_VERIFY(CStandInLog::indexOf(kStopped) >= 0);
    }

    void progressReportsAreLogged()
    {
        CMessageCapture capture;
        m_WatchDog->onMoveArchiveStarted(2, 4096);
        m_WatchDog->onCleanUpArchiveCacheFinished(77);
        m_WatchDog->onScanArchiveStarted(3);
        m_WatchDog->onCheckArchiveProgress(1, 2, 3);
        QVERIFY(capture.contains(QStringLiteral("Size: 4096 type 2")));
        QVERIFY(capture.contains(QStringLiteral("ArchiveSize: 77")));
        QVERIFY(capture.contains(QStringLiteral("type 3")));
        QCOMPARE(capture.messages().size(), 3);
    }
};

QTEST_GUILESS_MAIN(tst_CWatchDogArchiveAccess)
#include "tst_CWatchDogArchiveAccess.moc"
