#include <QtTest>

#include <QTemporaryDir>

#include "CDBTestHelpers.h"
#include "CHostServerTestEnvironment.h"
#include "CTestDatabase.h"
#include "IniFile/CGlobalData.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventDownloadFinished.h"
#include "ReaderWriter/ReaderWriter/CJobContainer.h"
#include "ReaderWriter/ReaderWriter/CJobManager.h"
#include "ReaderWriter/TransferCommands/CTransferCommandDeleteBlob.h"
#include "ReaderWriter/TransferCommands/CTransferCommandDownloadBlob.h"
#include "ReaderWriter/TransferCommands/CTransferCommandSendMessages.h"
#include "ReaderWriter/TransferCommands/CTransferCommandUploadBlob.h"
#include "archiveManager/CArchiveManager.h"
#include "dbapi/CDBSpaceModelAPI.h"

namespace {
constexpr quint32 kSpace = 5;
constexpr quint32 kOffSpace = 6;
const QString kSpaceGlobalID = QStringLiteral("S5GLOBAL");

void setSpace(quint32 id, bool transferEnabled)
{
    CExternalSpaceController::TSpaceData data;
    data.globalID = id == kSpace ? kSpaceGlobalID : QStringLiteral("S%1GLOBAL").arg(id);
    data.spaceURL = QStringLiteral("kl2://u%1:secret@127.0.0.1:8080/space%1/").arg(id);
    data.transferEnabled = transferEnabled;
    data.restoreID = 3;
    data.downloadContent = 0;
    data.versionCount = 1;
    CExternalSpaceController::instance()->setSpace(id, data);
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}
}

