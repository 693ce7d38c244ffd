#include <QtTest>

#include "archiver/CArchiveJob.h"
#include "archiver/CArchiver.h"
#include "archiver/CArchiverClock.h"
#include "archiver/CFSJobArchiver.h"

namespace
{
const QDateTime kNow = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);

// The queues without the processors' threads: what would start a thread is counted.
class CQueuesOnly : public CArchiver
{
public:
    int m_FSStarts = 0;
    int m_DelayedStarts = 0;

protected:
    bool startFSArchiver() override
    {
        ++m_FSStarts;
        return true;
    }
    bool startDelayedArchiver() override
    {
        ++m_DelayedStarts;
        return true;
    }
};

CArchiveJob* fileJob(quint32 space, const QString& name, quint64 fsID = 7)
{
    return CArchiveJob::createFileJob(space, fsID, 32, QStringLiteral("/"), name, kNow, 1);
}

QString takeName(CArchiver& archiver, bool delayed)
{
    CArchiveJob* job = nullptr;
    const bool taken = delayed ? archiver.getNextDelayedArchiveJob(&job) : archiver.getNextArchiveJob(&job);
    if (!taken)
        return QStringLiteral("-");
    const QString name = QStringLiteral("%1:%2").arg(job->getSpaceID()).arg(job->getTargetName());
    IGuardedEmit::releaseConnection(job);
    return name;
}
} // namespace

class tst_CArchiver : public QObject
{
    Q_OBJECT

    QDateTime m_Clock = kNow;

private slots:
    void init()
    {
        m_Clock = kNow;
        CArchiverClock::setSource([this]() { return m_Clock; });
    }

    void cleanup()
    {
        CArchiverClock::setSource({});
        QCOMPARE(CArchiveJob::liveJobCount(), 0);
    }

    void delaySchedule_data()
    {
        QTest::addColumn<quint32>("count");
        QTest::addColumn<int>("seconds");
        const int expected[] = {2, 4, 8, 12, 16, 20, 24, 28, 32, 36, 60, 60};
        for (quint32 count = 0; count < 12; ++count)
            QTest::newRow(qPrintable(QString::number(count))) << count << expected[count];
        QTest::newRow("501") << 501u << 60;
    }

    // The delay set on a job follows its count before the delay.
    void delaySchedule()
    {
        QFETCH(quint32, count);
        QFETCH(int, seconds);
        CQueuesOnly archiver;
        CArchiveJob* job = fileJob(1, QStringLiteral("a"));
        job->setDelayCount(count);
        archiver.delayArchiveJob(job);
        QCOMPARE(job->getDueTime(), kNow.addSecs(seconds));
        QCOMPARE(job->getDelayCount(), count + 1);
    }

    void equalJobTakesThePlaceOfTheOlderOne()
    {
        CQueuesOnly archiver;
        archiver.onNewArchiveJob(fileJob(1, QStringLiteral("a"), 1));
        archiver.onNewArchiveJob(fileJob(1, QStringLiteral("b")));
        archiver.onNewArchiveJob(fileJob(1, QStringLiteral("a"), 2));
        QCOMPARE(archiver.getJobCount(), 2);
        CArchiveJob* first = nullptr;
        QVERIFY(archiver.getNextArchiveJob(&first));
        QCOMPARE(first->getTargetName(), QStringLiteral("a"));
        QCOMPARE(first->getTargetFSID(), quint64(2));
        IGuardedEmit::releaseConnection(first);
        QCOMPARE(takeName(archiver, false), QStringLiteral("1:b"));
        QCOMPARE(takeName(archiver, false), QStringLiteral("-"));
        QVERIFY(!archiver.hasArchiveJobs());
    }

    // A new job for a file that waits makes the waiting job due now instead.
    void newJobForADelayedFileMakesItDue()
    {
        CQueuesOnly archiver;
        archiver.delayArchiveJob(fileJob(1, QStringLiteral("a")));
        archiver.delayArchiveJob(fileJob(1, QStringLiteral("z")));
        m_Clock = kNow.addSecs(1);
        archiver.onNewArchiveJob(fileJob(1, QStringLiteral("z")));
        QCOMPARE(archiver.getJobCount(), 0);
        QCOMPARE(archiver.getDelayedJobCount(), 2);
        QCOMPARE(archiver.m_DelayedStarts, 1);
        CArchiveJob* job = nullptr;
        QVERIFY(archiver.getNextDelayedArchiveJob(&job));
        QCOMPARE(job->getTargetName(), QStringLiteral("z"));
        QCOMPARE(job->getDueTime(), kNow.addSecs(1));
        QCOMPARE(job->getDelayCount(), 1u);
        IGuardedEmit::releaseConnection(job);
        QCOMPARE(takeName(archiver, true), QStringLiteral("1:a"));
    }

