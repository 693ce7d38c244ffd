// Many small blobs through the whole upload path (queue rows, job manager,
// transfer manager, operations), in files per second: to the stand-in host
// server, and to a real WebDAV server beside curl putting the same files to
// the same server over one kept-alive connection.
// KL_BENCH_BLOBS sets the number of blobs (1000 for the full run).
#include <QtTest>

#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <QTemporaryDir>

#include "CBenchSize.h"
#include "CApacheDavServer.h"
#include "CDBTestHelpers.h"
#include "CHostServerTestEnvironment.h"
#include "CStandInHostServer.h"
#include "CTestDatabase.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/HostServerCom/CSlotManager.h"
#include "ReaderWriter/ReaderWriter/CJobContainer.h"
#include "ReaderWriter/ReaderWriter/CJobManager.h"
#include "ReaderWriter/ReaderWriter/CTransferManager.h"
#include "archiveManager/CArchiveManager.h"
#include "dbapi/CDBSpaceModelAPI.h"

namespace {
// The figures go to the console: the program's log handler keeps qInfo in the log file.
template <class... TArgs>
void report(const char* format, TArgs... args)
{
    std::printf(format, args...);
    std::printf("\n");
    std::fflush(stdout);
}

constexpr quint32 kSpace = 5;
constexpr quint32 kDavSpace = 6;
const QString kDavSpaceGlobalID = QStringLiteral("S6GLOBAL");
const QString kPassword = QStringLiteral("99887766554433221100FFEEDDCCBBAA");
const QString kSpaceGlobalID = QStringLiteral("S5GLOBAL");
const QString kRoot = QStringLiteral("/kl2/S5/");
constexpr int kBlobSize = 10 * 1024;
}

