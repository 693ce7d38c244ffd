#include <QtTest>

#include "CMessageCapture.h"
#include "CRecordingConsumers.h"
#include "KL2Interfaces/IFSRuleEngineJobConsumer.h"
#include "ruleEngine/CFSRuleEngineJob.h"
#include "ruleEngine/CFSRuleEngineTrigger.h"
#include "ruleEngine/CPeriodicFSRuleEngineTrigger.h"

namespace
{
// Keeps the origin and run limit of the jobs it receives, and how many
// holders each had when it came; releases its own hold.
class CJobReceiver : public QObject, public IFSRuleEngineJobConsumer
{
    Q_OBJECT

public:
    QObject* getQObject() override { return this; }
    QStringList jobs;
    bool keep = false;
    QList<CFSRuleEngineJob*> kept;

public slots:
    void onNewFSRuleEngineJob(CFSRuleEngineJob* job) override
    {
        jobs << QStringLiteral("limit %1 origin %2 holders %3")
                    .arg(job->m_RunLimit)
                    .arg(job->m_Origin)
                    .arg(job->getConnectionCount());
        if (keep)
            kept << job;
        else
            IGuardedEmit::releaseConnection(job);
    }
};
} // namespace

// The clocks of the rule engine.
class tst_CPeriodicFSRuleEngineTrigger : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QCOMPARE(CFSRuleEngineJob::liveJobCount(), 0); }

    void startAndStopReport()
    {
        CPeriodicFSRuleEngineTrigger trigger(nullptr);
        CStatusRecorder statuses;
        QVERIFY(trigger.registerStatusInfoConsumer(&statuses));
        trigger.startTrigger();
        QCOMPARE(trigger.activeInterval(), 2000);
        trigger.startTrigger(500);
        QCOMPARE(trigger.activeInterval(), 500);
        trigger.stopTrigger();
        QCOMPARE(trigger.activeInterval(), -1);
        QCOMPARE(statuses.statuses(),
                 QStringList({"startingUp(64,0)", "started(64,0)", "startingUp(64,0)", "started(64,0)",
                              "shuttingDown(64,0)", "shutDown(64,0)"}));
    }

    void intervalSetOnARunningTrigger()
    {
        CPeriodicFSRuleEngineTrigger trigger(nullptr);
        CStatusRecorder statuses;
        trigger.registerStatusInfoConsumer(&statuses);
        trigger.startTrigger();
        statuses.clear();
        trigger.setTriggerInterval(5000);
        QCOMPARE(statuses.statuses(),
                 QStringList({"shuttingDown(64,0)", "shutDown(64,0)", "startingUp(64,0)", "started(64,0)"}));
        QCOMPARE(trigger.activeInterval(), 5000);
        // Without an argument the start takes 2000 ms, whatever was set.
        trigger.startTrigger();
        QCOMPARE(trigger.activeInterval(), 2000);
    }

    void stopBeforeAnyStart()
    {
        CMessageCapture capture;
        CPeriodicFSRuleEngineTrigger trigger(nullptr);
        CStatusRecorder statuses;
        trigger.registerStatusInfoConsumer(&statuses);
        trigger.stopTrigger();
        QVERIFY(statuses.statuses().isEmpty());
        QVERIFY(capture.contains(QStringLiteral("trigger was never started")));
    }

    void ticksAskForRuns()
    {
        CPeriodicFSRuleEngineTrigger trigger(nullptr);
        CJobReceiver first;
        CJobReceiver second;
        QVERIFY(first.connectProducer(&trigger));
        QVERIFY(second.connectProducer(&trigger));
        trigger.startTrigger(10);
        QTRY_VERIFY(!first.jobs.isEmpty() && !second.jobs.isEmpty());
        trigger.stopTrigger();
        // Each receiver got the one copy, counted for both of them (and, during
        // a direct call, still for the trigger).
        QCOMPARE(first.jobs.first(), QStringLiteral("limit -1 origin 0 holders 3"));
    }

    void lastReceiverReleasesTheCopy()
    {
        CFSRuleEngineTrigger trigger(nullptr);
        CJobReceiver first;
        CJobReceiver second;
        first.keep = second.keep = true;
        first.connectProducer(&trigger);
        second.connectProducer(&trigger);
        trigger.onDoTriggerEngine(12345);
        QCOMPARE(first.jobs, QStringList{"limit -1 origin 1 holders 3"});
        QCOMPARE(CFSRuleEngineJob::liveJobCount(), 1);
        IGuardedEmit::releaseConnection(first.kept.takeFirst());
        QCOMPARE(CFSRuleEngineJob::liveJobCount(), 1);
        IGuardedEmit::releaseConnection(second.kept.takeFirst());
        QCOMPARE(CFSRuleEngineJob::liveJobCount(), 0);
    }

    void tickWithoutReceiver()
    {
        CPeriodicFSRuleEngineTrigger trigger(nullptr);
        trigger.startTrigger(1);
        trigger.onTimeOut();
        QCOMPARE(CFSRuleEngineJob::liveJobCount(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_CPeriodicFSRuleEngineTrigger)
#include "tst_CPeriodicFSRuleEngineTrigger.moc"
