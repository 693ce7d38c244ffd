// The modules' status reports: when a space becomes ready, the busy bits, the
// socket-API peers, broken spaces, and the shut-down with its waits.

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
constexpr quint32 kSpace = 4;

QStringList onlyThese(const QStringList& wanted)
{
    QStringList result;
    for (const QString& entry : CStandInLog::entries())
        if (wanted.contains(entry))
            result << entry;
    return result;
}
} // namespace

class tst_CWatchDogStatus : public QObject
{
    Q_OBJECT

private:
    CWatchDogFixture m_Fixture;
    CWatchDog* m_WatchDog = nullptr;

    CStandInFactory* factory() const { return m_Fixture.factory(); }

    QList<CStandInModule*> modules() const
    {
        return {&factory()->m_Scanner, &factory()->m_Archiver, &factory()->m_Synchronizer, &factory()->m_RuleEngine,
                &factory()->m_Watcher, &factory()->m_ArchiveManager, &factory()->m_Api};
    }

    void addSpace(quint32 id, quint32 syncState = 0, quint32 deleted = 0, qint32 rights = CRightMap::eFileChange)
    {
        CStandInSpaceQuery::TSpace space = CWatchDogFixture::spaceRecord(id);
        space.syncState = syncState;
        space.deleted = deleted;
        space.rights = rights;
        factory()->m_Query.setSpace(id, space);
    }

    // Modules that answer nothing by themselves: the test reports for them.
    void silenceModules()
    {
        for (CStandInModule* module : modules())
            module->setReplyDelay(-1);
    }

    void startAndWaitForReaderWriter()
    {
        m_WatchDog->onStartUp();
        QTRY_VERIFY(CStandInLog::indexOf(QStringLiteral("rw.onStart()")) >= 0);
    }

