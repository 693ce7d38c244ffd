#include <QtTest>

#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/HostServerCom/CSlotManager.h"
#include "ReaderWriter/ReaderWriter/CJobContainer.h"
#include "ReaderWriter/TransferCommands/CTransferCommandDeleteBlob.h"
#include "ReaderWriter/TransferCommands/CTransferCommandDownloadBlob.h"
#include "ReaderWriter/TransferCommands/CTransferCommandSendMessages.h"
#include "ReaderWriter/TransferCommands/CTransferCommandUploadBlob.h"

namespace {
// A running operation that counts its aborts.
class CCountingTransfer : public ITransfer
{
public:
    int aborts = 0;
    void processObject() override {}
    void abort() override { ++aborts; }
    void reset() override {}
    bool isDAV() const override { return false; }
};

class CRunningUpload : public CTransferCommandUploadBlob
{
public:
    CCountingTransfer* operation = new CCountingTransfer;
    CRunningUpload() { attachOperation(operation); }
};

template <class T>
QSharedPointer<T> command(quint32 space, const QString& globalID, quint64 jobID)
{
    auto made = QSharedPointer<T>::create();
    made->setSpaceID(space);
    made->setGlobalID(globalID);
    made->setJobID(jobID);
    return made;
}
}

// The store that decides which transfer runs next: per-space upload order,
// message packages only at the head, stopped and held spaces, and running
// commands parked until their transfer reports its end.
class tst_CJobContainer : public QObject
{
    Q_OBJECT

private:
    CJobContainer* m_Jobs = CJobContainer::instance();

    static QString jobs(const TTransferCommandPtr& found) { return found ? found->getGlobalID() : QStringLiteral("-"); }

private slots:
    void init()
    {
        m_Jobs->clearAll();
        CSlotManager::instance()->clear();
        CSlotManager::instance()->setMaxSlots(5);
    }

    // Head pass, not-failed pass, any pass, over one space's upload list.
    void uploadSelection_data()
    {
        // Each command: type (b blob, m message) and state (r running, f failed, c canceled, h held, 0 no retries).
        QTest::addColumn<QStringList>("queue");
        QTest::addColumn<QString>("expected");
        QTest::newRow("head blob") << QStringList {"b", "b"} << "u0";
        QTest::newRow("head message") << QStringList {"m", "b"} << "u0";
        QTest::newRow("running head, next blob") << QStringList {"br", "b"} << "u1";
        QTest::newRow("message never by later pass") << QStringList {"br", "m"} << "-";
        QTest::newRow("message behind canceled waits") << QStringList {"bc", "m"} << "-";
        QTest::newRow("not failed before failed") << QStringList {"br", "bf", "b"} << "u2";
        QTest::newRow("failed when nothing else") << QStringList {"br", "bf"} << "u1";
        QTest::newRow("no retries left") << QStringList {"b0"} << "-";
        QTest::newRow("held") << QStringList {"bh"} << "-";
    }
    void uploadSelection()
    {
        QFETCH(QStringList, queue);
        QFETCH(QString, expected);
        for (int i = 0; i < queue.count(); ++i) {
            const QString& spec = queue.at(i);
            TTransferCommandPtr made;
            if (spec.startsWith('m'))
                made = command<CTransferCommandSendMessages>(7, QStringLiteral("u%1").arg(i), 100 + i);
            else
                made = command<CTransferCommandUploadBlob>(7, QStringLiteral("u%1").arg(i), 100 + i);
            made->setInTransfer(spec.contains('r'));
            made->setFailed(spec.contains('f'));
            made->setCanceled(spec.contains('c'));
            made->setOnHold(spec.contains('h'));
            if (spec.contains('0'))
                made->setRetries(0);
            m_Jobs->addJob(made);
        }
        QCOMPARE(jobs(m_Jobs->getUpload()), expected);
    }

    void retriesAreUsedUpBySelection()
    {
        auto limited = command<CTransferCommandUploadBlob>(1, "a", 1);
        limited->setRetries(1);
        auto unlimited = command<CTransferCommandDownloadBlob>(1, "d", 2);
        m_Jobs->addJob(limited);
        m_Jobs->addJob(unlimited);
        QCOMPARE(m_Jobs->getUpload(), TTransferCommandPtr(limited));
        QCOMPARE(limited->getRetries(), 0);
        QVERIFY(!m_Jobs->getUpload());
        QCOMPARE(m_Jobs->getNextDownload(), TTransferCommandPtr(unlimited));
        QCOMPARE(unlimited->getRetries(), -1);
        m_Jobs->resetAll();
        QCOMPARE(m_Jobs->getUpload(), TTransferCommandPtr(limited));
    }

