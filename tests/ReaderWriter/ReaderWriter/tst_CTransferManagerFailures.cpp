#include <QtTest>

#include <QTemporaryDir>

#include "CDBTestHelpers.h"
#include "CHostServerTestEnvironment.h"
#include "CTestDatabase.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventBlobError.h"
#include "ReaderWriter/HostServerCom/CSlotManager.h"
#include "ReaderWriter/ReaderWriter/CJobContainer.h"
#include "ReaderWriter/ReaderWriter/CTransferFailurePolicy.h"
#include "ReaderWriter/ReaderWriter/CTransferManager.h"
#include "ReaderWriter/TransferCommands/CTransferCommandDownloadBlob.h"
#include "ReaderWriter/TransferCommands/CTransferCommandSendMessages.h"
#include "ReaderWriter/TransferCommands/CTransferCommandUploadBlob.h"
#include "dbapi/CDBSpaceModelAPI.h"


namespace {
constexpr quint32 kSpace = 5;
using M = CTransferManager;
using P = CTransferFailurePolicy;
using TCommand = QSharedPointer<ATransferCommand>;

TCommand upload(const QString& globalID, quint64 jobID, quint64 transferID = 0, qint64 size = 10)
{
    auto command = QSharedPointer<CTransferCommandUploadBlob>::create();
    command->setSpaceID(kSpace);
    command->setGlobalID(globalID);
    command->setJobID(jobID);
    command->setTransferID(transferID);
    command->setSize(size);
    CJobContainer::instance()->addJob(command);
    return command;
}

TCommand download(const QString& globalID, quint64 jobID, bool message = false)
{
    auto command = QSharedPointer<CTransferCommandDownloadBlob>::create();
    command->setSpaceID(kSpace);
    command->setGlobalID(globalID);
    command->setFileName(globalID + QStringLiteral(".txt"));
    command->setJobID(jobID);
    command->setMessage(message);
    CJobContainer::instance()->addJob(command);
    return command;
}
}

