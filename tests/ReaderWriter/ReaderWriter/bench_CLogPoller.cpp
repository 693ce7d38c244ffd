// How fast the log poller takes a space's log in: messages read, queued and
// their positions stored per second, from the stand-in host server into a
// real database. KL_BENCH_MESSAGES sets the size of the log (10000 for the
// full run); the log is in closed pages of 2000 messages and the open page.
#include <QtTest>

#include <QElapsedTimer>
#include <cstdio>
#include <QTemporaryDir>

#include "CBenchSize.h"
#include "CDBTestHelpers.h"
#include "CHostServerTestEnvironment.h"
#include "CStandInHostServer.h"
#include "CStandInLog.h"
#include "CTestDatabase.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/HostServerCom/CSlotManager.h"
#include "ReaderWriter/ReaderWriter/CLogPoller.h"
#include "ReaderWriter/ReaderWriter/CNetworkState.h"

namespace {
constexpr quint32 kSpace = 3;
const QString kPassword = QStringLiteral("A0A1A2A3A4A5A6A7A8A9AAABACADAEAF");
const QString kRoot = QStringLiteral("/kl2/S3/");
}

class bench_CLogPoller : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QTemporaryDir m_Home;
    int m_Messages = int(CBenchSize::get("KL_BENCH_MESSAGES", 500, 20));

private slots:
    void initTestCase()
    {
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 10000));
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        CNetworkState::instance()->setSyncState(CNetworkState::eSyncOn);
    }

    void cleanupTestCase() { m_Database.stop(); }

    void messagesPolledPerSecond()
    {
        CStandInHostServer server;
        QVERIFY(server.start());
        server.setRecordedBodyLimit(0);
        server.addAccount(kRoot, QStringLiteral("3"), kPassword, true);
        CStandInLog log(&server, kRoot);
        log.write(0, m_Messages, 2000);
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_space (ID, LogPosition) VALUES (%1, '0:0')").arg(kSpace)));
        QVERIFY(m_Database.runSql(
            QStringLiteral("INSERT INTO kl2.tbl_file (SpaceID, Path, Name) VALUES (%1, '', '/')").arg(kSpace)));
        CExternalSpaceController::TSpaceData data;
        data.spaceURL = QStringLiteral("kl2://3:%1@127.0.0.1:%2%3").arg(kPassword).arg(server.port()).arg(kRoot);
        data.restoreID = 1;
        CExternalSpaceController::instance()->setSpace(kSpace, data);
        CSlotManager::instance()->clear();

        CLogPoller poller;
        poller.setConnectionSettings(m_Database.settings());
        int queued = 0;
        connect(&poller, &CLogPoller::doNewMessageFile, this, [&queued] { ++queued; });
        QElapsedTimer timer;
        timer.start();
        poller.onStartUp();
        QTRY_COMPARE_WITH_TIMEOUT(queued, m_Messages, 600000);
        const double seconds = timer.elapsed() / 1000.0;
        // Printed past the test's message limit, which the poller's log lines use up.
        std::printf("log poller: %d messages in %.2f s: %.1f messages/s (%d closed pages)\n", m_Messages, seconds,
                    m_Messages / seconds, log.closedPages());
        std::fflush(stdout);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_transferin")), QString::number(m_Messages));
        poller.onTermination();
        CExternalSpaceController::instance()->removeSpace(kSpace);
    }
};

QTEST_GUILESS_MAIN(bench_CLogPoller)
#include "bench_CLogPoller.moc"
