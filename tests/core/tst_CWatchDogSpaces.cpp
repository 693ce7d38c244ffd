// Spaces switched on and off in the modules: activation, joining, ignore and
// read-only, the root-folder reports, the watchers and the scans.

#include <QtTest>

#include "CMessageCapture.h"
#include "CStandInFactory.h"
#include "CStandInLog.h"
#include "CWatchDogFixture.h"
#include "KL2Interfaces/CModuleTypes.h"
#include "core/CWatchDog.h"

namespace
{
constexpr quint32 kSpace = 5;
constexpr quint32 kNewSpace = 6;

// The calls that reached the modules (not their status traffic), in order.
QStringList moduleCalls()
{
    static const QStringList prefixes = {"scanner.", "archiver.", "synchronizer.", "spaceObserver.", "watcher.",
                                         "filter.", "scanTrigger."};
    QStringList result;
    for (const QString& entry : CStandInLog::entries()) {
        if (entry.contains(QLatin1String("StatusInfoConsumer")))
            continue;
        for (const QString& prefix : prefixes) {
            if (entry.startsWith(prefix)) {
                result << entry;
                break;
            }
        }
    }
    return result;
}
} // namespace

class tst_CWatchDogSpaces : public QObject
{
    Q_OBJECT

private:
    CWatchDogFixture m_Fixture;
    CWatchDog* m_WatchDog = nullptr;

    CStandInFactory* factory() const { return m_Fixture.factory(); }

    void addSpace(quint32 id, qint32 rights = CRightMap::eFileChange)
    {
        CStandInSpaceQuery::TSpace space = CWatchDogFixture::spaceRecord(id);
        // Stored without the trailing slash, to see who adds one.
        space.rootPath = QStringLiteral("/spaces/%1").arg(id);
        space.rights = rights;
        factory()->m_Query.setSpace(id, space);
    }

    // Space kSpace is ready with every module up; kNewSpace is known to the
    // space model only.
    void startReady(qint32 rights = CRightMap::eFileChange)
    {
        addSpace(kSpace, rights);
        QSignalSpy ready(m_WatchDog, &CWatchDog::doSpaceReady);
        m_WatchDog->onStartUp();
        QTRY_VERIFY(!ready.isEmpty());
        addSpace(kNewSpace);
    }

private slots:
    void initTestCase()
    {
        CWatchDogFixture::prepareProcessWithoutGui();
        CWatchDogFixture::setPreference(QStringLiteral("general/scannStart"), 2);
    }

    void init() { m_WatchDog = m_Fixture.create(); }
    // The supervisor goes with its test, so that no thread of it still logs
    // while the test library moves on to the next test.
    void cleanup()
    {
        m_Fixture.destroy();
        m_WatchDog = nullptr;
    }
    void cleanupTestCase() { m_Fixture.destroy(); }

    void startObservesTheStoredRootPath()
    {
        startReady();
        QVERIFY(CStandInLog::indexOf(QStringLiteral("spaceObserver.addSpace(5,/spaces/5)")) >= 0);
        const CWatcherSettings settings = factory()->m_Watcher.settingsOf(kSpace).value(0);
        QCOMPARE(factory()->m_Watcher.settingsOf(kSpace).size(), 1);
        QCOMPARE(settings.m_SpaceID, kSpace);
        QCOMPARE(settings.m_GlobalSpaceID, QByteArray("G5"));
        QCOMPARE(settings.m_RootPath, QStringLiteral("/spaces/5"));
        QCOMPARE(settings.m_WatchPath, QStringLiteral("/spaces/5"));
        QVERIFY(settings.m_Data.isEmpty());
        QCOMPARE(settings.m_Options, 51u);
        QCOMPARE(settings.m_Mode, 0);
    }

