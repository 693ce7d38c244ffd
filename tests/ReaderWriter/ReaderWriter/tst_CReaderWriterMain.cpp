#include <QtTest>

#include <QTemporaryDir>

#include "CDBTestHelpers.h"
#include "CHostServerTestEnvironment.h"
#include "CMessagePackageBuilder.h"
#include "CStandInHostServer.h"
#include "CTestDatabase.h"
#include "IniFile/CBlobConverter.h"
#include "IniFile/CCompressionSettings.h"
#include "IniFile/CGlobalData.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "KL2Interfaces/IEventConsumer.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderCreated.h"
#include "ReaderWriter/HostServerCom/CSlotManager.h"
#include "ReaderWriter/ReaderWriter/CReaderWriterMain.h"
#include "ReaderWriter/ReaderWriter/CReaderWriterThread.h"
#include "archiveManager/CArchiveManager.h"
#include "cryptography/CEncryptionSettings.h"

namespace {
constexpr quint32 kSpace = 1;
const QString kSpaceGlobalID = QStringLiteral("GS1");
const QString kPassword = QStringLiteral("99887766554433221100FFEEDDCCBBAA");
const QString kRoot = QStringLiteral("/kl2/GS1/");
constexpr int kWait = 20000;

// The synchronizer's side of the event set: notes what arrives.
class CRecordingConsumer : public QObject, public IEventConsumer
{
    Q_OBJECT

public:
    QList<quint8> m_Events;
    QObject* getQObject() override { return this; }

public slots:
    void onNewEvent(AEvent* event) override
    {
        m_Events << event->getClassType();
        IGuardedEmit::releaseConnection(event);
    }
    void onActivateSpace(const quint32) override {}
    void onDeleteFileFinally(const quint32, const QString) override {}
    void onReDownloadBlob(const quint32, const QString, const QString) override {}
};
}

// The main object as the supervisor runs it: three workers in their threads,
// a stored message package reaching the synchronizer, and a stop with a
// transfer in flight that ends in time and keeps the transfer's row.
class tst_CReaderWriterMain : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QTemporaryDir m_Home;
    QByteArray m_Key;
    CStandInHostServer* m_Server = nullptr;

    QByteArray encrypt(const QByteArray& plain)
    {
        CBlobConverter converter(CBlobConverter::kStandardChunkSize, CCompressionSettings::standardSettings(),
                                 CEncryptionSettings(), CHasher::eMD5);
        QByteArray blob;
        QByteArray usedKey = m_Key;
        QByteArray iv;
        qint64 size = 0;
        if (!converter.arrayToBlob(plain, blob, usedKey, iv, size, true))
            qFatal("the test package did not encrypt");
        return blob;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 3000));
        CGlobalData::instance()->setGlobalDeviceID(QStringLiteral("DEV-A"));
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        CBlobConverter converter(CBlobConverter::kStandardChunkSize, CCompressionSettings::standardSettings(),
                                 CEncryptionSettings(), CHasher::eMD5);
        QByteArray blob;
        QByteArray iv;
        qint64 size = 0;
        QVERIFY(converter.arrayToBlob("key", blob, m_Key, iv, size, true));
        m_Server = new CStandInHostServer();
        QVERIFY(m_Server->start());
        m_Server->addAccount(kRoot, QStringLiteral("u1"), kPassword, true);
        CExternalSpaceController::TSpaceData data;
        data.globalID = kSpaceGlobalID;
        data.spaceKey = m_Key;
        data.spaceURL = QStringLiteral("kl2://u1:%1@127.0.0.1:%2%3").arg(kPassword).arg(m_Server->port()).arg(kRoot);
        data.restoreID = 3;
        CExternalSpaceController::instance()->setSpace(kSpace, data);
        CNetworkState::instance()->setSyncState(CNetworkState::eSyncOn);
    }

    void cleanupTestCase()
    {
        delete m_Server;
        m_Database.stop();
    }

    void storedPackageReachesTheSynchronizerAndStopKeepsUnfinishedRows()
    {
        // The space as the database knows it: the log poller keeps only the
        // rows of spaces it finds there.
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_space (ID, LogPosition) VALUES (%1, '0:0')")
                                      .arg(kSpace)));
        QVERIFY(m_Database.runSql(
            QStringLiteral("INSERT INTO kl2.tbl_file (SpaceID, Path, Name) VALUES (%1, '', '/')").arg(kSpace)));
        QVERIFY(m_Database.runSql(
            QStringLiteral("INSERT INTO kl2.tbl_device (SpaceID, UserID, GlobalID) VALUES (%1, 2, 'DEV-B')").arg(kSpace)));
        // A package fetched earlier, waiting to be decoded.
        CMessagePackageBuilder package(QStringLiteral("DEV-B"));
        auto* folder = new CEventFolderCreated();
        folder->setCreatorDeviceId(QStringLiteral("DEV-B"));
        folder->setGlobalSpaceID(kSpaceGlobalID);
        package.add(folder);
        const QString inFolder = CGlobalData::instance()->getTransferInPath(true) + QString::number(kSpace);
        QDir().mkpath(inFolder);
        QFile file(inFolder + QStringLiteral("/7C19A0"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(package.build([this](const QByteArray& plain) { return encrypt(plain); }));
        file.close();
        QVERIFY(m_Database.runSql(
            QStringLiteral("INSERT INTO kl2.tbl_transferin (SpaceID, File, Status) VALUES (%1, '7C19A0', 3)").arg(kSpace)));

        // An upload the depot never answers.
        const QString blob = CArchiveManager::getBlobPath(kSpaceGlobalID, "hang_1", true, true) + "hang_1";
        QFile blobFile(blob);
        QVERIFY(blobFile.open(QIODevice::WriteOnly));
        blobFile.write(QByteArray(5000, 'h'));
        blobFile.close();
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_transferout (SpaceID, Type, Status, Position, "
                                                 "Flags, EventCount, ParentGlobalID, File) VALUES (%1, 42, 43, 0, 0, "
                                                 "0, 'P', 'hang_1')")
                                      .arg(kSpace)));
        CStandInHostServer::TRule hang;
        hang.method = "PUT";
        hang.action = CStandInHostServer::TRule::eHang;
        hang.times = -1;
        m_Server->addRule(hang);

        CRecordingConsumer consumer;
        auto* thread = new CReaderWriterThread(nullptr);
        auto* main = new CReaderWriterMain();
        QVERIFY(consumer.connectProducer(main->getEventProducer()));
        QSignalSpy ready(main, &AReaderWriterMain::doReady);
        QSignalSpy ended(main, &CReaderWriterMain::RWEnded);
        connect(thread, &CBasicThread::threadStarted, main, &AReaderWriterMain::onStart);
        QVERIFY(thread->startThread(main, CBasicThread::eInheritPriority));
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, kWait);
        QCOMPARE(main->getState(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(consumer.m_Events, (QList<quint8> {CEventFolderCreated::kClassType}), kWait);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventin")), QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(CSlotManager::instance()->getActiveSlotCount() == 1, kWait);

        QElapsedTimer timer;
        timer.start();
        QVERIFY(QMetaObject::invokeMethod(main, "onTermination", Qt::BlockingQueuedConnection));
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(main->getState(), 3);
        thread->exitThread(0, 1000, true);
        delete thread;
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_transferout WHERE File = 'hang_1'")),
                 QStringLiteral("1"));
        m_Server->releaseHeld();
    }
};

QTEST_GUILESS_MAIN(tst_CReaderWriterMain)
#include "tst_CReaderWriterMain.moc"
