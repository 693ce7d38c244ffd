#include <QtTest>

#include "CRecordingConsumers.h"
#include "CRuleEngineHome.h"
#include "CSpaceFolder.h"
#include "CWatcherScenarios.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "archiver/CArchiveJob.h"
#include "ruleEngine/CFSRuleEngineJob.h"
#include "ruleEngine/CFSRuleEngineModule.h"
#include "ruleEngine/CFSRuleEngineTrigger.h"
#include "watcher/CFSNotification.h"
#include "watcher/CFileSystemWatcher.h"

namespace
{
constexpr quint32 kSpace = 31;
constexpr int kWait = 8000;

QString scenarioFolder(int index)
{
    return QStringLiteral("s%1").arg(index);
}
} // namespace

// Real changes on disk through the watcher module and the rule engine module,
// wired as the supervisor wires them: each scenario of the table gives
// exactly its jobs. All scenarios share one watched space, each in a folder
// of its own, and each is one batch of the engine.
class tst_watcherPipeline : public QObject
{
    Q_OBJECT

private:
    CRuleEngineHome m_Home;
    CSpaceFolder m_Space;
    CFileSystemWatcher* m_Watcher = nullptr;
    CFSRuleEngineModule* m_RuleEngine = nullptr;
    CFSRuleEngineTrigger* m_Trigger = nullptr;
    CNotificationRecorder m_Notifications;
    CArchiveJobRecorder m_Jobs;
    CStatusRecorder m_Statuses;

private slots:
    void initTestCase()
    {
        QVERIFY(m_Home.prepare());
        const QList<TWatcherScenario> table = watcherScenarios();
        for (int index = 0; index < table.size(); ++index) {
            const QString folder = scenarioFolder(index);
            QVERIFY(m_Space.make({folder + QLatin1Char('/'), QStringLiteral("@outside/") + folder + QLatin1Char('/')}));
            for (const QString& entry : table.at(index).before)
                QVERIFY(m_Space.make({inFolder(folder, entry)}));
        }
        CExternalSpaceController::TSpaceData data;
        data.rootPath = m_Space.path();
        CExternalSpaceController::instance()->setSpace(kSpace, data);

        m_RuleEngine = CSingleton<CFSRuleEngineModule>::instance();
        m_Watcher = CSingleton<CFileSystemWatcher>::instance();
        m_Trigger = new CFSRuleEngineTrigger(this);
        QVERIFY(m_RuleEngine->registerStatusInfoConsumer(&m_Statuses));
        QVERIFY(m_Watcher->registerStatusInfoConsumer(&m_Statuses));
        QVERIFY(m_RuleEngine->registerArchiveJobConsumer(&m_Jobs));
        QVERIFY(m_RuleEngine->registerFSRuleEngineJobProducer(m_Trigger));
        QVERIFY(m_RuleEngine->startUp());
        QVERIFY(m_Watcher->startUp());
        QTRY_VERIFY_WITH_TIMEOUT(m_Statuses.contains("started(32,0)") && m_Statuses.contains("started(1,0)"), kWait);

        const QList<CWatcherSettings> settings = {
            CWatcherSettings(kSpace, "G31", m_Space.path(), m_Space.path(), QByteArray(), 51, 0)};
        QVERIFY(m_Watcher->addWatcher(kSpace, settings));
        // The engine first, so that it is handed each notification before the
        // recorder sees it.
        QVERIFY(m_Watcher->registerFSNotificationConsumer(m_RuleEngine->getFSNotificationConsumer(), kSpace));
        QVERIFY(m_Watcher->registerFSNotificationConsumer(&m_Notifications, kSpace));
        QVERIFY(m_Watcher->startUpWatcher(kSpace));
        QTRY_VERIFY_WITH_TIMEOUT(m_Statuses.contains(QStringLiteral("ready(2,%1)").arg(kSpace)), kWait);
    }

    void cleanupTestCase()
    {
        QVERIFY(m_Watcher->unregisterFSNotificationConsumer(m_RuleEngine->getFSNotificationConsumer(), kSpace));
        m_Watcher->shutDownWatcher(kSpace);
        QVERIFY(m_Watcher->removeWatcher(kSpace));
        QVERIFY(m_Watcher->shutDown());
        QVERIFY(m_RuleEngine->shutDown());
        QTRY_VERIFY_WITH_TIMEOUT(m_Statuses.contains("shutDown(32,0)"), kWait);
        m_RuleEngine->unregisterFSRuleEngineJobProducer(m_Trigger);
        m_RuleEngine->unregisterArchiveJobConsumer(&m_Jobs);
        m_Jobs.clear();
        QCOMPARE(CArchiveJob::liveJobCount(), 0);
        QCOMPARE(CFSNotification::liveCount(), 0);
        QCOMPARE(CFSRuleEngineJob::liveJobCount(), 0);
        CExternalSpaceController::instance()->removeSpace(kSpace);
    }

    void scenarios_data()
    {
        QTest::addColumn<int>("index");
        const QList<TWatcherScenario> table = watcherScenarios();
        for (int index = 0; index < table.size(); ++index)
            QTest::newRow(qPrintable(table.at(index).name)) << index;
    }

    void scenarios()
    {
        QFETCH(int, index);
        const TWatcherScenario scenario = watcherScenarios().at(index);
        const QString folder = scenarioFolder(index);
        m_Notifications.clear();
        m_Jobs.clear();

        const QStringList steps = stepsInFolder(folder, scenario.steps);
        for (int step = 0; step < steps.size(); ++step) {
            const int seen = m_Notifications.count();
            QVERIFY2(m_Space.apply(steps.at(step)), qPrintable(steps.at(step)));
            // Each change is seen before the next: a new folder is watched
            // before anything is put into it.
            if (step + 1 < steps.size())
                QTRY_VERIFY_WITH_TIMEOUT(m_Notifications.count() > seen, kWait);
        }
        if (!scenario.lateNotification.isEmpty()) {
            const QString late = changeInFolder(folder, scenario.lateNotification);
            QTRY_VERIFY_WITH_TIMEOUT(m_Notifications.changes().contains(late), kWait);
        }
        // The sentinel comes after every change of the scenario: when it has
        // been seen, the engine holds the whole batch.
        const QString sentinel = folder + QStringLiteral("/sentinel");
        QVERIFY(m_Space.apply(QStringLiteral("touch ") + sentinel));
        QTRY_VERIFY_WITH_TIMEOUT(m_Notifications.changes().contains(QStringLiteral("CreateFile /") + sentinel), kWait);

        QSignalSpy statuses(&m_Statuses, &CStatusRecorder::received);
        m_Trigger->onDoTriggerEngine(0);
        QTRY_VERIFY_WITH_TIMEOUT(statuses.contains(QVariantList{QStringLiteral("ready(32,0)")}), kWait);

        QStringList jobs;
        for (const QString& job : m_Jobs.jobs()) {
            if (!job.contains(sentinel))
                jobs << job;
        }
        QStringList expected;
        for (const QString& job : scenario.jobs)
            expected << changeInFolder(folder, job);
        QCOMPARE(groupedJobs(jobs), groupedJobs(expected));
    }
};

QTEST_GUILESS_MAIN(tst_watcherPipeline)
#include "tst_watcherPipeline.moc"