    void stoppedSpaceYieldsNothingUntilResumed()
    {
        auto running = QSharedPointer<CRunningUpload>::create();
        running->setSpaceID(3);
        running->setJobID(31);
        running->setInTransfer(true);
        CSlotManager::instance()->getSlot(31);
        m_Jobs->addJob(running);
        m_Jobs->addJob(command<CTransferCommandDownloadBlob>(3, "d3", 32));
        m_Jobs->addJob(command<CTransferCommandDeleteBlob>(3, "x3", 33));
        m_Jobs->abortSpace(3);
        QTRY_COMPARE(running->operation->aborts, 1);
        QVERIFY(!CSlotManager::instance()->getActiveIDs().contains(31));
        QVERIFY(!running->isInTransfer());
        QVERIFY(!m_Jobs->getUpload());
        QVERIFY(!m_Jobs->getNextDownload());
        // Deletes are not a space's transfers in this sense.
        QCOMPARE(jobs(m_Jobs->getNextDelete()), QStringLiteral("x3"));
        QCOMPARE(m_Jobs->getJobCount(), quint64(3));
        m_Jobs->resumeSpace(3);
        QCOMPARE(m_Jobs->getUpload(), TTransferCommandPtr(running));
        QCOMPARE(jobs(m_Jobs->getNextDownload()), QStringLiteral("d3"));
    }

    void stoppedSpaceBlocksTheWholeCall()
    {
        m_Jobs->addJob(command<CTransferCommandUploadBlob>(1, "first", 1));
        m_Jobs->abortSpace(1);
        m_Jobs->addJob(command<CTransferCommandUploadBlob>(2, "second", 2));
        // Which space the hash visits first is not fixed: the stopped space's
        // own upload is never handed out.
        const TTransferCommandPtr found = m_Jobs->getUpload();
        QVERIFY(!found || found->getGlobalID() == QLatin1String("second"));
        m_Jobs->resumeSpace(1);
    }

    void runningCommandsRemovedByGlobalIDWaitInTheAbortedList()
    {
        auto running = QSharedPointer<CRunningUpload>::create();
        running->setSpaceID(2);
        running->setGlobalID("g");
        running->setJobID(21);
        running->setInTransfer(true);
        CSlotManager::instance()->getSlot(21);
        m_Jobs->addJob(running);
        m_Jobs->addJob(command<CTransferCommandDownloadBlob>(2, "g", 22));
        m_Jobs->addJob(command<CTransferCommandDownloadBlob>(2, "other", 23));
        m_Jobs->removeByGlobalID("g");
        QTRY_COMPARE(running->operation->aborts, 1);
        QVERIFY(!CSlotManager::instance()->getActiveIDs().contains(21));
        QCOMPARE(m_Jobs->getJobCount(), quint64(1));
        QVERIFY(!m_Jobs->takeAbortedByJobID(22));
        QVERIFY(m_Jobs->takeAbortedByJobID(21));
        QVERIFY(!m_Jobs->takeAbortedByJobID(21));
    }

    void spaceRemovalKeepsDeletes()
    {
        m_Jobs->addJob(command<CTransferCommandUploadBlob>(5, "u", 1));
        m_Jobs->addJob(command<CTransferCommandDownloadBlob>(5, "d", 2));
        m_Jobs->addJob(command<CTransferCommandDeleteBlob>(5, "x", 3));
        m_Jobs->addJob(command<CTransferCommandDownloadBlob>(6, "d6", 4));
        m_Jobs->removeTransfersForSpace(5);
        QCOMPARE(m_Jobs->getJobCount(), quint64(2));
        QVERIFY(m_Jobs->getDeleteByJobID(3));
        QVERIFY(m_Jobs->getDownloadByJobID(4));
    }

