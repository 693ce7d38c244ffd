#include <QtTest>

#include <QTemporaryDir>

#include "CHostServerTestEnvironment.h"
#include "CStandInHostServer.h"
#include "CStandInLog.h"
#include "CTestDatabase.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/HostServerCom/CSlotManager.h"
#include "ReaderWriter/ReaderWriter/CJobContainer.h"
#include "ReaderWriter/ReaderWriter/CLogPollerThread.h"
#include "ReaderWriter/ReaderWriter/CNetworkState.h"
#include "ReaderWriter/ReaderWriter/CTransferManager.h"

namespace {
constexpr quint32 kSpace = 9;
const QString kPassword = QStringLiteral("FFEEDDCCBBAA99887766554433221100");
const QString kRoot = QStringLiteral("/kl2/S9/");
constexpr int kWait = 20000;
}

// The transfer manager's log poller: one poller thread whatever the sync
// switch does, its messages reach the manager's relays, and a shut-down
// ends it within its bound.
class tst_CTransferManagerLogPoller : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QTemporaryDir m_Home;

private slots:
    void initTestCase()
    {
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 3000));
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        CNetworkState::instance()->setSyncState(CNetworkState::eSyncOn);
    }

    void cleanupTestCase() { m_Database.stop(); }

    void theLogPollerRunsOnceAndItsMessagesAreQueued()
    {
        CStandInHostServer server;
        QVERIFY(server.start());
        server.addAccount(kRoot, QStringLiteral("9"), kPassword, true);
        CStandInLog log(&server, kRoot);
        log.write(0, 3, 0);
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_space (ID, LogPosition) VALUES (%1, '0:0')").arg(kSpace)));
        QVERIFY(m_Database.runSql(
            QStringLiteral("INSERT INTO kl2.tbl_file (SpaceID, Path, Name) VALUES (%1, '', '/')").arg(kSpace)));
        CExternalSpaceController::TSpaceData data;
        data.spaceURL = QStringLiteral("kl2://9:%1@127.0.0.1:%2%3").arg(kPassword).arg(server.port()).arg(kRoot);
        data.restoreID = 1;
        CExternalSpaceController::instance()->setSpace(kSpace, data);
        CJobContainer::instance()->clearAll();
        CSlotManager::instance()->clear();

        auto* manager = new CTransferManager;
        manager->setConnectionSettings(m_Database.settings());
        QSignalSpy files(manager, &CTransferManager::newMessageFile);
        manager->onListHandlerStarted();
        manager->onSyncStateChanged(CNetworkState::eSyncOff);
        manager->onSyncStateChanged(CNetworkState::eSyncOn);
        manager->onAbortAll();
        QList<CLogPollerThread*> threads = manager->findChildren<CLogPollerThread*>();
        QCOMPARE(threads.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(threads.first()->isThreadRunning(), kWait);

        QTRY_COMPARE_WITH_TIMEOUT(files.count(), 3, kWait);
        QCOMPARE(files.first().at(1).toUInt(), kSpace);
        QCOMPARE(files.first().at(2).toString(), QString::fromLatin1(CStandInLog::name(0)));

        QElapsedTimer stop;
        stop.start();
        manager->onTermination();
        QVERIFY2(stop.elapsed() < 6500, qPrintable(QString::number(stop.elapsed())));
        QVERIFY(!threads.first()->isThreadRunning());
        delete manager;
        CExternalSpaceController::instance()->removeSpace(kSpace);
    }
};

QTEST_GUILESS_MAIN(tst_CTransferManagerLogPoller)
#include "tst_CTransferManagerLogPoller.moc"
