#include <QtTest>

#include <QTemporaryDir>

#include "CApacheDavServer.h"
#include "CHostServerTestEnvironment.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/HostServerCom/CSlotManager.h"
#include "ReaderWriter/ReaderWriter/CLogPoller.h"
#include "ReaderWriter/ReaderWriter/CNetworkState.h"

namespace {
constexpr int kWait = 60000;
}

// The checks before WebDAV depots are read, against a real WebDAV server:
// a host on no white-list is tested once, a space whose folder is gone is
// reported and no longer polled, the others are polled.
class tst_CLogPollerDepotChecks : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QTemporaryDir m_Home;
    CApacheDavServer m_Server;

    void addSpace(quint32 id, const QString& folder)
    {
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_space (ID, LogPosition) VALUES (%1, '0')").arg(id)));
        QVERIFY(m_Database.runSql(
            QStringLiteral("INSERT INTO kl2.tbl_file (SpaceID, Path, Name) VALUES (%1, '', '/')").arg(id)));
        CExternalSpaceController::TSpaceData data;
        data.spaceURL = m_Server.depotUrl(folder);
        data.depotType = 3;
        CExternalSpaceController::instance()->setSpace(id, data);
    }

private slots:
    void initTestCase()
    {
        QString why;
        if (!CApacheDavServer::available(&why))
            QSKIP(qPrintable(why));
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 3000));
        QVERIFY2(m_Server.start(), qPrintable(m_Server.errorString()));
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        CNetworkState::instance()->setSyncState(CNetworkState::eSyncOn);
        CSlotManager::instance()->setMaxSlots(3);
    }

    void cleanupTestCase()
    {
        m_Database.stop();
        m_Server.stop();
    }

    void aSpaceWhoseFolderIsGoneIsReportedAndNoLongerPolled()
    {
        QVERIFY(m_Server.makeFolder(QStringLiteral("depot/present/")));
        addSpace(31, QStringLiteral("depot/present/"));
        addSpace(32, QStringLiteral("depot/gone/"));
        CMessageCapture capture;
        CLogPoller poller;
        poller.setConnectionSettings(m_Database.settings());
        QSignalSpy deleted(&poller, &CLogPoller::doSpaceDeleted);
        QSignalSpy failed(&poller, &CLogPoller::doTestFailed);
        poller.onStartUp();
        QCOMPARE(poller.getState(), int(CLogPoller::eStartingUp));
        // Before the checks end, the sync controls wait.
        poller.onSyncSpaceNow(31);
        QVERIFY(capture.contains(QStringLiteral("LogPoller not ready!")));

        QTRY_COMPARE_WITH_TIMEOUT(poller.getState(), int(CLogPoller::ePolling), kWait);
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.first().first().toUInt(), 32u);
        QCOMPARE(capture.matching(QStringLiteral("Space not found. Retry: ")).size(), 2);
        QCOMPARE(poller.serverList().getSpaceEntry(32).m_SpaceID, 0u);
        QCOMPARE(poller.serverList().getSpaceEntry(31).m_SpaceID, 31u);
        QVERIFY(capture.contains(QStringLiteral("Space ok!")));
        // The host on no white-list was tested once, with the depot folder.
        QVERIFY(capture.contains(QStringLiteral("Test finished - startPollingLogs")));
        QVERIFY(failed.isEmpty());

        // A restart checks no space again that was checked before.
        capture.clear();
        poller.onRestart();
        QTRY_COMPARE_WITH_TIMEOUT(poller.getState(), int(CLogPoller::ePolling), kWait);
        QVERIFY(!capture.contains(QStringLiteral("Space ok!")));
        poller.onTermination();
        QCOMPARE(poller.getState(), int(CLogPoller::eTerminated));
        for (quint32 id : {31u, 32u})
            CExternalSpaceController::instance()->removeSpace(id);
    }
};

QTEST_GUILESS_MAIN(tst_CLogPollerDepotChecks)
#include "tst_CLogPollerDepotChecks.moc"
