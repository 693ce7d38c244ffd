// Scan requests: which two are the same request, so that the queue keeps one.

#include <QtTest>

#include "archiver/CFileSystemScanJob.h"

class tst_CFileSystemScanJob : public QObject
{
    Q_OBJECT

private slots:
    void equality_data()
    {
        QTest::addColumn<quint32>("space");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("creator");
        QTest::addColumn<bool>("afterFailure");
        QTest::addColumn<bool>("equal");
        QTest::newRow("other creator, after failure") << 1u << "/s/" << 1 << 1 << true << true;
        QTest::newRow("other space") << 2u << "/s/" << 1 << 4 << false << false;
        QTest::newRow("read-in of the same folder") << 1u << "/s/" << 2 << 4 << false << false;
        QTest::newRow("folder differs in case") << 1u << "/S/" << 1 << 4 << false << false;
        QTest::newRow("folder without trailing separator") << 1u << "/s" << 1 << 4 << false << false;
    }
    void equality()
    {
        QFETCH(quint32, space);
        QFETCH(QString, dir);
        QFETCH(int, type);
        QFETCH(int, creator);
        QFETCH(bool, afterFailure);
        QFETCH(bool, equal);
        const CFileSystemScanJob queued(1, 1, 4, "/s/", "/s/", "G", 1, false);
        const CFileSystemScanJob other(1, type, creator, dir, "/elsewhere/", "H", space, afterFailure);
        QCOMPARE(queued == other, equal);
        QCOMPARE(other == queued, equal);
    }

    void cloneCopiesEveryFieldWithOneHold()
    {
        auto* job = new CFileSystemScanJob(1, 2, 3, "/s/d/", "/s/", "G1", 7, true);
        job->addConnections(2);
        CFileSystemScanJob* copy = job->clone();
        QCOMPARE(copy->getConnectionCount(), 1);
        QCOMPARE(copy->getMode(), 1);
        QCOMPARE(copy->getScanType(), 2);
        QCOMPARE(copy->getJobCreator(), 3);
        QCOMPARE(copy->getScanDir(), QString("/s/d/"));
        QCOMPARE(copy->getSpacePath(), QString("/s/"));
        QCOMPARE(copy->getSpaceGlobalID(), QByteArray("G1"));
        QCOMPARE(copy->getSpaceID(), 7u);
        QVERIFY(copy->getScanAfterFailure());
        IGuardedEmit::releaseConnection(copy);
        for (int i = 0; i < 3; ++i)
            IGuardedEmit::releaseConnection(job);
        QCOMPARE(CFileSystemScanJob::liveJobCount(), 0);
    }

    void creatorText_data()
    {
        QTest::addColumn<int>("creator");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "JobCreator: PeriodicTimer";
        QTest::newRow("1") << 1 << "JobCreator: Archiver";
        QTest::newRow("2") << 2 << "JobCreator: DelayedArchiver";
        QTest::newRow("3") << 3 << "JobCreator: Synchronizer";
        QTest::newRow("4") << 4 << "JobCreator: ManualTrigger";
        QTest::newRow("5") << 5 << "JobCreator: InitialTrigger";
        QTest::newRow("6") << 6 << "JobCreator: unknown";
        QTest::newRow("-1") << -1 << "JobCreator: unknown";
    }
    void creatorText()
    {
        QFETCH(int, creator);
        QFETCH(QString, text);
        QCOMPARE(CFileSystemScanJob::jobCreatorText(creator), text);
    }
};

QTEST_GUILESS_MAIN(tst_CFileSystemScanJob)
#include "tst_CFileSystemScanJob.moc"
