// The producers of compare jobs: the on-request trigger and the periodic one.

#include <QtTest>

#include "CMessageCapture.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "KL2Interfaces/IScanJobConsumer.h"
#include "archiver/CFileSystemScanJob.h"
#include "scanner/CPeriodicScanTrigger.h"
#include "scanner/CScanTrigger.h"

namespace
{
// Keeps what it is given as text and releases its hold.
class TScanJobRecorder : public QObject, public IScanJobConsumer
{
    Q_OBJECT

public:
    QObject* getQObject() override { return this; }
    QStringList m_Jobs;

public slots:
    void onNewFileSystemScanJob(CFileSystemScanJob* job) override
    {
        m_Jobs << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                      .arg(job->m_Mode)
                      .arg(job->m_ScanType)
                      .arg(job->m_JobCreator)
                      .arg(job->m_ScanDir, job->m_SpacePath, QString::fromLatin1(job->m_SpaceGlobalID))
                      .arg(job->m_SpaceID)
                      .arg(job->m_ScanAfterFailure);
        IGuardedEmit::releaseConnection(job);
    }
};

void setSpace(quint32 id, quint32 spaceError = 0, bool deleted = false)
{
    CExternalSpaceController::TSpaceData data;
    data.globalID = QStringLiteral("G%1").arg(id);
    data.rootPath = QStringLiteral("/spaces/%1/").arg(id);
    data.spaceError = spaceError;
    data.deleted = deleted;
    CExternalSpaceController::instance()->setSpace(id, data);
}
} // namespace

class tst_CScanTriggers : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        for (quint32 id = 1; id <= 4; ++id)
            CExternalSpaceController::instance()->removeSpace(id);
        QCOMPARE(CFileSystemScanJob::liveJobCount(), 0);
    }

    void requestBecomesOneCompareJob()
    {
        CScanTrigger trigger;
        TScanJobRecorder first;
        TScanJobRecorder second;
        QVERIFY(first.connectProducer(trigger.getScanJobProducer()));
        QVERIFY(second.connectProducer(&trigger));
        trigger.onDoSyncJob(5, QStringLiteral("/home/u/space/"), QStringLiteral("GLOBAL5"));
        const QStringList expected = {"1 1 4 /home/u/space/ /home/u/space/ GLOBAL5 5 0"};
        QCOMPARE(first.m_Jobs, expected);
        QCOMPARE(second.m_Jobs, expected);
    }

    void periodicJobsForActiveSpaces()
    {
        setSpace(1);
        setSpace(2, 5);
        setSpace(3, 0, true);
        setSpace(4, 6);
        CPeriodicScanTrigger trigger;
        TScanJobRecorder recorder;
        QVERIFY(recorder.connectProducer(&trigger));
        trigger.onTimeOut();
        QCOMPARE(recorder.m_Jobs, QStringList({"1 1 0 /spaces/1/ /spaces/1/ G1 1 0"}));
    }

    void noActiveSpaceNoJob()
    {
        CPeriodicScanTrigger trigger;
        TScanJobRecorder recorder;
        QVERIFY(recorder.connectProducer(&trigger));
        trigger.onTimeOut();
        QVERIFY(recorder.m_Jobs.isEmpty());
    }

    void intervals()
    {
        CPeriodicScanTrigger trigger;
        QCOMPARE(trigger.getTriggerInterval(), 60000u);
        QCOMPARE(trigger.activeInterval(), -1);
        // Nothing to stop before the first start.
        trigger.stopTrigger();
        trigger.startTrigger();
        QCOMPARE(trigger.activeInterval(), 8000);
        QCOMPARE(trigger.getTriggerInterval(), 60000u);
        trigger.setTriggerInterval(30000);
        QCOMPARE(trigger.activeInterval(), 30000);
        trigger.stopTrigger();
        QCOMPARE(trigger.activeInterval(), -1);
    }

    void timerFires()
    {
        setSpace(1);
        CPeriodicScanTrigger trigger;
        TScanJobRecorder recorder;
        QVERIFY(recorder.connectProducer(&trigger));
        trigger.startTrigger(20);
        QTRY_VERIFY(recorder.m_Jobs.size() >= 2);
        trigger.stopTrigger();
    }
};

QTEST_GUILESS_MAIN(tst_CScanTriggers)
#include "tst_CScanTriggers.moc"