// What a failed transfer does to itself and to the rest of its space: its
// attempts, its message, and which transfers of the space wait.
class tst_CTransferManagerFailures : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QTemporaryDir m_Home;
    CDBSpaceModelAPI* m_DB = nullptr;
    CTransferManager* m_Manager = nullptr;

    QString count(const QString& table)
    {
        return single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.%1").arg(table));
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<CTransferManager::TTransferMessage>();
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 3000));
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        m_DB = new CDBSpaceModelAPI(QStringLiteral("tst_CTransferManagerFailures"), m_Database.settings());
        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("S5GLOBAL");
        CExternalSpaceController::instance()->setSpace(kSpace, data);
        // Nothing starts: the failures are reported by hand.
        CNetworkState::instance()->setSyncState(CNetworkState::eSyncOff);
    }

    void cleanupTestCase()
    {
        delete m_DB;
        m_Database.stop();
    }

    void init()
    {
        QVERIFY(m_Database.clearTables());
        CJobContainer::instance()->clearAll();
        CSlotManager::instance()->clear();
        m_Manager = new CTransferManager;
        m_Manager->setConnectionSettings(m_Database.settings());
    }

    void cleanup()
    {
        delete m_Manager;
        CJobContainer::instance()->clearAll();
    }

    // The rest before the next attempt doubles with each failure in a row,
    // never beyond its limit, and a first failure already rests.
    void aFailureInARowRestsLongerUpToTheLimit_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<qint64>("pause");
        QTest::newRow("no failure yet") << 0 << qint64(1000) << qint64(60000) << qint64(0);
        QTest::newRow("first failure") << 1 << qint64(1000) << qint64(60000) << qint64(1000);
        QTest::newRow("second") << 2 << qint64(1000) << qint64(60000) << qint64(2000);
        QTest::newRow("sixth") << 6 << qint64(1000) << qint64(60000) << qint64(32000);
        QTest::newRow("seventh meets the limit") << 7 << qint64(1000) << qint64(60000) << qint64(60000);
        QTest::newRow("far beyond stays at the limit") << 400 << qint64(1000) << qint64(60000) << qint64(60000);
        QTest::newRow("a first rest above the limit") << 1 << qint64(5000) << qint64(3000) << qint64(3000);
        QTest::newRow("no rests") << 3 << qint64(0) << qint64(60000) << qint64(0);
    }

    void aFailureInARowRestsLongerUpToTheLimit()
    {
        QFETCH(int, step);
        QFETCH(qint64, first);
        QFETCH(qint64, limit);
        QFETCH(qint64, pause);
        QCOMPARE(P::retryPauseMs(step, first, limit), pause);
    }

    // A failed attempt is not followed by the next one at once: the command
    // is not handed out before its rest is over, then it is.
    void aFailedTransferRestsBeforeItIsHandedOutAgain()
    {
        m_Manager->setRetryPauses(300, 300);
        const TCommand first = upload(QStringLiteral("rest_1"), 61);
        first->setInTransfer(true);
        m_Manager->onUploadFailedInternal(61, AProtocol::eHostNotReachable);
        QVERIFY(first->isPausing());
        QVERIFY(!CJobContainer::instance()->getUpload());
        QVERIFY(CJobContainer::instance()->nextRetryAt() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!first->isPausing(), 2000);
        QCOMPARE(CJobContainer::instance()->getUpload(), first);
    }

    void anUploadFailureDecidesAttemptsMessageAndHold_data()
    {
        QTest::addColumn<AProtocol::TInternalErrorType>("type");
        QTest::addColumn<M::TTransferMessage>("message");
        QTest::addColumn<int>("retries");
        QTest::addColumn<quint32>("retryNumber");
        QTest::addColumn<bool>("othersHeld");
        QTest::addColumn<bool>("failedHeld");
        QTest::newRow("forbidden") << AProtocol::eForbidden << M::eTransferRetry << 10 << 0u << true << false;
        QTest::newRow("host gone") << AProtocol::eHostNotReachable << M::eHostNotReachable << 10 << 0u << true
                                   << false;
        QTest::newRow("bad gateway") << AProtocol::eBadGateway << M::eServerIncompatible << 10 << 0u << true << false;
        QTest::newRow("maintenance") << AProtocol::eDisabledForMaintenance << M::eDisabledForMaintenance << 0 << 0u
                                     << true << false;
        QTest::newRow("owner") << AProtocol::eDisabledByOwner << M::eDisabledByOwner << 0 << 0u << true << true;
        QTest::newRow("depot full") << AProtocol::eRepositoryDiskLimitReached << M::eDepotLimit << 0 << 0u << true
                                    << true;
        QTest::newRow("unreadable") << AProtocol::eReadingSource << M::eUnableToRead << 0 << 0u << true << true;
        QTest::newRow("panic shows the last attempt")
            << AProtocol::eServerPanic << M::eServerLoadTooHigh << 0 << 10u << true << false;
        QTest::newRow("storage back-end") << AProtocol::eS3AccessFailed << M::eS3AccessFailed << 10 << 0u << false
                                          << false;
        QTest::newRow("anything else") << AProtocol::eConflict << M::eUnknownNetworkError << 10 << 0u << true
                                       << false;
    }

    void anUploadFailureDecidesAttemptsMessageAndHold()
    {
        QFETCH(AProtocol::TInternalErrorType, type);
        QFETCH(M::TTransferMessage, message);
        QFETCH(int, retries);
        QFETCH(quint32, retryNumber);
        QFETCH(bool, othersHeld);
        QFETCH(bool, failedHeld);
        const TCommand failed = upload(QStringLiteral("A_1"), 11);
        failed->setInTransfer(true);
        const TCommand other = upload(QStringLiteral("B_1"), 12);
        QSignalSpy messages(m_Manager, &M::doTransferMessage);
        m_Manager->onUploadFailedInternal(11, type);

        QVERIFY(failed->hasFailed());
        QVERIFY(!failed->isInTransfer());
        QCOMPARE(failed->getRetries(), retries);
        QCOMPARE(failed->isOnHold(), failedHeld);
        QCOMPARE(other->isOnHold(), othersHeld);
        QCOMPARE(messages.at(0).at(0).value<M::TTransferMessage>(), message);
        QCOMPARE(messages.at(0).at(1).toString(), QStringLiteral("A_1"));
        QCOMPARE(messages.at(0).at(2).toUInt(), kSpace);
        QCOMPARE(messages.at(0).at(3).toUInt(), retryNumber);
        // The held transfers of the space are told why.
        QCOMPARE(messages.count(), othersHeld ? 2 : 1);
        if (othersHeld)
            QCOMPARE(messages.at(1).at(1).toString(), QStringLiteral("B_1"));
    }

    void aDownloadFailureGoesToTheEndOfTheQueue_data()
    {
        QTest::addColumn<AProtocol::TInternalErrorType>("type");
        QTest::addColumn<M::TTransferMessage>("message");
        QTest::addColumn<int>("retries");
        QTest::addColumn<bool>("failedHeld");
        QTest::newRow("host gone") << AProtocol::eHostNotReachable << M::eHostNotReachable << 10 << false;
        QTest::newRow("outside website") << AProtocol::eRedirectedToUnknownWebsite << M::eRedirectedToUnknownWebsite
                                         << 10 << false;
        QTest::newRow("maintenance holds all") << AProtocol::eDisabledForMaintenance << M::eDisabledForMaintenance
                                               << 0 << true;
        QTest::newRow("unwritable") << AProtocol::eWritingDestination << M::eUnableToWrite << 0 << true;
    }

    void aDownloadFailureGoesToTheEndOfTheQueue()
    {
        QFETCH(AProtocol::TInternalErrorType, type);
        QFETCH(M::TTransferMessage, message);
        QFETCH(int, retries);
        QFETCH(bool, failedHeld);
        const TCommand failed = download(QStringLiteral("D1"), 21);
        const TCommand other = download(QStringLiteral("D2"), 22);
        QSignalSpy messages(m_Manager, &M::doTransferMessage);
        m_Manager->onDownloadFailedInternal(21, type);
        QCOMPARE(failed->getRetries(), retries);
        QCOMPARE(failed->isOnHold(), failedHeld);
        QVERIFY(other->isOnHold());
        QCOMPARE(messages.at(0).at(0).value<M::TTransferMessage>(), message);
        QStringList order;
        CJobContainer::instance()->getDownloadGlobalIDsForSpace(kSpace, order);
        QCOMPARE(order, (QStringList {QStringLiteral("D2"), QStringLiteral("D1")}));
    }

    void keepActiveFollowsTheLatestFailureOfEachTransfer()
    {
        const TCommand a = upload(QStringLiteral("A_1"), 11);
        const TCommand b = upload(QStringLiteral("B_1"), 12);
        const TCommand c = upload(QStringLiteral("C_1"), 13);
        // A containing the failed id as a part is the same blob: not told.
        const TCommand part = upload(QStringLiteral("XA_1"), 14);
        QSignalSpy messages(m_Manager, &M::doTransferMessage);
        m_Manager->onUploadFailedInternal(11, AProtocol::eHostNotReachable);
        QStringList told;
        for (int i = 1; i < messages.count(); ++i)
            told << messages.at(i).at(1).toString();
        QCOMPARE(told, (QStringList {QStringLiteral("B_1"), QStringLiteral("C_1")}));
        m_Manager->onUploadFailedInternal(12, AProtocol::eInternalServerError);
        QVERIFY(!a->isOnHold());
        QVERIFY(!b->isOnHold());
        QVERIFY(c->isOnHold());
        m_Manager->onUploadFailedInternal(11, AProtocol::eRepositoryTrafficLimitReached);
        QVERIFY(a->isOnHold());
        QVERIFY(!b->isOnHold());
        QVERIFY(c->isOnHold());
    }

    void aFinishedTransferOrTheReleaseTimerFreesTheSpace()
    {
        const TCommand a = upload(QStringLiteral("A_1"), 11);
        const TCommand b = upload(QStringLiteral("B_1"), 12);
        m_Manager->onUploadFailedInternal(11, AProtocol::eDisabledByOwner);
        QVERIFY(b->isOnHold());
        QSignalSpy messages(m_Manager, &M::doTransferMessage);
        m_Manager->setTimerIntervals(20, 60000, 60000);
        QTRY_VERIFY(!b->isOnHold());
        QVERIFY(!a->isOnHold());
        QCOMPARE(messages.at(0).at(0).value<M::TTransferMessage>(), M::eTransferStarting);
        QCOMPARE(messages.count(), 2);
        messages.clear();
        QTest::qWait(60);
        QCOMPARE(messages.count(), 0);
    }

    void aSpaceDeletedOnTheServerEndsThePackageAsAPackage()
    {
        quint32 row = 0;
        QVERIFY(m_DB->insertTransferOut(QString(), kSpace, 42, 42, QStringLiteral("PKG"), 0, false, 3, row));
        auto package = QSharedPointer<CTransferCommandSendMessages>::create();
        package->setSpaceID(kSpace);
        package->setGlobalID(QStringLiteral("PKG"));
        package->setJobID(31);
        package->setTransferID(row);
        CJobContainer::instance()->addJob(package);
        QSignalSpy counts(m_Manager, &M::doNewTransferCount);
        m_Manager->onUploadFailedInternal(31, AProtocol::eSpaceDeleted);
        QCOMPARE(counts.count(), 1);
        QCOMPARE(counts.at(0).at(0).toInt(), 4);
        QCOMPARE(count(QStringLiteral("tbl_transferout")), QStringLiteral("0"));
        QVERIFY(!CJobContainer::instance()->getUploadByJobID(31));
    }

    void anEmptyBlobRefusedForGoodLeavesQuietly()
    {
        quint32 row = 0;
        QVERIFY(m_DB->insertTransferOut(QString(), kSpace, 42, 42, QStringLiteral("E_1"), 0, false, 0, row));
        upload(QStringLiteral("E_1"), 41, row, 0);
        QSignalSpy messages(m_Manager, &M::doTransferMessage);
        QSignalSpy removed(m_Manager, &M::doRemoveTransferEntry);
        m_Manager->onUploadFailedInternal(41, AProtocol::eFatalServerError);
        QCOMPARE(messages.count(), 0);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(count(QStringLiteral("tbl_transferout")), QStringLiteral("0"));
        QCOMPARE(CJobContainer::instance()->getJobCount(), quint64(0));
    }

    void aMissingFileIsLookedForOnceMoreOnlyWhenItIsAMessage()
    {
        QVERIFY(m_DB->insertTransferLoad(kSpace, QStringLiteral("BLOB"), 0, QStringLiteral("BLOB"), 5, false));
        QVERIFY(m_DB->insertTransferLoad(kSpace, QStringLiteral("MSGM"), 0, QStringLiteral("MSGM"), 5, false));
        download(QStringLiteral("BLOB"), 51);
        const TCommand message = download(QStringLiteral("MSGM"), 52, true);
        QSignalSpy history(m_Manager, &M::doNewEventForHistory);
        QString errorText;
        connect(m_Manager, &M::doNewEventForHistory, this, [&errorText](AEvent* event) {
            errorText = static_cast<CEventBlobError*>(event)->getErrorText();
            IGuardedEmit::releaseConnection(event);
        });
        m_Manager->onDownloadFailedInternal(51, AProtocol::eNotFound);
        QCOMPARE(history.count(), 1);
        QCOMPARE(errorText, QStringLiteral("File not found on Server."));
        m_Manager->onDownloadFailedInternal(52, AProtocol::eNotFound);
        QVERIFY(CJobContainer::instance()->getDownloadByJobID(52));
        QCOMPARE(count(QStringLiteral("tbl_transferload")), QStringLiteral("1"));
        m_Manager->onDownloadFailedInternal(52, AProtocol::eNotFound);
        QVERIFY(!CJobContainer::instance()->getDownloadByJobID(52));
        QCOMPARE(count(QStringLiteral("tbl_transferload")), QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(tst_CTransferManagerFailures)
#include "tst_CTransferManagerFailures.moc"
