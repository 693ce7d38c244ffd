#include <QtTest>

#include <QTemporaryDir>

#include "CApacheDavServer.h"
#include "CHostServerTestEnvironment.h"
#include "CMessageCapture.h"
#include "CDBTestHelpers.h"
#include "CTestDatabase.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CServerAccessKeyFile.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/HostServerCom/CSlotManager.h"
#include "ReaderWriter/ReaderWriter/CLogPoller.h"
#include "ReaderWriter/ReaderWriter/CNetworkState.h"

namespace {
constexpr int kWait = 60000;
constexpr int kPause = 1500;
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

    // The access key of a member's depot, which names the depot's log page size.
    static bool writeRemoteKey(const QString& globalSpaceID, quint32 pageSize)
    {
        const QString folder = CGlobalData::instance()->getRemoteServerAccessKeysPath(true);
        QDir().mkpath(folder);
        CServerAccessKeyFile key;
        key.setCryptUserName(CGlobalData::instance()->getUserName());
        key.setCryptPassPhrase(CGlobalData::getSettingsFileKey());
        key.setType(3);
        key.setVersion(QStringLiteral("2.0"));
        key.setGlobalDepotID("DAVDEPOT");
        key.setDoduType(CServerAccessKeyFile::eRemoteDepot);
        key.setHostName(QStringLiteral("DAVDEPOT"));
        key.setHostUrl(QStringLiteral("http://127.0.0.1"));
        key.setStartDir(QStringLiteral("/depot"));
        key.setLogPageSize(pageSize);
        return key.save(folder + globalSpaceID + QStringLiteral(".sakw"), true, true);
    }

    void addSpace(quint32 id, const QString& folder)
    {
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_space (ID, LogPosition) VALUES (%1, '0')").arg(id)));
        QVERIFY(m_Database.runSql(
            QStringLiteral("INSERT INTO kl2.tbl_file (SpaceID, Path, Name) VALUES (%1, '', '/')").arg(id)));
        CExternalSpaceController::TSpaceData data;
        data.spaceURL = m_Server.depotUrl(folder);
        data.depotType = 3;
        data.globalID = QStringLiteral("GDAV%1").arg(id);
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
        CGlobalData::instance()->setUserName(QStringLiteral("tester"));
        QVERIFY(writeRemoteKey(QStringLiteral("GDAV33"), 2));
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
        poller.setRetryPause(kPause);
        QSignalSpy deleted(&poller, &CLogPoller::doSpaceDeleted);
        QSignalSpy failed(&poller, &CLogPoller::doTestFailed);
        QElapsedTimer clock;
        clock.start();
        poller.onStartUp();
        QCOMPARE(poller.getState(), int(CLogPoller::eStartingUp));
        // Before the checks end, the sync controls wait.
        poller.onSyncSpaceNow(31);
        QVERIFY(capture.contains(QStringLiteral("LogPoller not ready!")));

        // Polling starts while the missing folder waits to be asked about again.
        QTRY_COMPARE_WITH_TIMEOUT(poller.getState(), int(CLogPoller::ePolling), kWait);
        QCOMPARE(deleted.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(deleted.count(), 1, kWait);
        // Three answers, each a pause after the one before.
        QVERIFY2(clock.elapsed() >= 2 * kPause, qPrintable(QString::number(clock.elapsed())));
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

    void aFolderMissingForAMomentIsNoDeletedSpace()
    {
        // A proxy or a server restarting its storage answers 404 for a while.
        addSpace(34, QStringLiteral("depot/back/"));
        CMessageCapture capture;
        CLogPoller poller;
        poller.setConnectionSettings(m_Database.settings());
        poller.setRetryPause(kPause);
        QSignalSpy deleted(&poller, &CLogPoller::doSpaceDeleted);
        poller.onStartUp();
        QTRY_VERIFY_WITH_TIMEOUT(capture.contains(QStringLiteral("Space not found. Retry:  1")), kWait);
        QVERIFY(m_Server.makeFolder(QStringLiteral("depot/back/")));
        QTRY_VERIFY_WITH_TIMEOUT(capture.contains(QStringLiteral("Space ok!")), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(poller.getState(), int(CLogPoller::ePolling), kWait);
        QTest::qWait(2 * kPause);
        QCOMPARE(deleted.count(), 0);
        QCOMPARE(poller.serverList().getSpaceEntry(34).m_SpaceID, 34u);
        QCOMPARE(capture.matching(QStringLiteral("Space not found. Retry: ")).size(), 1);
        poller.onTermination();
        CExternalSpaceController::instance()->removeSpace(34);
    }

    void aWebDAVLogIsReadMessageByMessageAcrossPages()
    {
        QVERIFY(m_Server.makeFolder(QStringLiteral("depot/read/log/0L/")));
        QVERIFY(m_Server.makeFolder(QStringLiteral("depot/read/log/1L/")));
        QVERIFY(m_Server.writeFile(QStringLiteral("depot/read/log/0L/0M"), "1.0,XX,AAAAM;first"));
        QVERIFY(m_Server.writeFile(QStringLiteral("depot/read/log/0L/1M"), "1.0,XX,BBBBM;second"));
        QVERIFY(m_Server.writeFile(QStringLiteral("depot/read/log/1L/0M"), "1.0,XX,CCCCM;third"));
        addSpace(33, QStringLiteral("depot/read/"));
        CLogPoller poller;
        poller.setConnectionSettings(m_Database.settings());
        QStringList queued;
        connect(&poller, &CLogPoller::doNewMessageFile, this,
                [&queued](quint32, quint32, const QString& file, bool) { queued.append(file); });
        poller.onStartUp();
        QTRY_COMPARE_WITH_TIMEOUT(queued, (QStringList {QStringLiteral("0M"), QStringLiteral("1M"), QStringLiteral("2M")}),
                                  kWait);
        QTRY_COMPARE_WITH_TIMEOUT(single(m_Database, QStringLiteral("SELECT LogPosition FROM kl2.tbl_space WHERE ID = 33")),
                                  QStringLiteral("3"), kWait);
        QFile third(CGlobalData::instance()->getDataPath() + QStringLiteral("transferIn/33/2M"));
        QVERIFY(third.open(QIODevice::ReadOnly));
        QCOMPARE(third.readAll(), QByteArray("third"));
        poller.onTermination();
        CExternalSpaceController::instance()->removeSpace(33);
    }
};

QTEST_GUILESS_MAIN(tst_CLogPollerDepotChecks)
#include "tst_CLogPollerDepotChecks.moc"