    int stateOf(quint32 id) const
    {
        int state = 1000;
        m_WatchDog->getSpaceState(id, state);
        return state;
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

    // A space is ready once every module it needs is up; a space that needs
    // no watcher does not wait for one.
    void spaceIsReadyWhenEveryModuleIsUp_data()
    {
        QTest::addColumn<quint32>("syncState");
        QTest::addColumn<quint32>("deleted");
        QTest::addColumn<qint32>("rights");
        QTest::addColumn<bool>("needsWatcher");
        QTest::newRow("watched") << 0u << 0u << qint32(CRightMap::eFileChange) << true;
        QTest::newRow("watched, all rights") << 0u << 0u << qint32(2047) << true;
        QTest::newRow("sync state 1") << 1u << 0u << qint32(CRightMap::eFileChange) << false;
        QTest::newRow("deleted") << 0u << 1u << qint32(CRightMap::eFileChange) << false;
        QTest::newRow("read-only member") << 0u << 0u << qint32(1 + 64) << false;
    }

    void spaceIsReadyWhenEveryModuleIsUp()
    {
        QFETCH(quint32, syncState);
        QFETCH(quint32, deleted);
        QFETCH(qint32, rights);
        QFETCH(bool, needsWatcher);
        silenceModules();
        factory()->createReaderWriterMain();
        factory()->m_ReaderWriter->setReportReady(false);
        addSpace(kSpace, syncState, deleted, rights);
        QSignalSpy ready(m_WatchDog, &CWatchDog::doSpaceReady);
        startAndWaitForReaderWriter();

        const QList<QPair<CStandInModule*, quint32>> reports = {
            {&factory()->m_Scanner, CModuleTypes::eScanner},
            {&factory()->m_Archiver, CModuleTypes::eArchiver},
            {&factory()->m_Synchronizer, CModuleTypes::eSynchronizer},
            {&factory()->m_RuleEngine, CModuleTypes::eRuleEngine},
            {factory()->m_Trigger, CModuleTypes::eRuleEngineTrigger},
            {&factory()->m_Api, CModuleTypes::eSocketApi},
            {&factory()->m_Watcher, CModuleTypes::eWatcherDeamon},
        };
        for (const auto& report : reports) {
            report.first->report("started", report.second, 0);
            QCOMPARE(ready.count(), 0);
            QCOMPARE(stateOf(kSpace), -1);
        }
        // The watcher deamon's start made the space's watcher, unless the member may not change files.
        QCOMPARE(factory()->m_Watcher.hasWatcher(kSpace), bool(rights & CRightMap::eFileChange));

        QMetaObject::invokeMethod(factory()->m_ReaderWriter, "doReady", Qt::QueuedConnection);
        if (needsWatcher) {
            quint32 modules = 0;
            QTRY_VERIFY(m_WatchDog->getSpaceModules(kSpace, modules) && (modules & CModuleTypes::eReaderWriter));
            QCOMPARE(ready.count(), 0);
            factory()->m_Watcher.report("started", CModuleTypes::eWatcher, kSpace);
        }
        QTRY_COMPARE(ready.count(), 1);
        QCOMPARE(ready.first().first().toUInt(), kSpace);
        QCOMPARE(stateOf(kSpace), 0);
        quint32 bits = 0;
        QVERIFY(m_WatchDog->getSpaceModules(kSpace, bits));
        QCOMPARE(bits, 4u + 8 + 16 + 32 + 64 + 128 + 1024 + (needsWatcher ? 2 : 0));
        // A second "started" of a module that is up already reports nothing new.
        factory()->m_Scanner.report("started", CModuleTypes::eScanner, 0);
        QCOMPARE(ready.count(), 1);
    }

    void spaceModelThatCannotAnswerKeepsTheSpaceWaiting()
    {
        factory()->createReaderWriterMain();
        factory()->m_ReaderWriter->setReportReady(false);
        addSpace(kSpace, 1);
        QSignalSpy ready(m_WatchDog, &CWatchDog::doSpaceReady);
        startAndWaitForReaderWriter();
        factory()->m_Query.setFailing(true);
        CMessageCapture capture;
        QMetaObject::invokeMethod(factory()->m_ReaderWriter, "doReady", Qt::QueuedConnection);
        QTRY_VERIFY(capture.contains(QStringLiteral("Could not get SyncState for Space")));
        QCOMPARE(ready.count(), 0);
        QCOMPARE(stateOf(kSpace), -1);
        factory()->m_Query.setFailing(false);
    }

    void readerWriterReadyAgainReportsEverySpaceReadyAgain()
    {
        addSpace(kSpace);
        addSpace(kSpace + 1);
        QSignalSpy ready(m_WatchDog, &CWatchDog::doSpaceReady);
        startAndWaitForReaderWriter();
        QTRY_COMPARE(ready.count(), 2);
        QMetaObject::invokeMethod(factory()->m_ReaderWriter, "doReady", Qt::QueuedConnection);
        QTRY_COMPARE(ready.count(), 4);
    }

    // Busy and ready reports per module type; the values reach the core unchanged.
    void busyBits_data()
    {
        QTest::addColumn<bool>("activeFirst");
        QTest::addColumn<QStringList>("reports");
        QTest::addColumn<QList<int>>("emitted");
        QTest::addColumn<int>("finalState");

        QTest::newRow("scanner busy and ready") << true << QStringList({"busy 4", "ready 4"}) << QList<int>({2, 0})
                                                << 0;
        QTest::newRow("ready without busy") << true << QStringList({"ready 4", "ready 8", "ready 16"})
                                            << QList<int>() << 0;
        QTest::newRow("three busy") << true << QStringList({"busy 8", "busy 4", "busy 16", "ready 4"})
                                    << QList<int>({1, 3, 7, 5}) << 5;
        QTest::newRow("space deleter stays") << true << QStringList({"busy 512", "ready 512"})
                                             << QList<int>({16, 16}) << 16;
        QTest::newRow("other modules") << true << QStringList({"busy 2", "busy 32", "ready 128", "busy 1024"})
                                       << QList<int>() << 0;
        QTest::newRow("busy while inactive") << false << QStringList({"busy 4"}) << QList<int>({-1}) << -1;
        QTest::newRow("ready while inactive") << false << QStringList({"ready 4"}) << QList<int>({-3}) << -3;
    }

    void busyBits()
    {
        QFETCH(bool, activeFirst);
        QFETCH(QStringList, reports);
        QFETCH(QList<int>, emitted);
        QFETCH(int, finalState);
        silenceModules();
        addSpace(kSpace);
        m_WatchDog->onStartUp();
        if (activeFirst)
            m_WatchDog->onActivateSpace(kSpace);
        QCOMPARE(stateOf(kSpace), activeFirst ? 0 : -1);
        QSignalSpy changed(m_WatchDog, &CWatchDog::doSpaceStateChanged);
        for (const QString& report : reports) {
            const QStringList parts = report.split(QLatin1Char(' '));
            const quint32 type = parts.at(1).toUInt();
            if (parts.at(0) == QLatin1String("busy"))
                m_WatchDog->onBusy(type, kSpace);
            else
                m_WatchDog->onReady(type, kSpace);
        }
        QList<int> states;
        for (const QList<QVariant>& arguments : changed) {
            QCOMPARE(arguments.at(0).toUInt(), kSpace);
            states << int(arguments.at(1).toUInt());
        }
        QCOMPARE(states, emitted);
        QCOMPARE(stateOf(kSpace), finalState);
    }

    void busyReportsForUnknownSpaces()
    {
        m_WatchDog->onStartUp();
        QSignalSpy changed(m_WatchDog, &CWatchDog::doSpaceStateChanged);
        CMessageCapture capture;
        m_WatchDog->onBusy(CModuleTypes::eScanner, 0);
        m_WatchDog->onReady(CModuleTypes::eScanner, 0);
        QVERIFY(capture.messages().isEmpty());
        m_WatchDog->onBusy(CModuleTypes::eScanner, 99);
        m_WatchDog->onReady(CModuleTypes::eArchiver, 98);
        QCOMPARE(capture.matching(QStringLiteral("Couldnt find")).size(), 2);
        QCOMPARE(changed.count(), 0);
    }

    void abortsMarkSpacesBroken_data()
    {
        QTest::addColumn<quint32>("type");
        QTest::addColumn<qint32>("error");
        QTest::newRow("watcher") << quint32(CModuleTypes::eWatcher) << 7;
        QTest::newRow("space root") << 4096u << 6;
        QTest::newRow("scanner") << quint32(CModuleTypes::eScanner) << -1;
    }

    void abortsMarkSpacesBroken()
    {
        QFETCH(quint32, type);
        QFETCH(qint32, error);
        QSignalSpy broken(m_WatchDog, &CWatchDog::doActivateBrokenSpace);
        QSignalSpy ready(m_WatchDog, &CWatchDog::doSpaceReady);
        m_WatchDog->onAbort(type, kSpace);
        if (error < 0) {
            QCOMPARE(broken.count(), 0);
            QCOMPARE(ready.count(), 0);
            return;
        }
        QCOMPARE(broken.count(), 1);
        QCOMPARE(broken.first().at(0).toUInt(), kSpace);
        QCOMPARE(broken.first().at(1).toInt(), error);
        QCOMPARE(ready.count(), 1);
    }

    // A space's watcher that missed changes has the space compared with its
    // rows; other modules' overloads and the deamon's ask for nothing.
    void overloadedWatcherScansItsSpace_data()
    {
        QTest::addColumn<quint32>("type");
        QTest::addColumn<quint32>("spaceID");
        QTest::addColumn<int>("scans");
        QTest::newRow("watcher of a space") << quint32(CModuleTypes::eWatcher) << kSpace << 1;
        QTest::newRow("watcher deamon") << quint32(CModuleTypes::eWatcher) << 0u << 0;
        QTest::newRow("scanner") << quint32(CModuleTypes::eScanner) << kSpace << 0;
    }

    void overloadedWatcherScansItsSpace()
    {
        QFETCH(quint32, type);
        QFETCH(quint32, spaceID);
        QFETCH(int, scans);
        addSpace(kSpace);
        QSignalSpy requested(m_WatchDog, &CWatchDog::doExecuteScanJob);
        m_WatchDog->onOverload(type, spaceID);
        QCOMPARE(requested.count(), scans);
        if (scans)
            QCOMPARE(requested.first().at(0).toUInt(), kSpace);
    }

    void socketApiPeers()
    {
        silenceModules();
        m_WatchDog->onStartUp();
        CStandInApiModule& api = factory()->m_Api;
        emit api.configsRefreshed({1, 2});
        int state = -1;
        QVERIFY(m_WatchDog->getPeerState(1, state));
        QCOMPARE(state, 0);
        api.report("started", CModuleTypes::eSocketApi, 1);
        api.report("started", CModuleTypes::eSocketApi, 2);
        api.report("abort", CModuleTypes::eSocketApi, 2);
        api.report("started", CModuleTypes::eSocketApi, 3);
        QVERIFY(m_WatchDog->getPeerState(1, state));
        QCOMPARE(state, 2);
        QVERIFY(m_WatchDog->getPeerState(2, state));
        QCOMPARE(state, 1);
        QVERIFY(!m_WatchDog->getPeerState(3, state));
        // A refresh makes the listed peers anew and keeps the others.
        emit api.configsRefreshed({2});
        QVERIFY(m_WatchDog->getPeerState(2, state));
        QCOMPARE(state, 0);
        QVERIFY(m_WatchDog->getPeerState(1, state));
        QCOMPARE(state, 2);

        // A peer still running at the end is named and dropped.
        for (CStandInModule* module : modules())
            module->setReplyDelay(0);
        CMessageCapture capture;
        m_WatchDog->onShutdown();
        const QStringList active = capture.matching(QStringLiteral(" is active."));
        QCOMPARE(active.size(), 1);
        QVERIFY(active.first().contains(QLatin1String("peer 1")));
        QVERIFY(!m_WatchDog->getPeerState(1, state));
        QVERIFY(!m_WatchDog->getPeerState(2, state));
    }

    // The shut-down stops the watchers, then the modules in the start's order,
    // detaches the consumers, ends the reader/writer and waits for every
    // module's "shut down".
    void shutDownStopsEverythingAndWaits()
    {
        m_WatchDog->setWaitTimes(CWatchDog::TWaitTimes());
        addSpace(kSpace);
        addSpace(kSpace + 1, 1);
        QSignalSpy ready(m_WatchDog, &CWatchDog::doSpaceReady);
        startAndWaitForReaderWriter();
        QTRY_COMPARE(ready.count(), 2);
        for (CStandInModule* module : modules())
            module->setReplyDelay(300);
        factory()->m_Trigger->setReplyDelay(300);
        CStandInLog::clear();

        CMessageCapture capture;
        QElapsedTimer timer;
        timer.start();
        m_WatchDog->onShutdown();
        QVERIFY(timer.elapsed() >= 300);

        const QStringList stops = {"watcher.shutDownWatcher(4)", "watcher.removeWatcher(4)",
                                   "scanner.shutDown()", "archiver.shutDown()", "synchronizer.shutDown()",
                                   "ruleEngine.shutDown()", "archiveManager.shutDown()",
                                   "ruleEngineTrigger.stopTrigger()", "watcher.shutDown()", "api.onModuleShutDown()"};
        QCOMPARE(onlyThese(stops), stops);
        QVERIFY(CStandInLog::indexOf(QStringLiteral("rw.onTermination()")) >= 0);
        QVERIFY(!factory()->m_ReaderWriterThread->isRunning());
        QVERIFY(capture.matching(QStringLiteral("Waiting for Shutdown ...")).size() >= 2);
        // The waiting loop shows what is still up.
        QVERIFY(capture.contains(QStringLiteral("\"Scanner\", \"Archiver\", \"Synchronizer\"")));

        // Detached in their fixed order, then unregistered as status consumer.
        const QStringList detaches = {
            "archiver.unregisterScanJobConsumer(scanner.scanJobs)",
            "archiver.unregisterHistoryEventConsumer(watchdog)",
            "archiver.unregisterDelayedFileInfoConsumer(watchdog)",
            "archiver.unregisterEventConsumer(rw)",
            "archiver.unregisterGuiNotificationConsumer(null)",
            "scanner.unregisterArchiveJobConsumer(archiver.archiveJobs)",
            "scanner.unregisterScanJobProducer(scanTrigger.jobs)",
            "synchronizer.unregisterScanJobConsumer(scanner.scanJobs)",
            "synchronizer.unregisterHistoryEventConsumer(watchdog)",
            "synchronizer.unregisterDelayedFileEventInfoConsumer(watchdog)",
            "synchronizer.unregisterEventConsumer(rw)",
            "synchronizer.unregisterEventProducer(rw)",
            "ruleEngine.unregisterArchiveJobConsumer(archiver.archiveJobs)",
            "ruleEngine.unregisterFSRuleEngineJobProducer(ruleEngineTrigger.jobs)",
            "spaceObserver.unregisterSpaceObserverNotificationConsumer(watchdog)",
            "archiveManager.unregisterArchiveCacheProgressInfoConsumer(watchdog)",
            "scanner.unregisterStatusInfoConsumer(watchdog)",
            "archiver.unregisterStatusInfoConsumer(watchdog)",
            "synchronizer.unregisterStatusInfoConsumer(watchdog)",
            "ruleEngine.unregisterStatusInfoConsumer(watchdog)",
            "ruleEngineTrigger.unregisterStatusInfoConsumer(watchdog)",
            "watcher.unregisterStatusInfoConsumer(watchdog)",
        };
        QCOMPARE(onlyThese(detaches), detaches);
        QVERIFY(m_WatchDog->getSpaceIDs().isEmpty());
        // No module's report reaches the supervisor any more.
        CMessageCapture afterwards;
        factory()->m_Scanner.report("started", CModuleTypes::eScanner, 0);
        factory()->m_Api.report("started", CModuleTypes::eSocketApi, 0);
        QVERIFY(afterwards.matching(QStringLiteral("is ready!")).isEmpty());
    }

    void shutDownEndsAReaderWriterThatKeepsRunning()
    {
        CWatchDog::TWaitTimes times;
        times.readerWriterPollMs = 10;
        times.passPauseMs = 10;
        m_WatchDog->setWaitTimes(times);
        addSpace(kSpace);
        startAndWaitForReaderWriter();
        factory()->m_ReaderWriter->setIgnoreTermination(true);
        CMessageCapture capture;
        m_WatchDog->onShutdown();
        QCOMPARE(capture.matching(QStringLiteral("waiting for shutdown 2")).size(), 20);
        QVERIFY(!factory()->m_ReaderWriterThread->isRunning());
    }

    // Reports from modules in their own threads arrive queued, also inside
    // the shut-down's waiting loop.
    void reportsFromOtherThreads()
    {
        QThread moduleThread;
        moduleThread.start();
        CStandInScanner& scanner = factory()->m_Scanner;
        scanner.moveToThread(&moduleThread);
        scanner.setReplyDelay(200);
        addSpace(kSpace);
        QSignalSpy ready(m_WatchDog, &CWatchDog::doSpaceReady);
        startAndWaitForReaderWriter();
        QVERIFY(ready.wait(5000));
        quint32 bits = 0;
        QVERIFY(m_WatchDog->getSpaceModules(kSpace, bits));
        QVERIFY(bits & CModuleTypes::eScanner);

        CMessageCapture capture;
        m_WatchDog->onShutdown();
        QVERIFY(CStandInLog::indexOf(QStringLiteral("scanner.shutDown()")) >= 0);
        QVERIFY(capture.contains(QStringLiteral("Module \"Scanner\" is down!")));

        QMetaObject::invokeMethod(&scanner, [&scanner]() { scanner.moveToThread(QCoreApplication::instance()->thread()); },
                                  Qt::BlockingQueuedConnection);
        moduleThread.quit();
        QVERIFY(moduleThread.wait(5000));
    }

    void statusLogLines()
    {
        CMessageCapture capture;
        m_WatchDog->onStartingUp(CModuleTypes::eArchiver);
        m_WatchDog->onShuttingDown(CModuleTypes::eSynchronizer, 3);
        m_WatchDog->onOverload(77);
        m_WatchDog->onAbort(CModuleTypes::eScanner);
        QVERIFY(capture.contains(QStringLiteral("Module \"Archiver\" is starting up!")));
        QVERIFY(capture.contains(QStringLiteral("Module \"Synchronizer\" is shutting down!")));
        QVERIFY(capture.contains(QStringLiteral("Module -1 is overloaded!")));
        QVERIFY(capture.contains(QStringLiteral("Module 4 is aborted!")));
    }
};

QTEST_GUILESS_MAIN(tst_CWatchDogStatus)
#include "tst_CWatchDogStatus.moc"
