#include <QtTest>

#include <QTemporaryDir>

#include "CDBTestHelpers.h"
#include "CHostServerTestEnvironment.h"
#include "CStandInHostServer.h"
#include "CTestDatabase.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/HostServerCom/CNetworkSettings.h"
#include "ReaderWriter/HostServerCom/CSlotManager.h"
#include "ReaderWriter/ReaderWriter/CJobContainer.h"
#include "ReaderWriter/ReaderWriter/CJobManager.h"
#include "ReaderWriter/ReaderWriter/CTransferManager.h"
#include "ReaderWriter/TransferCommands/CTransferCommandUploadBlob.h"
#include "archiveManager/CArchiveManager.h"
#include "dbapi/CDBSpaceModelAPI.h"

namespace {
constexpr quint32 kSpace = 5;
const QString kPassword = QStringLiteral("99887766554433221100FFEEDDCCBBAA");
const QString kSpaceGlobalID = QStringLiteral("S5GLOBAL");
const QString kRoot = QStringLiteral("/kl2/S5/");
constexpr int kWait = 20000;

bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}
}

// The transfer manager with the job manager, a real database and the
// stand-in host server: queue rows become transfers within the slot limit
// and end with their rows, files and events; failures are retried and
// reported, never recorded as done.
class tst_CTransferManager : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QTemporaryDir m_Home;
    CStandInHostServer* m_Server = nullptr;
    CDBSpaceModelAPI* m_DB = nullptr;
    CJobManager* m_JobManager = nullptr;
    CTransferManager* m_Manager = nullptr;
    int m_MostSlots = 0;

    QString count(const QString& table, const QString& where = QStringLiteral("1"))
    {
        return single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.%1 WHERE %2").arg(table, where));
    }

    QString blobPath(const QString& name) { return CArchiveManager::getBlobPath(kSpaceGlobalID, name, true, true) + name; }

    void queueUpload(const QString& name, const QByteArray& content)
    {
        QVERIFY(writeFile(blobPath(name), content));
        quint32 id = 0;
        QVERIFY(m_DB->insertTransferOut(QStringLiteral("PARENT"), kSpace, 42, 42, name, 0, false, 0, id));
    }

    bool idle() const { return CJobContainer::instance()->getJobCount() == 0; }

