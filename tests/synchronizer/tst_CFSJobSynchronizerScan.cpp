// Compare requests to the scanner after a failed event: only for a space in
// its normal state, only where the preference allows scans after failures,
// and never on a lost space root.

#include <QtTest>

#include <QDir>

#include "CSyncTestFixture.h"
#include "IniFile/CIniFileSettings.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "app/spaces/CFSSpaceObserver.h"
#include "archiver/CFileSystemScanJob.h"
#include "synchronizer/CFSJobSynchronizer.h"
#include "synchronizer/CSynchronizer.h"

class tst_CFSJobSynchronizerScan : public QObject
{
    Q_OBJECT

private:
    CSyncTestFixture m_Fixture;
    std::unique_ptr<CSynchronizer> m_Queue;
    std::unique_ptr<CFSJobSynchronizer> m_Job;

    void setSyncState(quint32 syncState)
    {
        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("G1");
        data.rootPath = m_Fixture.rootOf(1);
        data.syncState = syncState;
        CExternalSpaceController::instance()->setSpace(1, data);
    }

private slots:
    void initTestCase() { QVERIFY2(m_Fixture.start(), qPrintable(m_Fixture.lastError())); }

    void init()
    {
        QVERIFY(m_Fixture.setUpSpaces({1}));
        CFSSpaceObserver::instance()->removeSpace(1);
        CFSSpaceObserver::instance()->addSpace(1, m_Fixture.rootOf(1));
        m_Queue = std::make_unique<CSynchronizer>();
        m_Queue->threadManagement().shutDown();
        m_Job = std::make_unique<CFSJobSynchronizer>(nullptr, m_Queue.get());
    }

    void cleanup()
    {
        m_Job.reset();
        m_Queue.reset();
        CFSSpaceObserver::instance()->removeSpace(1);
        CIniFileSettings::instance()->setScanOnFailure(int(Qt::Checked));
        QCOMPARE(AEvent::liveCount(), 0);
        QCOMPARE(CFileSystemScanJob::liveJobCount(), 0);
    }

    void cleanupTestCase() { m_Fixture.stop(); }

    void scanRequest_data()
    {
        QTest::addColumn<quint32>("syncState");
        QTest::addColumn<bool>("scanOnFailure");
        QTest::addColumn<bool>("afterFailure");
        QTest::addColumn<bool>("rootLost");
        QTest::addColumn<bool>("produced");
        QTest::newRow("after a failure") << 0u << true << true << false << true;
        QTest::newRow("after a failure, scans after failures off") << 0u << false << true << false << false;
        QTest::newRow("no failure, scans after failures off") << 0u << false << false << false << true;
        QTest::newRow("space not in its normal state") << 1u << true << true << false << false;
        QTest::newRow("space root lost") << 0u << true << true << true << false;
    }

    void scanRequest()
    {
        QFETCH(quint32, syncState);
        QFETCH(bool, scanOnFailure);
        QFETCH(bool, afterFailure);
        QFETCH(bool, rootLost);
        QFETCH(bool, produced);
        setSyncState(syncState);
        CIniFileSettings::instance()->setScanOnFailure(scanOnFailure ? int(Qt::Checked) : 0);
        // The preference is read when the worker starts a processing pass.
        m_Job->startProcessing();
        const QString root = m_Fixture.rootOf(1);
        if (rootLost)
            QVERIFY(QDir(root).removeRecursively());

        QStringList jobs;
        connect(m_Job.get(), &CFSJobSynchronizer::newFileSystemScanJob, this, [&jobs](CFileSystemScanJob* job) {
            jobs << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                        .arg(job->getMode())
                        .arg(job->getScanType())
                        .arg(job->getJobCreator())
                        .arg(job->getScanDir(), job->getSpacePath(), QString::fromLatin1(job->getSpaceGlobalID()))
                        .arg(job->getSpaceID())
                        .arg(job->getScanAfterFailure());
            IGuardedEmit::releaseConnection(job);
        });
        m_Job->generateScanJob(1, QByteArrayLiteral("G1"), root, root + QStringLiteral("/sub"), afterFailure);

        const QString expected = QStringLiteral("1 %1 %2 %3/sub %3 G1 1 %4")
                                     .arg(int(CFileSystemScanJob::eEqualize))
                                     .arg(int(CFileSystemScanJob::eSynchronizer))
                                     .arg(root)
                                     .arg(afterFailure);
        QCOMPARE(jobs, produced ? QStringList{expected} : QStringList());
    }
};

QTEST_GUILESS_MAIN(tst_CFSJobSynchronizerScan)
#include "tst_CFSJobSynchronizerScan.moc"