    // Spaces are served in turn, one job each, in the order of the hash.
    void spacesTakeTurns()
    {
        CQueuesOnly archiver;
        for (const quint32 space : {5u, 6u, 7u}) {
            archiver.onNewArchiveJob(fileJob(space, QStringLiteral("x")));
            archiver.onNewArchiveJob(fileJob(space, QStringLiteral("y")));
        }
        QStringList taken;
        for (int i = 0; i < 6; ++i)
            taken << takeName(archiver, false);
        QCOMPARE(taken.size(), 6);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(taken.at(i).section(QLatin1Char(':'), 1), QStringLiteral("x"));
            QCOMPARE(taken.at(i + 3).section(QLatin1Char(':'), 1), QStringLiteral("y"));
        }
        QCOMPARE(QSet<QString>(taken.begin(), taken.begin() + 3).size(), 3);
    }

    void forcingMakesFileJobsDueNow()
    {
        CQueuesOnly archiver;
        archiver.delayArchiveJob(fileJob(1, QStringLiteral("a")));
        CArchiveJob* other = fileJob(2, QStringLiteral("b"));
        archiver.delayArchiveJob(other);
        m_Clock = kNow.addSecs(1);
        archiver.forceAllDelayedJobs(1);
        CArchiveJob* job = nullptr;
        QVERIFY(archiver.getNextDelayedArchiveJob(&job));
        CArchiveJob* second = nullptr;
        QVERIFY(archiver.getNextDelayedArchiveJob(&second));
        if (job->getSpaceID() != 1)
            std::swap(job, second);
        QVERIFY(job->getForce());
        QCOMPARE(job->getDueTime(), kNow.addSecs(1));
        QCOMPARE(job->getDelayCount(), 0u);
        QVERIFY(!second->getForce());
        QCOMPARE(second->getDueTime(), kNow.addSecs(2));
        IGuardedEmit::releaseConnection(job);
        IGuardedEmit::releaseConnection(second);
    }

    // A dropped job of a deactivated space lets the pass go on with the
    // other spaces, and the views learn that the file waits no longer.
    void deactivatedSpaceDoesNotStallTheDelayedQueue()
    {
        CQueuesOnly archiver;
        QSignalSpy undelayed(&archiver, &CArchiver::fileUnDelayed);
        archiver.delayArchiveJob(fileJob(1, QStringLiteral("a")));
        archiver.delayArchiveJob(fileJob(2, QStringLiteral("b")));
        archiver.deactivateSpace(1);
        archiver.deactivateSpace(2);
        archiver.activateSpace(2);
        // Whichever space comes first in the hash, one take reaches space 2.
        QCOMPARE(takeName(archiver, true), QStringLiteral("2:b"));
        QCOMPARE(takeName(archiver, true), QStringLiteral("-"));
        QCOMPARE(undelayed.count(), 1);
        QCOMPARE(undelayed.at(0).at(2).toString(), QStringLiteral("a"));
        QVERIFY(!archiver.hasDelayedArchiveJobs());
    }

    void removedDelayedJobsAreNoLongerShownWaiting()
    {
        CQueuesOnly archiver;
        QSignalSpy delayed(&archiver, &CArchiver::fileDelayed);
        QSignalSpy undelayed(&archiver, &CArchiver::fileUnDelayed);
        archiver.delayArchiveJob(fileJob(1, QStringLiteral("a")));
        archiver.delayArchiveJob(fileJob(1, QStringLiteral("b")));
        archiver.onNewArchiveJob(fileJob(1, QStringLiteral("c")));
        archiver.removeAllJobs(1);
        QCOMPARE(delayed.count(), 2);
        QCOMPARE(undelayed.count(), 2);
        QVERIFY(!archiver.hasArchiveJobs());
        QVERIFY(!archiver.hasDelayedArchiveJobs());
    }

    void jobsOfADeactivatedSpaceAreDroppedOnArrival()
    {
        CQueuesOnly archiver;
        archiver.deactivateSpace(3);
        archiver.onNewArchiveJob(fileJob(3, QStringLiteral("a")));
        QCOMPARE(archiver.getJobCount(), 0);
        QCOMPARE(archiver.m_FSStarts, 0);
    }

    void archiveSizeInKiB_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("kib");
        QTest::newRow("empty") << qint64(0) << qint64(0);
        QTest::newRow("one byte") << qint64(1) << qint64(1);
        QTest::newRow("1023") << qint64(1023) << qint64(1);
        QTest::newRow("1024") << qint64(1024) << qint64(1);
        QTest::newRow("2047") << qint64(2047) << qint64(1);
        QTest::newRow("2048") << qint64(2048) << qint64(2);
    }

    void archiveSizeInKiB()
    {
        QFETCH(qint64, bytes);
        QFETCH(qint64, kib);
        QCOMPARE(CFSJobArchiver::archiveSizeInKiB(bytes), kib);
    }

    void namesClash_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<bool>("clash");
        QTest::newRow("other case") << "Report.TXT" << "report.txt" << false << true;
        QTest::newRow("wildcard is a letter") << "ab" << "a*" << false << false;
        QTest::newRow("bracket is a letter") << "a1" << "a[0-9]" << false << false;
        QTest::newRow("placeholder of a file, directory job") << "Docs.korvalune" << "docs" << true << true;
        QTest::newRow("placeholder of a file, file job") << "docs.korvalune" << "docs" << false << false;
    }

    // Names are compared as text: a name holding pattern characters clashes
    // only with itself.
    void namesClash()
    {
        QFETCH(QString, entry);
        QFETCH(QString, target);
        QFETCH(bool, directory);
        QFETCH(bool, clash);
        QCOMPARE(CFSJobArchiver::namesClash(entry, target, directory), clash);
    }

    void safePlaces_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("root") << "/" << "a.txt" << true;
        QTest::newRow("folder") << "/docs/sub/" << ".hidden" << true;
        QTest::newRow("no place yet") << "" << "" << true;
        QTest::newRow("name with a slash") << "/" << "../x" << false;
        QTest::newRow("parent in the path") << "/docs/../../" << "a.txt" << false;
        QTest::newRow("dot name") << "/" << ".." << false;
    }

    // Nothing outside the space is touched, whatever a job names.
    void safePlaces()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(CFSJobArchiver::isSafePlace(path, name), safe);
    }
};

QTEST_GUILESS_MAIN(tst_CArchiver)
#include "tst_CArchiver.moc"