private slots:
    void initTestCase()
    {
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 3000));
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        m_DB = new CDBSpaceModelAPI(QStringLiteral("tst_CTransferManager"), m_Database.settings());
        CNetworkState::instance()->setSyncState(CNetworkState::eSyncOn);
        // Announced as a slot goes back: one more was held just before.
        connect(CSlotManager::instance(), &CSlotManager::activeSlotCountChanged, this,
                [this] { m_MostSlots = qMax(m_MostSlots, CSlotManager::instance()->getActiveSlotCount() + 1); },
                Qt::DirectConnection);
    }

    void cleanupTestCase()
    {
        delete m_DB;
        m_Database.stop();
    }

    void init()
    {
        QVERIFY(m_Database.clearTables());
        m_Server = new CStandInHostServer();
        QVERIFY(m_Server->start());
        m_Server->addAccount(kRoot, QStringLiteral("u5"), kPassword, true);
        CExternalSpaceController::TSpaceData data;
        data.globalID = kSpaceGlobalID;
        data.spaceURL = QStringLiteral("kl2://u5:%1@127.0.0.1:%2%3").arg(kPassword).arg(m_Server->port()).arg(kRoot);
        data.restoreID = 3;
        CExternalSpaceController::instance()->setSpace(kSpace, data);
        CJobContainer::instance()->clearAll();
        CSlotManager::instance()->clear();
        m_JobManager = new CJobManager;
        m_JobManager->setConnectionSettings(m_Database.settings());
        m_Manager = new CTransferManager;
        m_Manager->setConnectionSettings(m_Database.settings());
        m_Manager->setTimerIntervals(60000, 50, 50);
        connect(m_JobManager, &CJobManager::doNewJobs, m_Manager, &CTransferManager::onNewJobs);
        connect(m_Manager, &CTransferManager::doNewTransferCount, m_JobManager, &CJobManager::onNewTransferCount);
        CSlotManager::instance()->setMaxSlots(3);
        m_MostSlots = 0;
    }

    void cleanup()
    {
        m_Manager->onTermination();
        delete m_Manager;
        delete m_JobManager;
        delete m_Server;
    }

    void queuesRunWithinTheSlotLimitAndEndWithTheirRows()
    {
        for (int i = 0; i < 6; ++i)
            queueUpload(QStringLiteral("up%1_1").arg(i), QByteArray(3000 + i, char('a' + i)));
        m_Server->setFile(kRoot + QStringLiteral("data/dl_1D"), "downloaded blob");
        m_DB->insertTransferLoad(kSpace, QStringLiteral("dl_1"), 0, QStringLiteral("dl_1"), 15, false);
        m_Server->setFile(kRoot + QStringLiteral("data/gone_1D"), "old");
        m_DB->addTransferDelete(kSpace, "gone_1", false);

        QSignalSpy events(m_Manager, &CTransferManager::doNewEvent);
        connect(m_Manager, &CTransferManager::doNewEvent, this, [](AEvent* e) { IGuardedEmit::releaseConnection(e); });
        m_JobManager->onJobManagerStarted();
        QTRY_VERIFY_WITH_TIMEOUT(idle(), kWait);

        QCOMPARE(m_MostSlots, 2);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(m_Server->file(kRoot + QStringLiteral("data/up%1_1D").arg(i)), QByteArray(3000 + i, char('a' + i)));
        QCOMPARE(count("tbl_transferout"), QStringLiteral("0"));
        QFile archived(CArchiveManager::getBlobPath(kSpaceGlobalID, "dl", true, false) + "dl_1");
        QVERIFY(archived.open(QIODevice::ReadOnly));
        QCOMPARE(archived.readAll(), QByteArray("downloaded blob"));
        QCOMPARE(count("tbl_transferload"), QStringLiteral("0"));
        QCOMPARE(count("tbl_eventin", "EventStatus = 1"), QStringLiteral("1"));
        QCOMPARE(events.count(), 1);
        QVERIFY(!m_Server->hasFile(kRoot + QStringLiteral("data/gone_1D")));
        QCOMPARE(count("tbl_transferdelete"), QStringLiteral("0"));
        QCOMPARE(int(CNetworkState::instance()->getTransferFlags()), 0);
    }

    void finishedUploadIsNotStartedAgainBeforeTheJobManagerTakesItOut()
    {
        // In the program the job manager runs in a thread of its own: the
        // finished command leaves the container only after the manager's
        // next pass has run.
        disconnect(m_Manager, &CTransferManager::doNewTransferCount, m_JobManager, &CJobManager::onNewTransferCount);
        connect(m_Manager, &CTransferManager::doNewTransferCount, m_JobManager, &CJobManager::onNewTransferCount,
                Qt::QueuedConnection);
        for (int i = 0; i < 4; ++i)
            queueUpload(QStringLiteral("once%1_1").arg(i), QByteArray(2000, char('k' + i)));
        m_JobManager->onJobManagerStarted();
        QTRY_VERIFY_WITH_TIMEOUT(idle(), kWait);

        for (int i = 0; i < 4; ++i)
            QCOMPARE(m_Server->requests("PUT", QStringLiteral("/once%1_1D").arg(i)).size(), 1);
        QCOMPARE(count("tbl_transferout"), QStringLiteral("0"));
    }

    void failedTransferIsRetriedAndReported()
    {
        queueUpload("retry_1", QByteArray(2000, 'r'));
        CStandInHostServer::TRule refuse;
        refuse.method = "PUT";
        refuse.action = CStandInHostServer::TRule::eClose;
        refuse.times = 2;
        m_Server->addRule(refuse);
        QSignalSpy messages(m_Manager, &CTransferManager::doTransferMessage);
        m_JobManager->onJobManagerStarted();
        QTRY_VERIFY_WITH_TIMEOUT(idle(), kWait);
        QCOMPARE(m_Server->file(kRoot + QStringLiteral("data/retry_1D")), QByteArray(2000, 'r'));
        QVERIFY(messages.count() >= 1);
        QCOMPARE(messages.at(0).at(1).toString(), QStringLiteral("retry_1"));
        QCOMPARE(count("tbl_transferout"), QStringLiteral("0"));
    }

    // A depot that never confirms what it holds: every attempt sends the
    // whole blob again and reports progress on bytes sent before, which
    // renews nothing. The upload ends after its attempts, each after a rest
    // longer than the one before, and the last message says it gave up.
    void anUploadWhoseCheckNeverAgreesEndsAfterItsAttempts()
    {
        m_Manager->setTimerIntervals(60000, 600000, 600000);
        const qint64 pauses[] = {40, 80, 160};
        m_Manager->setRetryPauses(int(pauses[0]), int(pauses[2]));
        const qint64 block = qint64(CNetworkSettings::instance()->getBlocksize());
        queueUpload("never_1", QByteArray(int(3 * block + 10), 'n'));
        CStandInHostServer::TRule disagree;
        disagree.method = "GET";
        disagree.pathContains = QStringLiteral("never_1D");
        disagree.headers = {{"Y3Length", "1"}};
        disagree.body = "n";
        disagree.times = -1;
        m_Server->addRule(disagree);
        QList<quint32> attempts;
        QList<qint64> at;
        QElapsedTimer clock;
        clock.start();
        connect(m_Manager, &CTransferManager::doTransferMessage, this,
                [&](CTransferManager::TTransferMessage message, const QString& text, quint32, quint32 retry, quint32) {
                    if (message == CTransferManager::eUploadError && text == QLatin1String("never_1")) {
                        attempts << retry;
                        at << clock.elapsed();
                    }
                });
        m_JobManager->onJobManagerStarted();
        QTRY_VERIFY_WITH_TIMEOUT(attempts.contains(quint32(CTransferManager::kMaxRetries)), kWait);
        const int checks = m_Server->requests("GET", QStringLiteral("never_1D")).size();
        QTest::qWait(600);
        QCOMPARE(m_Server->requests("GET", QStringLiteral("never_1D")).size(), checks);
        QCOMPARE(checks, CTransferManager::kMaxRetries + 1);
        QList<quint32> expected;
        for (quint32 i = 0; i <= quint32(CTransferManager::kMaxRetries); ++i)
            expected << i;
        QCOMPARE(attempts, expected);
        for (int i = 1; i < at.size(); ++i)
            QVERIFY2(at.at(i) - at.at(i - 1) >= pauses[qMin(i - 1, 2)] - 5,
                     qPrintable(QStringLiteral("attempt %1 after %2 ms").arg(i).arg(at.at(i) - at.at(i - 1))));
        QCOMPARE(m_Server->requests("PUT", QStringLiteral("never_1D")).size(), 4 * checks);
        QCOMPARE(count("tbl_transferout"), QStringLiteral("1"));
    }

    // A blob is asked of its host server by position and length, resumed
    // where the local copy ends, with the space's restore ID; never by an
    // HTTP range, which a host server does not answer.
    void aBlobDownloadAsksByPositionWithTheRestoreID_data()
    {
        QTest::addColumn<int>("present");
        QTest::newRow("fresh") << 0;
        QTest::newRow("resumed") << 6;
    }

    void aBlobDownloadAsksByPositionWithTheRestoreID()
    {
        QFETCH(int, present);
        const QByteArray content("the blob the host server keeps");
        m_Server->setFile(kRoot + QStringLiteral("data/pos_1D"), content);
        if (present > 0)
            QVERIFY(writeFile(CArchiveManager::getTempPath(true, true) + QStringLiteral("pos_1"), content.left(present)));
        m_DB->insertTransferLoad(kSpace, QStringLiteral("pos_1"), 0, QStringLiteral("pos_1"), content.size(), false);
        connect(m_Manager, &CTransferManager::doNewEvent, this, [](AEvent* e) { IGuardedEmit::releaseConnection(e); });
        m_JobManager->onJobManagerStarted();
        QTRY_VERIFY_WITH_TIMEOUT(idle(), kWait);
        QFile archived(CArchiveManager::getBlobPath(kSpaceGlobalID, "pos", true, false) + "pos_1");
        QVERIFY(archived.open(QIODevice::ReadOnly));
        QCOMPARE(archived.readAll(), content);
        const QList<CStandInHostServer::TRequest> gets = m_Server->requests("GET", QStringLiteral("pos_1D"));
        QCOMPARE(gets.size(), 1);
        const CStandInHostServer::TRequest& get = gets.first();
        QVERIFY(!get.hasHeader("Range"));
        QCOMPARE(get.header("Seek-Pos"), QByteArray::number(present));
        QCOMPARE(get.queryItem(QStringLiteral("SeekPos")), QString::number(present));
        QCOMPARE(get.header("Maximum-Length"), QByteArray::number(CNetworkSettings::instance()->getBlocksize()));
        QCOMPARE(get.queryItem(QStringLiteral("Y3RID")), QStringLiteral("3"));
    }

    void downloadCutShortIsNeverRecordedDone()
    {
        m_Server->setFile(kRoot + QStringLiteral("data/short_1D"), "12345");
        // The row announces more than the depot holds.
        m_DB->insertTransferLoad(kSpace, QStringLiteral("short_1"), 0, QStringLiteral("short_1"), 50, false);
        QSignalSpy messages(m_Manager, &CTransferManager::doTransferMessage);
        m_JobManager->onJobManagerStarted();
        QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), kWait);
        QCOMPARE(messages.at(0).at(0).value<CTransferManager::TTransferMessage>(), CTransferManager::eBlobTooSmall);
        QCOMPARE(count("tbl_transferload"), QStringLiteral("1"));
        QCOMPARE(count("tbl_eventin"), QStringLiteral("0"));
        QVERIFY(!QFileInfo::exists(CArchiveManager::getBlobPath(kSpaceGlobalID, "short", true, false) + "short_1"));
    }

    void downloadWhoseEventIsNotStoredKeepsItsRow()
    {
        m_Server->setFile(kRoot + QStringLiteral("data/ev_1D"), "event blob");
        m_DB->insertTransferLoad(kSpace, QStringLiteral("ev_1"), 0, QStringLiteral("ev_1"), 10, false);
        // The first statement of the completion is the event's insert.
        m_Manager->getDBAPI()->getConnection().failStatement(1);
        int events = 0;
        connect(m_Manager, &CTransferManager::doNewEvent, this, [&events](AEvent* e) {
            ++events;
            IGuardedEmit::releaseConnection(e);
        });
        m_JobManager->onJobManagerStarted();
        // The attempt whose event was refused announced nothing and kept its
        // row; the next one finds the blob in place and completes.
        QTRY_VERIFY_WITH_TIMEOUT(idle(), kWait);
        QVERIFY(m_Manager->getDBAPI()->getConnection().failedByInjection());
        QCOMPARE(count("tbl_transferload"), QStringLiteral("0"));
        QCOMPARE(count("tbl_eventin"), QStringLiteral("1"));
        QCOMPARE(events, 1);
    }

    void shutDownKeepsUnfinishedRows()
    {
        queueUpload("slow_1", QByteArray(4000, 's'));
        CStandInHostServer::TRule hang;
        hang.method = "PUT";
        hang.action = CStandInHostServer::TRule::eHang;
        hang.times = -1;
        m_Server->addRule(hang);
        m_JobManager->onJobManagerStarted();
        QTRY_VERIFY_WITH_TIMEOUT(CSlotManager::instance()->getActiveSlotCount() == 1, kWait);
        QElapsedTimer timer;
        timer.start();
        m_Manager->onTermination();
        QVERIFY(timer.elapsed() < 1000);
        QCOMPARE(m_Manager->getRunState(), 2);
        QCOMPARE(count("tbl_transferout", "File = 'slow_1'"), QStringLiteral("1"));
        m_Server->releaseHeld();
    }

    // The stored position and the server's are one (page, offset) pair.
    void restoreIsNecessaryOnlyWhenTheStoredPositionIsAhead_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<quint64>("page");
        QTest::addColumn<quint64>("offset");
        QTest::addColumn<bool>("necessary");
        QTest::newRow("same") << "3:10" << quint64(3) << quint64(10) << false;
        QTest::newRow("offset ahead") << "3:10" << quint64(3) << quint64(9) << true;
        QTest::newRow("page ahead") << "4:0" << quint64(3) << quint64(900) << true;
        QTest::newRow("later page, smaller offset") << "3:900" << quint64(4) << quint64(5) << false;
        QTest::newRow("empty is start") << "" << quint64(0) << quint64(0) << false;
        QTest::newRow("unsplittable") << "3" << quint64(9) << quint64(9) << true;
    }
    void restoreIsNecessaryOnlyWhenTheStoredPositionIsAhead()
    {
        QFETCH(QString, stored);
        QFETCH(quint64, page);
        QFETCH(quint64, offset);
        QFETCH(bool, necessary);
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_space (ID, LogPosition) VALUES (%1, '%2') "
                                                 "ON DUPLICATE KEY UPDATE LogPosition = '%2'")
                                      .arg(kSpace)
                                      .arg(stored)));
        QSignalSpy corrected(m_Manager, &CTransferManager::doCorrectRestoreID);
        QCOMPARE(m_Manager->isRestoreNecessary(kSpace, 7, page, offset), necessary);
        QCOMPARE(corrected.count(), necessary ? 0 : 1);
    }

    void aFailedPreparationEndsThePassAndTheTimerBringsItBack()
    {
        // Its file is gone: every preparation fails, and nothing else runs.
        auto command = QSharedPointer<CTransferCommandUploadBlob>::create();
        command->setSpaceID(kSpace);
        command->setGlobalID(QStringLiteral("gone_1"));
        command->setJobID(900);
        command->setLocalPath(m_Home.filePath(QStringLiteral("missing")));
        CTransferUrl2 url;
        url.setUrl(QStringLiteral("kl2://u5:%1@127.0.0.1:%2%3").arg(kPassword).arg(m_Server->port()).arg(kRoot));
        command->setTransferURL(url);
        CJobContainer::instance()->addJob(command);
        QSignalSpy messages(m_Manager, &CTransferManager::doTransferMessage);
        m_Manager->onNewJobs();
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(0).value<CTransferManager::TTransferMessage>(), CTransferManager::eFailedToPrepare);
        QCOMPARE(messages.at(0).at(3).toUInt(), 0u);
        QTRY_VERIFY_WITH_TIMEOUT(messages.count() >= 2, kWait);
        QCOMPARE(messages.at(1).at(0).value<CTransferManager::TTransferMessage>(), CTransferManager::eFailedToPrepare);
    }
};

QTEST_GUILESS_MAIN(tst_CTransferManager)
#include "tst_CTransferManager.moc"