    void holdKeepsListedGlobalIDsActive()
    {
        m_Jobs->addJob(command<CTransferCommandDownloadBlob>(8, "keep", 1));
        m_Jobs->addJob(command<CTransferCommandDownloadBlob>(8, "hold", 2));
        m_Jobs->addJob(command<CTransferCommandUploadBlob>(8, "uhold", 3));
        m_Jobs->setOnHoldForSpace(8, true, {"keep"});
        QVERIFY(!m_Jobs->getDownloadByJobID(1)->isOnHold());
        QVERIFY(m_Jobs->getDownloadByJobID(2)->isOnHold());
        QVERIFY(m_Jobs->getUploadByJobID(3)->isOnHold());
        QVERIFY(!m_Jobs->getUpload());
        m_Jobs->setOnHoldForSpace(8, false, {});
        QCOMPARE(jobs(m_Jobs->getUpload()), QStringLiteral("uhold"));
    }

    void countsAndTakeOuts()
    {
        auto failed = command<CTransferCommandUploadBlob>(1, "b1", 1);
        failed->setFailed(true);
        m_Jobs->addJob(failed);
        m_Jobs->addJob(command<CTransferCommandUploadBlob>(2, "b2", 2));
        m_Jobs->addJob(command<CTransferCommandSendMessages>(2, "m2", 3));
        m_Jobs->addJob(command<CTransferCommandDownloadBlob>(2, "d2", 4));
        QCOMPARE(m_Jobs->getBlobUploadCount(), quint64(2));
        QCOMPARE(m_Jobs->getMessageUploadCount(), quint64(1));
        QCOMPARE(m_Jobs->getDownloadCount(), quint64(1));
        QStringList ids;
        m_Jobs->getUploadGlobalIDsForSpace(2, ids);
        QCOMPARE(ids, (QStringList {"b2", "m2"}));
        QCOMPARE(jobs(m_Jobs->getUploadByGlobalID("m2")), QStringLiteral("m2"));
        QCOMPARE(jobs(m_Jobs->takeUploadByJobID(3)), QStringLiteral("m2"));
        QVERIFY(!m_Jobs->takeUploadByJobID(3));
        QCOMPARE(jobs(m_Jobs->takeDownloadByJobID(4)), QStringLiteral("d2"));
        QCOMPARE(m_Jobs->getJobCount(), quint64(2));
    }

    void webDAVPackagesCountOnlyForUsableSyncingSpaces_data()
    {
        QTest::addColumn<int>("depotType");
        QTest::addColumn<int>("status");
        QTest::addColumn<quint32>("syncState");
        QTest::addColumn<quint64>("expected");
        QTest::newRow("dav syncing") << 3 << 0 << 1u << quint64(2);
        QTest::newRow("davs syncing") << 4 << 0 << 2u << quint64(2);
        QTest::newRow("host server") << 1 << 0 << 1u << quint64(0);
        QTest::newRow("sync off") << 3 << 0 << 0u << quint64(0);
        QTest::newRow("bad status") << 3 << 4 << 1u << quint64(0);
    }
    void webDAVPackagesCountOnlyForUsableSyncingSpaces()
    {
        QFETCH(int, depotType);
        QFETCH(int, status);
        QFETCH(quint32, syncState);
        QFETCH(quint64, expected);
        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("S90");
        data.depotType = depotType;
        data.spaceStatus = status;
        data.syncState = syncState;
        CExternalSpaceController::instance()->setSpace(90, data);
        m_Jobs->addJob(command<CTransferCommandSendMessages>(90, "m1", 1));
        m_Jobs->addJob(command<CTransferCommandSendMessages>(90, "m2", 2));
        m_Jobs->addJob(command<CTransferCommandUploadBlob>(90, "b", 3));
        QCOMPARE(m_Jobs->getWebDAVMessageUploadCount(), expected);
        CExternalSpaceController::instance()->removeSpace(90);
    }

    void clearAllAbortsRunningAndEmpties()
    {
        auto running = QSharedPointer<CRunningUpload>::create();
        running->setSpaceID(4);
        running->setInTransfer(true);
        m_Jobs->addJob(running);
        m_Jobs->addJob(command<CTransferCommandDeleteBlob>(4, "x", 2));
        m_Jobs->abortSpace(4);
        running->setInTransfer(true);
        m_Jobs->clearAll();
        QTRY_COMPARE(running->operation->aborts, 2);
        QCOMPARE(m_Jobs->getJobCount(), quint64(0));
        // The stop mark survives: a new upload of the space stays put.
        m_Jobs->addJob(command<CTransferCommandUploadBlob>(4, "later", 3));
        QVERIFY(!m_Jobs->getUpload());
        m_Jobs->resumeSpace(4);
    }
};

QTEST_GUILESS_MAIN(tst_CJobContainer)
#include "tst_CJobContainer.moc"