class bench_CReaderWriter : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QTemporaryDir m_Home;
    CStandInHostServer m_Server;
    CApacheDavServer m_Dav;
    bool m_DavUp = false;
    int m_Blobs = int(CBenchSize::get("KL_BENCH_BLOBS", 50, 5));

    QString blobPath(int i) const
    {
        const QString name = QStringLiteral("bench%1_1").arg(i);
        return CArchiveManager::getBlobPath(kSpaceGlobalID, name, true, true) + name;
    }

    // Characters 16 to 18 name the blob's folder on a WebDAV depot.
    static QString davName(int i) { return QStringLiteral("%1dav_1").arg(i, 16, 10, QLatin1Char('0')); }
    QString davBlobPath(int i) const
    {
        return CArchiveManager::getBlobPath(kDavSpaceGlobalID, davName(i), true, true) + davName(i);
    }

    // Queues the space's blobs and runs them through the job and transfer
    // managers; the seconds it took.
    double uploadThroughTheTransferSide(quint32 spaceID, const std::function<QString(int)>& name)
    {
        CDBSpaceModelAPI db(QStringLiteral("bench"), m_Database.settings());
        for (int i = 0; i < m_Blobs; ++i) {
            quint32 id = 0;
            if (!db.insertTransferOut(QStringLiteral("P"), spaceID, 42, 42, name(i), 0, false, 0, id))
                return -1;
        }
        // The job manager loads the queue in a thread of its own, as in the
        // program, so that the transfers run while it loads.
        QThread jobThread;
        jobThread.start();
        auto* jobs = new CJobManager;
        jobs->setConnectionSettings(m_Database.settings());
        jobs->moveToThread(&jobThread);
        CTransferManager manager;
        manager.setConnectionSettings(m_Database.settings());
        connect(jobs, &CJobManager::doNewJobs, &manager, &CTransferManager::onNewJobs);
        connect(&manager, &CTransferManager::doNewTransferCount, jobs, &CJobManager::onNewTransferCount);
        CSlotManager::instance()->setMaxSlots(3);
        QElapsedTimer clock;
        clock.start();
        QMetaObject::invokeMethod(jobs, &CJobManager::onJobManagerStarted);
        // A real event loop, as the program's thread runs: QTest::qWaitFor
        // sleeps 10 ms between its looks at the queue, which every queued
        // hop of a transfer would pay.
        QEventLoop loop;
        bool done = false;
        // An empty job list alone also holds before the job manager's first
        // load: the queue in the database tells the end.
        const auto check = [&] {
            if (CJobContainer::instance()->getJobCount() == 0
                && single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_transferout")) == QLatin1String("0")) {
                done = true;
                loop.quit();
            }
        };
        connect(jobs, &CJobManager::doTransferCounts, &loop, check, Qt::QueuedConnection);
        QTimer poll;
        connect(&poll, &QTimer::timeout, &loop, check);
        poll.start(50);
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        loop.exec();
        const double seconds = qMax<qint64>(1, clock.elapsed()) / 1000.0;
        manager.onTermination();
        // Its database connection belongs to its thread.
        QMetaObject::invokeMethod(jobs, [jobs] { delete jobs; }, Qt::BlockingQueuedConnection);
        jobThread.quit();
        jobThread.wait();
        return done ? seconds : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 5000));
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        QVERIFY(m_Server.start());
        m_Server.addAccount(kRoot, QStringLiteral("u5"), kPassword, true);
        m_Server.setRecordedBodyLimit(0);
        CExternalSpaceController::TSpaceData data;
        data.globalID = kSpaceGlobalID;
        data.spaceURL = QStringLiteral("kl2://u5:%1@127.0.0.1:%2%3").arg(kPassword).arg(m_Server.port()).arg(kRoot);
        data.restoreID = 3;
        CExternalSpaceController::instance()->setSpace(kSpace, data);
        CNetworkState::instance()->setSyncState(CNetworkState::eSyncOn);
        for (int i = 0; i < m_Blobs; ++i) {
            QFile file(blobPath(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(kBlobSize, char('a' + i % 26)));
            QFile davFile(davBlobPath(i));
            QVERIFY(davFile.open(QIODevice::WriteOnly));
            davFile.write(QByteArray(kBlobSize, char('a' + i % 26)));
        }
        m_DavUp = CApacheDavServer::available() && m_Dav.start() && m_Dav.makeFolder(QStringLiteral("bench"))
                  && m_Dav.makeFolder(QStringLiteral("curl"));
        if (m_DavUp) {
            data.globalID = kDavSpaceGlobalID;
            data.depotType = 3;
            data.spaceURL = m_Dav.depotUrl(QStringLiteral("bench/"));
            data.restoreID = 0;
            CExternalSpaceController::instance()->setSpace(kDavSpace, data);
        }
    }

    void cleanupTestCase() { m_Database.stop(); }

    void uploadsThroughTheTransferSide()
    {
        const double seconds =
            uploadThroughTheTransferSide(kSpace, [](int i) { return QStringLiteral("bench%1_1").arg(i); });
        QVERIFY(seconds > 0);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_transferout")), QStringLiteral("0"));
        report("transfer side, host server: %d blobs of %d bytes in %.2f s: %.1f files/s", m_Blobs, kBlobSize, seconds,
              m_Blobs / seconds);
    }

    void uploadsToWebDAVBesideCurl()
    {
        if (!m_DavUp)
            QSKIP("no WebDAV server on this machine");
        if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty())
            QSKIP("curl is not installed");
        const double seconds = uploadThroughTheTransferSide(kDavSpace, &davName);
        QVERIFY(seconds > 0);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_transferout")), QStringLiteral("0"));
        for (int i = 0; i < m_Blobs; ++i)
            QCOMPARE(m_Dav.readFile(QStringLiteral("bench/data/dav/") + davName(i)).size(), kBlobSize);
        report("transfer side, WebDAV: %d blobs of %d bytes in %.2f s: %.1f files/s", m_Blobs, kBlobSize, seconds,
              m_Blobs / seconds);

        // The same files, one PUT each, all over one connection.
        QStringList arguments {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"),
                               QStringLiteral("/dev/null"), QStringLiteral("-H"), QStringLiteral("Expect:"),
                               QStringLiteral("-u"),
                               QStringLiteral("%1:%2").arg(CApacheDavServer::kUser, CApacheDavServer::kPassword)};
        for (int i = 0; i < m_Blobs; ++i)
            arguments << QStringLiteral("-T") << davBlobPath(i)
                      << m_Dav.httpUrl(QStringLiteral("curl/") + davName(i), false, false).toString();
        QElapsedTimer clock;
        clock.start();
        QProcess curl;
        curl.start(QStringLiteral("curl"), arguments);
        QVERIFY(curl.waitForFinished(600000));
        const double curlSeconds = qMax<qint64>(1, clock.elapsed()) / 1000.0;
        QCOMPARE(curl.exitCode(), 0);
        for (int i = 0; i < m_Blobs; ++i)
            QCOMPARE(m_Dav.readFile(QStringLiteral("curl/") + davName(i)).size(), kBlobSize);
        report("curl, WebDAV: %d PUTs of %d bytes in %.2f s: %.1f files/s over one connection", m_Blobs, kBlobSize,
              curlSeconds, m_Blobs / curlSeconds);
    }
};

QTEST_GUILESS_MAIN(bench_CReaderWriter)
#include "bench_CReaderWriter.moc"