// The job manager on a real database: the four queues become commands at
// start, requests are stored before a command exists, counters follow the
// transfers' ends, and names from rows never leave our folders.
class tst_CJobManager : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QTemporaryDir m_Home;
    CDBSpaceModelAPI* m_DB = nullptr;
    CJobContainer* m_Jobs = CJobContainer::instance();

    CJobManager* makeManager()
    {
        auto* manager = new CJobManager;
        manager->setConnectionSettings(m_Database.settings());
        return manager;
    }

    QString count(const QString& table, const QString& where = QStringLiteral("1"))
    {
        return single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.%1 WHERE %2").arg(table, where));
    }

    QString blobPath(const QString& name) { return CArchiveManager::getBlobPath(kSpaceGlobalID, name, true, true) + name; }

    QString packagePath(const QString& name)
    {
        return CGlobalData::instance()->getTransferOutPath(true) + QString::number(kSpace) + QLatin1Char('/') + name;
    }

    quint32 uploadRow(const QString& file, quint32 status, bool published = false, quint32 eventCount = 0)
    {
        quint32 id = 0;
        m_DB->insertTransferOut(QStringLiteral("PARENT"), kSpace, 42, status, file, 0, published, eventCount, id);
        return id;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path()));
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        m_DB = new CDBSpaceModelAPI(QStringLiteral("tst_CJobManager"), m_Database.settings());
        setSpace(kSpace, true);
        setSpace(kOffSpace, false);
        CNetworkState::instance()->setSyncState(CNetworkState::eSyncOn);
    }

    void cleanupTestCase()
    {
        delete m_DB;
        m_Database.stop();
    }

    void init()
    {
        QVERIFY(m_Database.clearTables());
        m_Jobs->clearAll();
        m_Jobs->resumeSpace(kSpace);
        m_Jobs->resumeSpace(kOffSpace);
    }

    void startUpTurnsTheFourQueuesIntoCommands()
    {
        QVERIFY(writeFile(blobPath("ab_1"), "blob"));
        QVERIFY(writeFile(packagePath("PKG1"), "package"));
        const quint32 blobRow = uploadRow("ab_1", 43);
        uploadRow("PKG1", 42, false, 4);
        const quint32 doneRow = uploadRow("PKG2", 777, false, 9);
        uploadRow("cd_2", 42); // its blob is missing: skipped, row kept
        m_DB->insertTransferLoad(kSpace, QStringLiteral("ef_3"), 0, QStringLiteral("ef_3"), 100, false);
        m_DB->addTransferDelete(kSpace, "gh_4", true);
        const quint32 inRow = m_DB->insertTransferIn(kSpace, QStringLiteral("msg.kl2"), 3);

        QScopedPointer<CJobManager> manager(makeManager());
        QSignalSpy messageFiles(manager.data(), &CJobManager::doNewMessageFile);
        QSignalSpy uploaded(manager.data(), &CJobManager::newMessageFileUploaded);
        QSignalSpy outFinished(manager.data(), &CJobManager::doEventOutFinished);
        QSignalSpy counts(manager.data(), &CJobManager::doTransferCounts);
        QSignalSpy newJobs(manager.data(), &CJobManager::doNewJobs);
        manager->onJobManagerStarted();

        QCOMPARE(messageFiles.count(), 1);
        QCOMPARE(messageFiles.at(0).at(0).toUInt(), inRow);
        QCOMPARE(uploaded.count(), 1);
        QCOMPARE(uploaded.at(0).at(0).toUInt(), doneRow);
        QCOMPARE(outFinished.at(0).at(0).toUInt(), 9u);
        QCOMPARE(m_Jobs->getBlobUploadCount(), quint64(1));
        QCOMPARE(m_Jobs->getMessageUploadCount(), quint64(1));
        QCOMPARE(m_Jobs->getDownloadCount(), quint64(1));
        QCOMPARE(m_Jobs->getJobCount(), quint64(4));
        QCOMPARE(count("tbl_transferout", "Status = 43"), QStringLiteral("0"));
        QCOMPARE(count("tbl_transferout"), QStringLiteral("4"));
        QCOMPARE(newJobs.count(), 1);
        QCOMPARE(counts.last().at(0).toUInt(), 2u);
        QCOMPARE(counts.last().at(1).toUInt(), 1u);
        QCOMPARE(int(CNetworkState::instance()->getTransferFlags()), 1 | 2 | 4);

        const TTransferCommandPtr blob = m_Jobs->getUploadByGlobalID("ab_1");
        QVERIFY(blob);
        QCOMPARE(blob->getTransferID(), quint64(blobRow));
        QCOMPARE(blob->getSpaceGlobalID(), kSpaceGlobalID);
        QVERIFY(blob->getTransferURL().isValidSpaceUrl());
        QCOMPARE(blob->getSize(), qint64(4));
        QVERIFY(!m_Jobs->getDeleteByJobID(blob->getJobID()));
        const TTransferCommandPtr next = m_Jobs->getNextDelete();
        QVERIFY(next && next->isPublic());
    }

    void earlyStartAfterTheTenthCommand_data()
    {
        QTest::addColumn<int>("downloads");
        QTest::addColumn<int>("newJobs");
        QTest::newRow("9") << 9 << 1;
        QTest::newRow("10") << 10 << 2;
        QTest::newRow("25") << 25 << 2;
    }
    void earlyStartAfterTheTenthCommand()
    {
        QFETCH(int, downloads);
        QFETCH(int, newJobs);
        for (int i = 0; i < downloads; ++i)
            m_DB->insertTransferLoad(kSpace, QStringLiteral("dl_%1").arg(i), 0, QStringLiteral("dl_%1").arg(i), 1,
                                     false);
        QScopedPointer<CJobManager> manager(makeManager());
        QSignalSpy spy(manager.data(), &CJobManager::doNewJobs);
        manager->onJobManagerStarted();
        QCOMPARE(spy.count(), newJobs);
        QCOMPARE(m_Jobs->getDownloadCount(), quint64(downloads));
    }

    void spaceWithTransfersOffIsQueuedCanceled()
    {
        m_DB->insertTransferLoad(kOffSpace, QStringLiteral("off_1"), 0, QStringLiteral("off_1"), 1, false);
        QScopedPointer<CJobManager> manager(makeManager());
        manager->onJobManagerStarted();
        QCOMPARE(m_Jobs->getDownloadCount(), quint64(1));
        QVERIFY(!m_Jobs->getNextDownload());
    }

    void transferEndsLowerTheCountsAndTakeTheCommandOut_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("takenOut");
        QTest::newRow("blob upload") << 1 << true;
        QTest::newRow("download") << 2 << true;
        QTest::newRow("log read") << 8 << false;
    }
    void transferEndsLowerTheCountsAndTakeTheCommandOut()
    {
        QFETCH(int, kind);
        QFETCH(bool, takenOut);
        QScopedPointer<CJobManager> manager(makeManager());
        TTransferCommandPtr command;
        if (kind == 1)
            command.reset(new CTransferCommandUploadBlob);
        else
            command.reset(new CTransferCommandDownloadBlob);
        command->setSpaceID(kSpace);
        command->setJobID(77);
        m_Jobs->addJob(command);
        QSignalSpy counts(manager.data(), &CJobManager::doTransferCounts);
        manager->onNewTransferCount(qint16(kind), true, 77);
        manager->onNewTransferCount(qint16(kind), false, 77);
        // A second end for a count already at 0 stays at 0.
        manager->onNewTransferCount(qint16(kind), false, 77);
        QCOMPARE(m_Jobs->getJobCount(), quint64(takenOut ? 0 : 1));
        QCOMPARE(counts.first().at(0).toUInt() + counts.first().at(1).toUInt(), 1u);
        QCOMPARE(counts.last().at(0).toUInt() + counts.last().at(1).toUInt(), 0u);
    }

    void preparedUploadIsStoredBeforeItIsQueued()
    {
        QVERIFY(writeFile(blobPath("up_1"), "0123456789"));
        QScopedPointer<CJobManager> manager(makeManager());
        auto prepared = QSharedPointer<CTransferCommandUploadBlob>::create();
        prepared->setSpaceID(kSpace);
        prepared->setFileName("up_1");
        prepared->setParentGlobalID("PARENT");
        prepared->setRealFileName("shown.txt");
        QSignalSpy inProgress(manager.data(), &CJobManager::doNewBlobInProgress);
        manager->onBlobPreparedForUpload(prepared);
        QCOMPARE(count("tbl_transferout", "File = 'up_1' AND Status = 42"), QStringLiteral("1"));
        const TTransferCommandPtr queued = m_Jobs->getUploadByGlobalID("up_1");
        QVERIFY(queued);
        QVERIFY(queued.data() != prepared.data());
        QCOMPARE(inProgress.count(), 1);
        QCOMPARE(inProgress.at(0).at(3).toString(), QStringLiteral("shown.txt"));

        // Missing file: nothing stored.
        prepared->setFileName("missing_1");
        manager->onBlobPreparedForUpload(prepared);
        QCOMPARE(count("tbl_transferout"), QStringLiteral("1"));
    }

    void withSyncOffRequestsOnlyWriteTheirRows()
    {
        QScopedPointer<CJobManager> manager(makeManager());
        manager->onSyncStateChanged(CNetworkState::eSyncOff);
        QSignalSpy newJobs(manager.data(), &CJobManager::doNewJobs);
        manager->onAddBlobForDownload(kSpace, "wait_1", "wait_1", 12);
        QCOMPARE(count("tbl_transferload", "GlobalID = 'wait_1'"), QStringLiteral("1"));
        QCOMPARE(m_Jobs->getJobCount(), quint64(0));
        QCOMPARE(newJobs.count(), 0);
        manager->onDeleteFinally(kSpace, "wait_1");
        QCOMPARE(m_Jobs->getJobCount(), quint64(0));
        // Switching on loads what waited.
        manager->onSyncStateChanged(CNetworkState::eSyncOn);
        QCOMPARE(m_Jobs->getDownloadCount(), quint64(1));
        manager->onSyncStateChanged(CNetworkState::eSyncOn);
        QCOMPARE(m_Jobs->getDownloadCount(), quint64(1));
    }

    void namesThatWouldLeaveTheArchiveAreRefused_data()
    {
        QTest::addColumn<QString>("globalID");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("parent in name") << "ok_1" << "../../x";
        QTest::newRow("slash in id") << "a/b_1" << "ab_1";
        QTest::newRow("empty name") << "ok_1" << "";
    }
    void namesThatWouldLeaveTheArchiveAreRefused()
    {
        QFETCH(QString, globalID);
        QFETCH(QString, fileName);
        QScopedPointer<CJobManager> manager(makeManager());
        manager->onAddBlobForDownload(kSpace, globalID, fileName, 1);
        QCOMPARE(count("tbl_transferload"), QStringLiteral("0"));
        QCOMPARE(m_Jobs->getJobCount(), quint64(0));
    }

    void blobAlreadyArchivedIsReportedDownloaded()
    {
        QVERIFY(writeFile(CArchiveManager::getBlobPath(kSpaceGlobalID, "have", true, true) + "have_1", "x"));
        QScopedPointer<CJobManager> manager(makeManager());
        QList<quint32> order;
        QString versionID;
        connect(manager.data(), &CJobManager::doEventInStarted, this, [&](quint32 code) { order.append(code); });
        connect(manager.data(), &CJobManager::doNewEvent, this, [&](AEvent* event) {
            order.append(0);
            versionID = static_cast<CEventDownloadFinished*>(event)->getVersionId();
            IGuardedEmit::releaseConnection(event);
        });
        manager->onAddBlobForDownload(kSpace, "have_1", "have_1", 1);
        QCOMPARE(order, (QList<quint32> {59, 0}));
        QCOMPARE(versionID, QStringLiteral("have_1"));
        QCOMPARE(count("tbl_eventin", "EventStatus = 1"), QStringLiteral("1"));
        QCOMPARE(count("tbl_transferload"), QStringLiteral("0"));
    }

    void terminationIsReadWhileASlotHoldsTheMutex()
    {
        QScopedPointer<CJobManager> manager(makeManager());
        QThread worker;
        manager->moveToThread(&worker);
        worker.start();
        QAtomicInt seen = -1;
        // The slot waits for this thread while it runs; reading the flag
        // here must not need the job manager's mutex.
        connect(manager.data(), &CJobManager::doProcceedOldEventIns, this,
                [&](quint32) { seen.storeRelease(manager->isTerminated()); }, Qt::BlockingQueuedConnection);
        QMetaObject::invokeMethod(manager.data(), "onSpaceSyncActiv", Qt::QueuedConnection, Q_ARG(bool, true),
                                  Q_ARG(quint32, kSpace));
        QTRY_COMPARE(seen.loadAcquire(), 0);
        QMetaObject::invokeMethod(manager.data(), "onTermination", Qt::BlockingQueuedConnection);
        QCOMPARE(manager->isTerminated(), 1);
        QMetaObject::invokeMethod(manager.data(), [&] { manager->moveToThread(QCoreApplication::instance()->thread()); },
                                  Qt::BlockingQueuedConnection);
        worker.quit();
        worker.wait();
    }
};

QTEST_GUILESS_MAIN(tst_CJobManager)
#include "tst_CJobManager.moc"
