// Many small blobs through the whole upload path (queue rows, job manager,
// transfer manager, operations) to the stand-in host server, in files per
// second, beside curl putting the same files over one kept-alive connection.
// KL_BENCH_BLOBS sets the number of blobs (1000 for the full run).
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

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
constexpr quint32 kSpace = 5;
const QString kPassword = QStringLiteral("99887766554433221100FFEEDDCCBBAA");
const QString kSpaceGlobalID = QStringLiteral("S5GLOBAL");
const QString kRoot = QStringLiteral("/kl2/S5/");
constexpr int kBlobSize = 10 * 1024;

QByteArray header(const QByteArray& headers, const QByteArray& name)
{
    for (const QByteArray& line : headers.split('\n'))
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.mid(name.size() + 1).trimmed();
    return QByteArray();
}
}

class bench_CReaderWriter : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QTemporaryDir m_Home;
    CStandInHostServer m_Server;
    int m_Blobs = qEnvironmentVariableIntValue("KL_BENCH_BLOBS") > 0 ? qEnvironmentVariableIntValue("KL_BENCH_BLOBS")
                                                                      : 50;

    QString blobPath(int i) const
    {
        const QString name = QStringLiteral("bench%1_1").arg(i);
        return CArchiveManager::getBlobPath(kSpaceGlobalID, name, true, true) + name;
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
        }
    }

    void cleanupTestCase() { m_Database.stop(); }

    void uploadsThroughTheTransferSide()
    {
        CDBSpaceModelAPI db(QStringLiteral("bench"), m_Database.settings());
        for (int i = 0; i < m_Blobs; ++i) {
            quint32 id = 0;
            QVERIFY(db.insertTransferOut(QStringLiteral("P"), kSpace, 42, 42, QStringLiteral("bench%1_1").arg(i), 0,
                                         false, 0, id));
        }
        CJobManager jobs;
        jobs.setConnectionSettings(m_Database.settings());
        CTransferManager manager;
        manager.setConnectionSettings(m_Database.settings());
        connect(&jobs, &CJobManager::doNewJobs, &manager, &CTransferManager::onNewJobs);
        connect(&manager, &CTransferManager::doNewTransferCount, &jobs, &CJobManager::onNewTransferCount);
        CSlotManager::instance()->setMaxSlots(3);
        QElapsedTimer clock;
        clock.start();
        jobs.onJobManagerStarted();
        QTRY_VERIFY_WITH_TIMEOUT(CJobContainer::instance()->getJobCount() == 0, 600000);
        const double seconds = qMax<qint64>(1, clock.elapsed()) / 1000.0;
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_transferout")), QStringLiteral("0"));
        qInfo("transfer side: %d blobs of %d bytes in %.2f s: %.1f files/s (2 connections)", m_Blobs, kBlobSize,
              seconds, m_Blobs / seconds);
        manager.onTermination();
    }

    void curlPutsOverOneConnection()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty())
            QSKIP("curl is not installed");
        const QString base = QStringLiteral("http://127.0.0.1:%1%2").arg(m_Server.port()).arg(kRoot);
        QProcess login;
        login.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-D"), QStringLiteral("-"),
                                              QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                              QStringLiteral("--data-binary"), QStringLiteral("LOGIN"),
                                              base + QStringLiteral("?vx-id=b1")});
        QVERIFY(login.waitForFinished(60000));
        const QByteArray headers = login.readAllStandardOutput();
        const QByteArray session = header(headers, "Y3Session");
        const QByteArray keyCode =
            CStandInHostServer::expectedKeyCode(QByteArray::fromHex(header(headers, "Y3NextCode")), kPassword);
        QStringList arguments {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                               QStringLiteral("-H"), QStringLiteral("Expect:"), QStringLiteral("-H"),
                               QStringLiteral("Y3Session: ") + QString::fromLatin1(session), QStringLiteral("-H"),
                               QStringLiteral("Y3KeyCode: ") + QString::fromLatin1(keyCode)};
        for (int i = 0; i < m_Blobs; ++i)
            arguments << QStringLiteral("-T") << blobPath(i)
                      << base + QStringLiteral("data/curl%1D?vx-id=c%1").arg(i);
        const int connectionsBefore = m_Server.connectionCount();
        QElapsedTimer clock;
        clock.start();
        QProcess curl;
        curl.start(QStringLiteral("curl"), arguments);
        QVERIFY(curl.waitForFinished(600000));
        const double seconds = qMax<qint64>(1, clock.elapsed()) / 1000.0;
        int stored = 0;
        for (int i = 0; i < m_Blobs; ++i)
            stored += m_Server.hasFile(kRoot + QStringLiteral("data/curl%1D").arg(i)) ? 1 : 0;
        // The key code rolls with each answer, so the server may refuse the
        // later requests of one curl run: the figure is the wire's cost.
        qInfo("curl: %d PUTs of %d bytes in %.2f s: %.1f requests/s over %d connection(s), %d stored", m_Blobs,
              kBlobSize, seconds, m_Blobs / seconds, m_Server.connectionCount() - connectionsBefore, stored);
    }
};

QTEST_GUILESS_MAIN(bench_CReaderWriter)
#include "bench_CReaderWriter.moc"
