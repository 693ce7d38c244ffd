#include <QtTest>

#include "CRecordingConsumers.h"
#include "CRuleEngineHome.h"
#include "ruleEngine/CFSRuleEngine.h"
#include "ruleEngine/CFSRuleEngineJob.h"
#include "ruleEngine/CFSRuleEngineModule.h"
#include "ruleEngine/CFSRuleEngineTrigger.h"
#include "watcher/CFSNotification.h"

namespace
{
constexpr int kWait = 5000;
} // namespace

// The rule engine's module: its deamon thread and the engine's parts lent
// for wiring.
class tst_CFSRuleEngineModule : public QObject
{
    Q_OBJECT

private:
    CRuleEngineHome m_Home;
    CFSRuleEngineModule* m_Module = nullptr;
    CStatusRecorder m_Statuses;

private slots:
    void initTestCase()
    {
        QVERIFY(m_Home.prepare());
        m_Module = CSingleton<CFSRuleEngineModule>::instance();
        QVERIFY(m_Module->getFSNotificationConsumer());
        QVERIFY(m_Module->registerStatusInfoConsumer(&m_Statuses));
        QVERIFY(m_Module->registerStatusInfoConsumer(&m_Statuses));
    }

    void cleanupTestCase()
    {
        QVERIFY(m_Module->unregisterStatusInfoConsumer(&m_Statuses));
        delete m_Module;
        QCOMPARE(CFSNotification::liveCount(), 0);
        QCOMPARE(CFSRuleEngineJob::liveJobCount(), 0);
    }

    void shutDownBeforeStartUp()
    {
        QVERIFY(m_Module->shutDown());
        QVERIFY(m_Statuses.statuses().isEmpty());
    }

    void engineRunsInTheDeamon()
    {
        CArchiveJobRecorder jobs;
        CFSRuleEngineTrigger trigger(nullptr);
        QVERIFY(m_Module->registerArchiveJobConsumer(&jobs));
        QVERIFY(m_Module->registerFSRuleEngineJobProducer(&trigger));
        QVERIFY(m_Module->startUp());
        QTRY_VERIFY_WITH_TIMEOUT(m_Statuses.contains("started(32,0)"), kWait);
        QVERIFY(!m_Module->startUp());

        // A notification and a run request cross into the deamon queued, in order.
        auto* created = new CFSNotification(CFSNotification::eCreateFile, QStringLiteral("/"), QStringLiteral("a"), 3,
                                            8, QDateTime::currentDateTime().toUTC());
        created->addConnections(1);
        QMetaObject::invokeMethod(m_Module->getFSNotificationConsumer()->getQObject(), "onNewFSNotification",
                                  Qt::QueuedConnection, Q_ARG(CFSNotification*, created));
        IGuardedEmit::releaseConnection(created);
        trigger.onDoTriggerEngine(0);
        QTRY_COMPARE_WITH_TIMEOUT(jobs.jobs(), QStringList{"CreateFile  -> /a"}, kWait);
        QVERIFY(m_Statuses.contains("ready(32,0)"));

        QVERIFY(m_Module->shutDown());
        // The engine reports its end from this thread, once the deamon has ended.
        QTRY_VERIFY_WITH_TIMEOUT(m_Statuses.contains("shutDown(32,0)"), kWait);
        QCOMPARE(CSingleton<CFSRuleEngine>::instance()->thread(), QThread::currentThread());
        QVERIFY(m_Module->unregisterFSRuleEngineJobProducer(&trigger));
        QVERIFY(m_Module->unregisterArchiveJobConsumer(&jobs));
    }
};

QTEST_GUILESS_MAIN(tst_CFSRuleEngineModule)
#include "tst_CFSRuleEngineModule.moc"