    void callSequences_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("activate a new space")
            << QStringList({"activate 6"})
            << QStringList({"filter.loadSpaceFilter(6,/spaces/6/)", "spaceObserver.addSpace(6,/spaces/6/)",
                            "watcher.addWatcher(6,/spaces/6)", "watcher.registerFSNotificationConsumer(ruleEngine.notifications,6)",
                            "watcher.startUpWatcher(6)"});
        QTest::newRow("join a new space")
            << QStringList({"join 6"})
            << QStringList({"filter.loadSpaceFilter(6,/spaces/6/)", "spaceObserver.addSpace(6,/spaces/6/)"});
        QTest::newRow("ignore and back")
            << QStringList({"ignore 5", "removeIgnore 5"})
            << QStringList({"archiver.deactivateSpace(5)", "archiver.removeAllJobs(5)", "scanner.deactivateSpace(5)",
                            "synchronizer.deactivateSpace(5)", "synchronizer.removeAllJobs(5)",
                            "spaceObserver.removeSpace(5)",
                            "watcher.unregisterFSNotificationConsumer(ruleEngine.notifications,5)",
                            "watcher.shutDownWatcher(5)", "watcher.removeWatcher(5)", "archiver.activateSpace(5)",
                            "scanner.activateSpace(5)", "synchronizer.activateSpace(5)",
                            "filter.loadSpaceFilter(5,/spaces/5)", "spaceObserver.addSpace(5,/spaces/5)",
                            "watcher.addWatcher(5,/spaces/5)", "watcher.registerFSNotificationConsumer(ruleEngine.notifications,5)",
                            "watcher.startUpWatcher(5)"});
        QTest::newRow("read-only and back")
            << QStringList({"readOnly 5", "unsetReadOnly 5"})
            << QStringList({"archiver.deactivateSpace(5)", "archiver.removeAllJobs(5)", "scanner.deactivateSpace(5)",
                            "synchronizer.addReadOnlySpace(5)",
                            "watcher.unregisterFSNotificationConsumer(ruleEngine.notifications,5)",
                            "watcher.shutDownWatcher(5)", "watcher.removeWatcher(5)", "archiver.activateSpace(5)",
                            "scanner.activateSpace(5)", "synchronizer.removeReadOnlySpace(5)",
                            "watcher.addWatcher(5,/spaces/5)", "watcher.registerFSNotificationConsumer(ruleEngine.notifications,5)",
                            "watcher.startUpWatcher(5)"});
    }

    void callSequences()
    {
        QFETCH(QStringList, actions);
        QFETCH(QStringList, calls);
        startReady();
        quint32 modulesBefore = 0;
        int stateBefore = 0;
        QVERIFY(m_WatchDog->getSpaceModules(kSpace, modulesBefore));
        QVERIFY(m_WatchDog->getSpaceState(kSpace, stateBefore));
        CStandInLog::clear();
        for (const QString& action : actions) {
            const QStringList parts = action.split(QLatin1Char(' '));
            const quint32 id = parts.at(1).toUInt();
            if (parts.at(0) == QLatin1String("activate"))
                m_WatchDog->onActivateSpace(id);
            else if (parts.at(0) == QLatin1String("join"))
                m_WatchDog->onTryJoinSpace(id);
            else if (parts.at(0) == QLatin1String("ignore"))
                m_WatchDog->onAddIgnoreSpace(id);
            else if (parts.at(0) == QLatin1String("removeIgnore"))
                m_WatchDog->onRemoveIgnoreSpace(id);
            else if (parts.at(0) == QLatin1String("readOnly"))
                m_WatchDog->onSetReadOnlySpace(id);
            else
                m_WatchDog->onUnSetReadOnlySpace(id);
        }
        QCOMPARE(moduleCalls(), calls);
        if (actions.first().endsWith(QLatin1String(" 5"))) {
            // Ignore and read-only leave the supervision record alone.
            quint32 modules = 0;
            int state = -1;
            QVERIFY(m_WatchDog->getSpaceModules(kSpace, modules));
            QVERIFY(m_WatchDog->getSpaceState(kSpace, state));
            QCOMPARE(modules, modulesBefore);
            QCOMPARE(state, stateBefore);
        }
    }

    void restartedWatcherKeepsTheRuleEngineAttachedBeforeItRuns()
    {
        startReady();
        CStandInLog::clear();
        // The space's watcher exists already: it is stopped and started again.
        QVERIFY(m_WatchDog->createWatcherForSpace(kSpace, QString(), QString(), true));
        QCOMPARE(moduleCalls(), QStringList({"watcher.addWatcher(5,/spaces/5)",
                                             "watcher.registerFSNotificationConsumer(ruleEngine.notifications,5)",
                                             "watcher.shutDownWatcher(5)", "watcher.startUpWatcher(5)"}));
    }

    void onlyANewSpaceIsAnnouncedForPolling()
    {
        startReady();
        QSignalSpy polling(m_WatchDog, &CWatchDog::doNewSpaceForPolling);
        QSignalSpy ready(m_WatchDog, &CWatchDog::doSpaceReady);
        m_WatchDog->onActivateSpace(kSpace);
        QCOMPARE(polling.count(), 0);
        QVERIFY(ready.count() >= 1);
        m_WatchDog->onActivateSpace(kNewSpace);
        QCOMPARE(polling.count(), 1);
        QCOMPARE(polling.first().first().toUInt(), kNewSpace);
        int state = -1;
        QVERIFY(m_WatchDog->getSpaceState(kNewSpace, state));
        QCOMPARE(state, 0);
        quint32 modules = 0;
        QVERIFY(m_WatchDog->getSpaceModules(kNewSpace, modules));
        QVERIFY((modules & 1276u) == 1276u);
    }

    void joinedSpaceIsLockableButReadyOnlyWhenActivated()
    {
        startReady();
        QSignalSpy polling(m_WatchDog, &CWatchDog::doNewSpaceForPolling);
        QSignalSpy ready(m_WatchDog, &CWatchDog::doSpaceReady);
        m_WatchDog->onTryJoinSpace(kNewSpace);
        QCOMPARE(polling.count(), 1);
        int state = -1;
        QVERIFY(m_WatchDog->getSpaceState(kNewSpace, state));
        QCOMPARE(state, 32);
        QVERIFY(m_WatchDog->lock(CModuleTypes::eSynchronizer, kNewSpace, 0));
        QVERIFY(m_WatchDog->unlock(CModuleTypes::eSynchronizer, kNewSpace));
        QVERIFY(!factory()->m_Watcher.hasWatcher(kNewSpace));
        QCOMPARE(ready.count(), 0);
        // A second join changes nothing but announces the space again.
        m_WatchDog->onTryJoinSpace(kNewSpace);
        QCOMPARE(polling.count(), 2);

        m_WatchDog->onActivateSpace(kNewSpace);
        QVERIFY(ready.count() >= 1);
        QCOMPARE(ready.last().first().toUInt(), kNewSpace);
        QVERIFY(m_WatchDog->getSpaceState(kNewSpace, state));
        QCOMPARE(state, 0);
        QCOMPARE(polling.count(), 2);
    }

    void memberWithoutFileChangeRightGetsNoWatcherAndNoScan()
    {
        m_WatchDog->setSplashFlag(1);
        startReady(1 + 64);
        QVERIFY(!factory()->m_Watcher.hasWatcher(kSpace));
        QVERIFY(CStandInLog::entries(QStringLiteral("watcher.addWatcher")).isEmpty());
        QVERIFY(CStandInLog::entries(QStringLiteral("scanTrigger.")).isEmpty());
        int state = -1;
        QVERIFY(m_WatchDog->getSpaceState(kSpace, state));
        QCOMPARE(state, 0);
        // The watcher is asked for nothing; the answer is that of the rights look-up.
        QVERIFY(m_WatchDog->createWatcherForSpace(kSpace, QString(), QString(), false));
        QVERIFY(!m_WatchDog->createWatcherForSpace(99, QString(), QString(), false));
    }

    void scanAtStart_data()
    {
        QTest::addColumn<quint32>("splash");
        QTest::addColumn<int>("scanAtStart");
        QTest::addColumn<bool>("scanned");
        QTest::newRow("splash, preference on") << 1u << 2 << true;
        QTest::newRow("autostart") << 0u << 2 << false;
        QTest::newRow("preference off") << 1u << 0 << false;
    }

    void scanAtStart()
    {
        QFETCH(quint32, splash);
        QFETCH(int, scanAtStart);
        QFETCH(bool, scanned);
        CWatchDogFixture::setPreference(QStringLiteral("general/scannStart"), scanAtStart);
        m_WatchDog->setSplashFlag(splash);
        startReady();
        QCOMPARE(CStandInLog::indexOf(QStringLiteral("scanTrigger.onDoSyncJob(5,/spaces/5,G5)")) >= 0, scanned);
        CWatchDogFixture::setPreference(QStringLiteral("general/scannStart"), 2);
    }

    void scanRequests()
    {
        startReady();
        CStandInLog::clear();
        CMessageCapture capture;
        QSignalSpy scans(m_WatchDog, &CWatchDog::doExecuteScanJob);
        m_WatchDog->onSpaceForScann(kSpace);
        QCOMPARE(scans.count(), 1);
        QCOMPARE(CStandInLog::entries(QStringLiteral("scanTrigger.")),
                 QStringList({"scanTrigger.onDoSyncJob(5,/spaces/5,G5)"}));
        m_WatchDog->onSpaceForScann(99);
        QCOMPARE(scans.count(), 1);
        QVERIFY(capture.contains(QStringLiteral("Could not get SpacePath for Space")));
    }

    void changedRootPathRestartsTheWatcherAndScans()
    {
        startReady();
        CStandInLog::clear();
        QSignalSpy changed(m_WatchDog, &CWatchDog::doSpaceRootPathChanged);
        m_WatchDog->onSpaceRootPathChanged(kSpace, QStringLiteral("/moved/5/"), QStringLiteral("/spaces/5"));
        QCOMPARE(moduleCalls(),
                 QStringList({"watcher.unregisterFSNotificationConsumer(ruleEngine.notifications,5)",
                              "watcher.shutDownWatcher(5)", "watcher.removeWatcher(5)",
                              "scanTrigger.onDoSyncJob(5,/moved/5/,G5)", "watcher.addWatcher(5,/moved/5/)",
                              "watcher.registerFSNotificationConsumer(ruleEngine.notifications,5)",
                              "watcher.startUpWatcher(5)"}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(1).toString(), QStringLiteral("/moved/5/"));
        QCOMPARE(changed.first().at(2).toString(), QStringLiteral("/spaces/5"));
    }

    void lostAndInvalidRootPaths_data()
    {
        QTest::addColumn<bool>("lost");
        QTest::addColumn<bool>("observerRemoves");
        QTest::newRow("lost") << true << true;
        QTest::newRow("lost, observer refuses") << true << false;
        QTest::newRow("invalid") << false << true;
    }

    void lostAndInvalidRootPaths()
    {
        QFETCH(bool, lost);
        QFETCH(bool, observerRemoves);
        startReady();
        factory()->m_SpaceObserver.m_RemoveResult = observerRemoves;
        CStandInLog::clear();
        CMessageCapture capture;
        QSignalSpy broken(m_WatchDog, &CWatchDog::doActivateBrokenSpace);
        QSignalSpy ready(m_WatchDog, &CWatchDog::doSpaceReady);
        QSignalSpy invalid(m_WatchDog, &CWatchDog::doInvalidSpaceRootPath);
        if (lost)
            m_WatchDog->onSpaceRootPathLost(kSpace, QStringLiteral("/spaces/5"));
        else
            m_WatchDog->onInvalidSpaceRootPath(kSpace, QStringLiteral("/spaces/5"));
        QVERIFY(CStandInLog::indexOf(QStringLiteral("watcher.removeWatcher(5)")) >= 0);
        QCOMPARE(CStandInLog::indexOf(QStringLiteral("spaceObserver.removeSpace(5)")) >= 0, lost);
        QCOMPARE(capture.contains(QStringLiteral("Could not Stop Space-Observer!")), lost && !observerRemoves);
        QCOMPARE(invalid.count(), lost ? 0 : 1);
        QCOMPARE(broken.count(), 1);
        QCOMPARE(broken.first().at(1).toInt(), 6);
        QCOMPARE(ready.count(), 1);
    }

    void spaceThatCannotBeObservedIsBroken()
    {
        startReady();
        factory()->m_SpaceObserver.m_AddResult = false;
        CMessageCapture capture;
        QSignalSpy broken(m_WatchDog, &CWatchDog::doActivateBrokenSpace);
        QSignalSpy ready(m_WatchDog, &CWatchDog::doSpaceReady);
        m_WatchDog->onStartObservingSpace(kSpace, QStringLiteral("/gone/5/"));
        const QStringList lines = capture.matching(QStringLiteral("Could not observe Space"));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().contains(QLatin1String("\"/gone/5/\"")));
        QVERIFY(!factory()->m_Watcher.hasWatcher(kSpace));
        QCOMPARE(broken.count(), 1);
        QCOMPARE(broken.first().at(1).toInt(), 6);
        QCOMPARE(ready.count(), 1);
    }

    void deletedSpaceIsForgotten()
    {
        startReady();
        m_WatchDog->onSpaceDeleted(kSpace);
        QVERIFY(!m_WatchDog->getSpaceIDs().contains(kSpace));
        // Deleting an unknown space is harmless.
        m_WatchDog->onSpaceDeleted(99);
    }

    void delayedSyncSpaceIsActivatedInTheSynchronizer()
    {
        startReady();
        CStandInLog::clear();
        m_WatchDog->onReactiveDelaySyncSpace(kSpace);
        QCOMPARE(moduleCalls(), QStringList({"synchronizer.activateSpace(5)"}));
    }
};

QTEST_GUILESS_MAIN(tst_CWatchDogSpaces)
#include "tst_CWatchDogSpaces.moc"
