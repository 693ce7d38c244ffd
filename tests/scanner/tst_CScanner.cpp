// The scan-job queue: one job per request, oldest first, and nothing kept for
// a space the scanner must leave alone. The module is not started here, so
// no worker takes jobs away while the queue is looked at.

#include <QtTest>

#include "CMessageCapture.h"
#include "archiver/CFileSystemScanJob.h"
#include "scanner/CScanner.h"

namespace
{
CFileSystemScanJob* job(quint32 space, const QString& dir, int type = CFileSystemScanJob::eEqualize,
                        int creator = CFileSystemScanJob::eManualTrigger, bool afterFailure = false)
{
    return new CFileSystemScanJob(1, type, creator, dir, dir, "G", space, afterFailure);
}

QStringList drain(CScanner& scanner)
{
    QStringList taken;
    CFileSystemScanJob* next = nullptr;
    while (scanner.getNextScanJob(&next)) {
        taken << QStringLiteral("%1:%2:%3").arg(next->m_SpaceID).arg(next->m_ScanDir).arg(next->m_ScanType);
        IGuardedEmit::releaseConnection(next);
    }
    return taken;
}
} // namespace

class tst_CScanner : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QCOMPARE(CFileSystemScanJob::liveJobCount(), 0); }

    void duplicatesAreDropped()
    {
        CScanner scanner;
        CMessageCapture capture;
        scanner.onNewFileSystemScanJob(job(1, "/s/"));
        scanner.onNewFileSystemScanJob(job(1, "/s/", 1, CFileSystemScanJob::eArchiver, true));
        QVERIFY(capture.contains(QStringLiteral("skipping scanJob ...")));
        scanner.onNewFileSystemScanJob(job(1, "/s/", CFileSystemScanJob::eReadIn));
        scanner.onNewFileSystemScanJob(job(1, "/S/"));
        scanner.onNewFileSystemScanJob(job(1, "/s"));
        scanner.onNewFileSystemScanJob(job(2, "/s/"));
        QCOMPARE(scanner.getScanJobCount(), 5u);
        QVERIFY(scanner.scanJobsExists());
        QCOMPARE(drain(scanner), QStringList({"1:/s/:1", "1:/s/:2", "1:/S/:1", "1:/s:1", "2:/s/:1"}));
        QCOMPARE(scanner.getScanJobCount(), 0u);
        QVERIFY(!scanner.scanJobsExists());
    }

    void nullJobIsRefused()
    {
        CScanner scanner;
        CMessageCapture capture;
        scanner.onNewFileSystemScanJob(nullptr);
        QVERIFY(capture.contains(QStringLiteral("invalid job pointer")));
        CFileSystemScanJob* next = reinterpret_cast<CFileSystemScanJob*>(1);
        QVERIFY(!scanner.getNextScanJob(&next));
        QVERIFY(!next);
    }

    void deactivatedSpaces()
    {
        CScanner scanner;
        CMessageCapture capture;
        scanner.onNewFileSystemScanJob(job(1, "/one/"));
        scanner.onNewFileSystemScanJob(job(2, "/two/"));
        scanner.deactivateSpace(3);
        scanner.onNewFileSystemScanJob(job(3, "/three/"));
        QCOMPARE(scanner.getScanJobCount(), 2u);
        // Queued before the deactivation: dropped at the head, the rest waits.
        scanner.deactivateSpace(1);
        scanner.deactivateSpace(1);
        CFileSystemScanJob* next = nullptr;
        QVERIFY(!scanner.getNextScanJob(&next));
        QVERIFY(!next);
        QVERIFY(capture.contains(QStringLiteral("ignoring scanJob for deactivated space with id")));
        QCOMPARE(scanner.getScanJobCount(), 1u);
        scanner.activateSpace(1);
        QVERIFY(!scanner.isSpaceExcluded(1));
        QVERIFY(scanner.isSpaceExcluded(3));
        QCOMPARE(drain(scanner), QStringList({"2:/two/:1"}));
    }

    void destructionReleasesQueuedJobs()
    {
        {
            CScanner scanner;
            for (int i = 0; i < 5; ++i)
                scanner.onNewFileSystemScanJob(job(1, QStringLiteral("/d%1/").arg(i)));
            QCOMPARE(CFileSystemScanJob::liveJobCount(), 5);
        }
        QCOMPARE(CFileSystemScanJob::liveJobCount(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_CScanner)
#include "tst_CScanner.moc"
