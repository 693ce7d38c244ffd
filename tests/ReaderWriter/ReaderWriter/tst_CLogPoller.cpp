#include <QtTest>

#include <QTemporaryDir>

#include "CDBTestHelpers.h"
#include "CHostServerTestEnvironment.h"
#include "CMessageCapture.h"
#include "CStandInHostServer.h"
#include "CStandInLog.h"
#include "CTestDatabase.h"
#include "IniFile/CGlobalData.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/HostServerCom/CSlotManager.h"
#include "ReaderWriter/ReaderWriter/CLogPoller.h"
#include "ReaderWriter/ReaderWriter/CNetworkState.h"
#include "RegServerCom/CGetInvitations.h"
#include "dbapi/CDBSpaceModelAPI.h"

namespace {
constexpr quint32 kSpace = 7;
const QString kPassword = QStringLiteral("00112233445566778899AABBCCDDEEFF");
const QString kRoot = QStringLiteral("/kl2/S7/");
constexpr int kWait = 60000;
constexpr int kRetryPause = 300;
}

// The log poller against the stand-in host server and a real database: a
// space's log is read from the stored position, across pages, each message
// queued once and the position stored with it, also when a restart or a
// failing statement cuts a read short.
class tst_CLogPoller : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QTemporaryDir m_Home;
    CStandInHostServer* m_Server = nullptr;
    CLogPoller* m_Poller = nullptr;
    QStringList m_Queued;

    QString stored(const QString& sql) { return single(m_Database, sql); }
    QString position() { return stored(QStringLiteral("SELECT LogPosition FROM kl2.tbl_space WHERE ID = %1").arg(kSpace)); }
    int rows() { return stored(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_transferin")).toInt(); }

    void addSpace(const QString& storedPosition)
    {
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_space (ID, LogPosition) VALUES (%1, '%2')")
                                      .arg(kSpace)
                                      .arg(storedPosition)));
        QVERIFY(m_Database.runSql(
            QStringLiteral("INSERT INTO kl2.tbl_file (SpaceID, Path, Name) VALUES (%1, '', '/')").arg(kSpace)));
    }

    CLogPoller* startPoller()
    {
        auto* poller = new CLogPoller;
        poller->setConnectionSettings(m_Database.settings());
        // A read that could not be stored is taken again after a short pause here.
        poller->setRetryPause(kRetryPause);
        connect(poller, &CLogPoller::doNewMessageFile, this,
                [this](quint32, quint32 spaceID, const QString& file, bool) {
                    if (spaceID == kSpace)
                        m_Queued.append(file);
                });
        return poller;
    }

    void stopPoller(CLogPoller*& poller)
    {
        if (!poller)
            return;
        poller->onTermination();
        QCOMPARE(poller->getState(), int(CLogPoller::eTerminated));
        delete poller;
        poller = nullptr;
    }

    // Every message of 0 .. count - 1 queued exactly once, as a file of the
    // space's message folder with its payload.
    void verifyAllQueuedOnce(int count)
    {
        QCOMPARE(m_Queued.size(), count);
        QCOMPARE(QSet<QString>(m_Queued.begin(), m_Queued.end()).size(), count);
        QCOMPARE(rows(), count);
        const QString folder = CGlobalData::instance()->getDataPath() + QStringLiteral("transferIn/%1/").arg(kSpace);
        for (int n : {0, count / 2, count - 1}) {
            QFile file(folder + QString::fromLatin1(CStandInLog::name(n)));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            QCOMPARE(file.readAll(), CStandInLog::payload(n));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 3000));
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        CNetworkState::instance()->setSyncState(CNetworkState::eSyncOn);
    }

    void cleanupTestCase() { m_Database.stop(); }

    void init()
    {
        QVERIFY(m_Database.clearTables());
        QDir(CGlobalData::instance()->getDataPath() + QStringLiteral("transferIn")).removeRecursively();
        m_Server = new CStandInHostServer();
        QVERIFY(m_Server->start());
        m_Server->addAccount(kRoot, QStringLiteral("7"), kPassword, true);
        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("S7GLOBAL");
        data.spaceURL = QStringLiteral("kl2://7:%1@127.0.0.1:%2%3").arg(kPassword).arg(m_Server->port()).arg(kRoot);
        data.restoreID = 4;
        CExternalSpaceController::instance()->setSpace(kSpace, data);
        CSlotManager::instance()->clear();
        m_Queued.clear();
    }

    void cleanup()
    {
        stopPoller(m_Poller);
        QVERIFY(m_Database.runSql(QStringLiteral("DROP TRIGGER IF EXISTS kl2.refuseSeven")));
        QCOMPARE(m_Server->secretLeaks(), 0);
        QCOMPARE(m_Server->keyCodeFailures(), 0);
        delete m_Server;
        m_Server = nullptr;
        CExternalSpaceController::instance()->removeSpace(kSpace);
    }

    void aLogOfAThousandMessagesIsReadAcrossPagesAndAfterARestart()
    {
        CStandInLog log(m_Server, kRoot);
        log.write(0, 700, 300);
        addSpace(QString());
        m_Poller = startPoller();
        m_Poller->onStartUp();
        QCOMPARE(m_Poller->getState(), int(CLogPoller::ePolling));
        QTRY_COMPARE_WITH_TIMEOUT(m_Queued.size(), 700, kWait);
        // Two closed pages behind, the reader stands in the open one.
        QTRY_COMPARE_WITH_TIMEOUT(position().section(QLatin1Char(':'), 0, 0), QStringLiteral("2"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!m_Server->requests("GET", QStringLiteral("/2.log")).isEmpty(), kWait);
        const QString before = position();
        stopPoller(m_Poller);

        // More messages while it was away; the next start goes on from the
        // stored position and never reads the closed pages again.
        log.write(700, 300, 0);
        m_Server->clearRequests();
        m_Poller = startPoller();
        m_Poller->onStartUp();
        QTRY_COMPARE_WITH_TIMEOUT(m_Queued.size(), 1000, kWait);
        QVERIFY(m_Server->requests("GET", QStringLiteral("/0.log")).isEmpty());
        QVERIFY(m_Server->requests("GET", QStringLiteral("/1.log")).isEmpty());
        QTest::qWait(300);
        verifyAllQueuedOnce(1000);
        const qint64 lastPage = m_Server->file(log.page(QStringLiteral("last"))).size();
        QCOMPARE(position(), QStringLiteral("2:%1").arg(lastPage));
        QVERIFY(before != position());
        QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_transferin WHERE Status = 42")),
                 QStringLiteral("1000"));
    }

    void aFailedStatementNeverSkipsAMessage_data()
    {
        QTest::addColumn<int>("failing");
        // Counted from the first message on: its queue row, then the
        // statements that store its position, then later messages'.
        for (int n : {1, 2, 3, 4, 5, 9, 40})
            QTest::addRow("statement %d", n) << n;
    }

    void aFailedStatementNeverSkipsAMessage()
    {
        QFETCH(int, failing);
        // A skipped message never arrives: the wait ends long before the test's time.
        const int wait = 20000;
        CStandInLog log(m_Server, kRoot);
        log.write(0, 60, 25);
        addSpace(QStringLiteral("0:0"));
        // Each read waits until the statement to fail is armed.
        CStandInHostServer::TRule slow;
        slow.method = "GET";
        slow.action = CStandInHostServer::TRule::eDelay;
        slow.delayMs = 200;
        slow.times = 1;
        m_Server->addRule(slow);
        m_Poller = startPoller();
        m_Poller->onStartUp();
        m_Poller->getDB()->getConnection().failStatement(failing);
        QTRY_VERIFY_WITH_TIMEOUT(m_Poller->getDB()->getConnection().failedByInjection(), wait);
        QTRY_COMPARE_WITH_TIMEOUT(rows(), 60, wait);
        QTRY_COMPARE_WITH_TIMEOUT(position(),
                                  QStringLiteral("2:%1").arg(m_Server->file(log.page(QStringLiteral("last"))).size()),
                                  wait);
        QTest::qWait(300);
        verifyAllQueuedOnce(60);
    }

    void aPositionThatCannotBeStoredPausesOnlyItsSpace_data()
    {
        QTest::addColumn<QString>("refusal");
        // The space's position is refused for good, or the queue row of its messages.
        QTest::newRow("position") << "UPDATE ON kl2.tbl_space FOR EACH ROW IF NEW.ID = 7";
        QTest::newRow("queue row") << "INSERT ON kl2.tbl_transferin FOR EACH ROW IF NEW.SpaceID = 7";
    }

    void aPositionThatCannotBeStoredPausesOnlyItsSpace()
    {
        QFETCH(QString, refusal);
        const quint32 other = 8;
        const QString otherRoot = QStringLiteral("/kl2/S8/");
        m_Server->addAccount(otherRoot, QStringLiteral("8"), kPassword, true);
        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("S8GLOBAL");
        data.spaceURL = QStringLiteral("kl2://8:%1@127.0.0.1:%2%3").arg(kPassword).arg(m_Server->port()).arg(otherRoot);
        data.restoreID = 4;
        CExternalSpaceController::instance()->setSpace(other, data);
        CStandInLog(m_Server, kRoot).write(0, 3, 0);
        CStandInLog otherLog(m_Server, otherRoot);
        otherLog.write(0, 5, 0);
        addSpace(QStringLiteral("0:0"));
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_space (ID, LogPosition) VALUES (8, '0:0')")));
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_file (SpaceID, Path, Name) VALUES (8, '', '/')")));
        QVERIFY(m_Database.runSql(QStringLiteral("DELIMITER //\nCREATE TRIGGER kl2.refuseSeven BEFORE %1 THEN "
                                                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF//\n"
                                                 "DELIMITER ;\n")
                                      .arg(refusal)));
        QList<quint32> queuedFor;
        CMessageCapture capture;
        m_Poller = startPoller();
        connect(m_Poller, &CLogPoller::doNewMessageFile, this,
                [&queuedFor](quint32, quint32 spaceID, const QString&, bool) { queuedFor.append(spaceID); });
        QElapsedTimer clock;
        clock.start();
        m_Poller->onStartUp();

        // The other space is read to its end while the refused one waits.
        QTRY_COMPARE_WITH_TIMEOUT(queuedFor.count(other), 5, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(stored(QStringLiteral("SELECT LogPosition FROM kl2.tbl_space WHERE ID = 8")),
                                  QStringLiteral("0:%1").arg(m_Server->file(otherLog.page(QStringLiteral("last"))).size()),
                                  kWait);
        // Read once at the start and once after each pause, never back to back,
        // and one line tells of each pause.
        QTRY_VERIFY_WITH_TIMEOUT(capture.matching(QStringLiteral("log position of space 7 not stored")).size() >= 2,
                                 kWait);
        QTest::qWait(2 * kRetryPause);
        const qint64 elapsed = clock.elapsed();
        const int pauses = capture.matching(QStringLiteral("log position of space 7 not stored")).size();
        QVERIFY2(pauses >= 2 && pauses <= elapsed / kRetryPause + 1, qPrintable(QString::number(pauses)));
        const int reads = m_Server->requests("GET", QStringLiteral("/S7/")).size();
        QVERIFY2(reads <= 2 * (pauses + 1), qPrintable(QString::number(reads)));
        QCOMPARE(position(), QStringLiteral("0:0"));
        QVERIFY(m_Database.runSql(QStringLiteral("DROP TRIGGER kl2.refuseSeven")));

        // Once the fault is gone the space goes on from where it stood.
        QTRY_COMPARE_WITH_TIMEOUT(position(), QStringLiteral("0:%1").arg(m_Server->file(CStandInLog(m_Server, kRoot).page(QStringLiteral("last"))).size()), kWait);
        QCOMPARE(rows(), 8);
        CExternalSpaceController::instance()->removeSpace(other);
    }

    void positionsMoveAsTheLogReports_data()
    {
        QTest::addColumn<QString>("storedPosition");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("expected");
        QTest::newRow("message") << "7:1234"
                                 << "message" << "7:1354";
        QTest::newRow("page change") << "7:1354"
                                     << "page" << "8:0";
        QTest::newRow("page change on the last page") << "last:20"
                                                      << "page" << "1:0";
        // Two waits for a connection slot in a row give the entry up.
        QTest::newRow("slot skipped") << "7:1234"
                                      << "skip" << "7:1267";
        // A name that is no plain file name is never queued, and nothing moves past it.
        QTest::newRow("unsafe file name") << "7:1234"
                                          << "../../outside" << "7:1234";
    }

    void positionsMoveAsTheLogReports()
    {
        QFETCH(QString, storedPosition);
        QFETCH(QString, report);
        QFETCH(QString, expected);
        addSpace(storedPosition);
        CStandInHostServer::TRule hang;
        hang.method = "GET";
        hang.action = CStandInHostServer::TRule::eHang;
        hang.times = -1;
        m_Server->addRule(hang);
        m_Poller = startPoller();
        QSignalSpy finished(m_Poller, &CLogPoller::doLogFinished);
        m_Poller->onStartUp();
        const QByteArray globalID = QByteArray(32, 'G') + 'M';
        if (report == QLatin1String("message")) {
            m_Poller->onNewMessage(kSpace, QString::fromLatin1(CStandInLog::name(1)), 120, globalID);
            QCOMPARE(m_Queued, QStringList {QString::fromLatin1(CStandInLog::name(1))});
            QCOMPARE(rows(), 1);
            // The 33rd byte of an id is not stored.
            QCOMPARE(stored(QStringLiteral("SELECT GlobalID FROM kl2.tbl_logposition WHERE SpaceID = %1").arg(kSpace)),
                     QString(32, QLatin1Char('G')));
        } else if (report.startsWith(QLatin1String(".."))) {
            m_Poller->onNewMessage(kSpace, report, 120, globalID);
            QVERIFY(m_Queued.isEmpty());
            QCOMPARE(rows(), 0);
        } else if (report == QLatin1String("page")) {
            m_Poller->onChangeLogPage(kSpace);
        } else {
            m_Poller->onLogFailedInternal(kSpace, AProtocol::eMessageWaitForSlot);
            QCOMPARE(position(), storedPosition);
            m_Poller->onLogFailedInternal(kSpace, AProtocol::eMessageWaitForSlot);
            QCOMPARE(finished.count(), 1);
            QCOMPARE(rows(), 0);
        }
        QCOMPARE(position(), expected);
        QCOMPARE(m_Poller->serverList().getSpaceEntry(kSpace).m_LogPosition, expected);
        m_Server->releaseHeld();
    }

    void aCopyOfAStoredMessageNeverMovesIt()
    {
        addSpace(QStringLiteral("7:1234"));
        CStandInHostServer::TRule hang;
        hang.method = "GET";
        hang.action = CStandInHostServer::TRule::eHang;
        hang.times = -1;
        m_Server->addRule(hang);
        m_Poller = startPoller();
        m_Poller->onStartUp();
        const QByteArray globalID = QByteArray(31, 'G') + 'M';
        const QString logged = QStringLiteral("SELECT LogPosition, MsgSize FROM kl2.tbl_logposition WHERE SpaceID = %1")
                                   .arg(kSpace);
        m_Poller->onNewMessage(kSpace, QString::fromLatin1(CStandInLog::name(1)), 120, globalID);
        QCOMPARE(stored(logged), QStringLiteral("7_1234\t120"));
        // The same message again, cut short, further on in the log.
        const QString copyName = QString::fromLatin1(CStandInLog::name(2));
        const QString copyFile =
            CGlobalData::instance()->getDataPath() + QStringLiteral("transferIn/%1/").arg(kSpace) + copyName;
        QDir().mkpath(QFileInfo(copyFile).absolutePath());
        QFile file(copyFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        CMessageCapture capture;
        m_Poller->onNewMessage(kSpace, copyName, 30, globalID);
        QCOMPARE(stored(logged), QStringLiteral("7_1234\t120"));
        QCOMPARE(position(), QStringLiteral("7:1384"));
        QCOMPARE(m_Queued, QStringList {QString::fromLatin1(CStandInLog::name(1))});
        QCOMPARE(rows(), 1);
        QVERIFY(!QFile::exists(copyFile));
        QCOMPARE(capture.messages(QtWarningMsg).size(), 1);
        QVERIFY(capture.contains(QStringLiteral("is stored at \"7:1234\" : its copy at \"7:1354\" is stepped over")));
        m_Server->releaseHeld();
    }

    void aFailedReadMarksTheSpace_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<bool>("disabled");
        QTest::newRow("disabled by owner") << int(AProtocol::eDisabledByOwner) << 2 << true << false;
        QTest::newRow("space has no more host") << int(AProtocol::eSpaceHasNoMoreHost) << 1024 << true << false;
        QTest::newRow("host not reachable") << int(AProtocol::eHostNotReachable) << 0 << false << false;
        QTest::newRow("server panic") << int(AProtocol::eServerPanic) << 0 << true << true;
    }

    void aFailedReadMarksTheSpace()
    {
        QFETCH(int, error);
        QFETCH(int, status);
        QFETCH(bool, reachable);
        QFETCH(bool, disabled);
        addSpace(QStringLiteral("0:0"));
        CStandInHostServer::TRule hang;
        hang.method = "GET";
        hang.action = CStandInHostServer::TRule::eHang;
        hang.times = -1;
        m_Server->addRule(hang);
        m_Poller = startPoller();
        m_Poller->onStartUp();
        QSignalSpy failed(m_Poller, &CLogPoller::doLogFailedInternal);
        QSignalSpy status0(m_Poller, &CLogPoller::doSpaceStatusChanged);
        m_Poller->onLogFailedInternal(kSpace, AProtocol::TInternalErrorType(error));
        const CLogSpaceEntry entry = m_Poller->serverList().getSpaceEntry(kSpace);
        QCOMPARE(entry.m_ServerStatus, status);
        QCOMPARE(entry.m_Disabled, disabled);
        QCOMPARE(entry.m_Failed, !disabled);
        QCOMPARE(m_Poller->serverList().servers().first().m_Reachable, reachable);
        QCOMPARE(failed.count(), disabled ? 0 : 1);
        // The next message of the space clears its error status.
        m_Poller->onNewMessage(kSpace, QString(), 46, QByteArray());
        QCOMPARE(m_Poller->serverList().getSpaceEntry(kSpace).m_ServerStatus, 0);
        QCOMPARE(status0.count(), status ? 1 : 0);
        m_Server->releaseHeld();
    }

    void everySpaceFailingShortensTheIntervalOnce()
    {
        addSpace(QStringLiteral("0:0"));
        CStandInHostServer::TRule busy;
        busy.method = "GET";
        busy.status = 503;
        busy.times = -1;
        m_Server->addRule(busy);
        m_Poller = startPoller();
        QSignalSpy cycle(m_Poller, &CLogPoller::doStartPolling);
        m_Poller->onStartUp();
        QTRY_VERIFY_WITH_TIMEOUT(!cycle.isEmpty() && !cycle.last().first().toBool(), kWait);
        QCOMPARE(m_Poller->serverList().servers().first().m_IntervalFactor, 0.25);
        cycle.clear();
        m_Poller->onSyncNow(true);
        QTRY_VERIFY_WITH_TIMEOUT(!cycle.isEmpty() && !cycle.last().first().toBool(), kWait);
        QCOMPARE(m_Poller->serverList().servers().first().m_IntervalFactor, 1.0);
    }

    void aMalformedPositionOnlySkipsItsSpace()
    {
        addSpace(QStringLiteral("x:5"));
        m_Poller = startPoller();
        QSignalSpy cycle(m_Poller, &CLogPoller::doStartPolling);
        m_Poller->onStartUp();
        // The cycle ends, with the slot given back, once the message poll that
        // runs beside it lets the next step go.
        QTRY_VERIFY_WITH_TIMEOUT(!cycle.isEmpty() && !cycle.last().first().toBool(), kWait);
        QCOMPARE(CSlotManager::instance()->getActiveSlotCount(), 0);
        QVERIFY(m_Server->requests("GET").isEmpty());
        QCOMPARE(position(), QStringLiteral("x:5"));
    }

    void startUpPollsTheSpacesTheDatabaseKnows_data()
    {
        QTest::addColumn<bool>("idsRead");
        QTest::newRow("space ids read") << true;
        // Without the database's ids nothing counts as missing from it.
        QTest::newRow("space ids not read") << false;
    }

    void startUpPollsTheSpacesTheDatabaseKnows()
    {
        QFETCH(bool, idsRead);
        CStandInHostServer other;
        QVERIFY(other.start());
        auto model = [](const QString& url, quint64 restoreID) {
            CExternalSpaceController::TSpaceData data;
            data.spaceURL = url;
            data.restoreID = restoreID;
            return data;
        };
        const QString url = QStringLiteral("kl2://%1:%2@127.0.0.1:%3/kl2/S%1/");
        CExternalSpaceController* spaces = CExternalSpaceController::instance();
        spaces->setSpace(21, model(url.arg(21).arg(kPassword).arg(m_Server->port()), 2));
        spaces->setSpace(22, model(url.arg(22).arg(kPassword).arg(m_Server->port()), 0));
        spaces->setSpace(23, model(url.arg(23).arg(kPassword).arg(other.port()), 2));
        spaces->setSpace(24, model(url.arg(24).arg(kPassword).arg(m_Server->port()), 2));
        for (quint32 id : {21, 22, 23}) {
            QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_space (ID, LogPosition) VALUES (%1, '%2')")
                                          .arg(id)
                                          .arg(id == 21 ? QStringLiteral("3:99") : QString())));
            QVERIFY(m_Database.runSql(
                QStringLiteral("INSERT INTO kl2.tbl_file (SpaceID, Path, Name) VALUES (%1, '', '/')").arg(id)));
        }
        QVERIFY(m_Database.runSql(
            QStringLiteral("INSERT INTO kl2.tbl_transferin (SpaceID, File, Status) VALUES (24, 'OLD', 42)")));
        spaces->removeSpace(kSpace);
        m_Poller = startPoller();
        if (!idsRead)
            m_Poller->getDB()->getConnection().failStatement(1);
        m_Poller->onStartUp();

        const CServerList& list = m_Poller->serverList();
        QCOMPARE(list.servers().size(), 2);
        QCOMPARE(list.getSpaceEntry(21).m_LogPosition, QStringLiteral("3:99"));
        QCOMPARE(list.getSpaceEntry(22).m_SpaceID, quint32(0));
        QCOMPARE(list.getSpaceEntry(23).m_LogPosition, QStringLiteral("0:0"));
        QCOMPARE(list.getSpaceEntry(24).m_SpaceID, idsRead ? quint32(0) : quint32(24));
        QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_transferin WHERE SpaceID = 24")),
                 idsRead ? QStringLiteral("0") : QStringLiteral("1"));
        stopPoller(m_Poller);
        for (quint32 id : {21, 22, 23, 24})
            spaces->removeSpace(id);
    }

    void anAutomaticSyncNowAbortsOnlyAReadThatSleeps_data()
    {
        QTest::addColumn<int>("secondsLater");
        QTest::addColumn<bool>("aborted");
        QTest::newRow("500 s") << 500 << false;
        QTest::newRow("601 s") << 601 << true;
    }

    void anAutomaticSyncNowAbortsOnlyAReadThatSleeps()
    {
        QFETCH(int, secondsLater);
        QFETCH(bool, aborted);
        CStandInLog log(m_Server, kRoot);
        log.write(0, 1, 0);
        addSpace(QStringLiteral("0:0"));
        m_Poller = startPoller();
        QDateTime now = QDateTime::currentDateTime();
        m_Poller->setClock([&now] { return now; });
        QSignalSpy cycle(m_Poller, &CLogPoller::doStartPolling);
        m_Poller->onStartUp();
        // The first cycle reads at once; the read of the next one never gets its answer.
        QTRY_VERIFY_WITH_TIMEOUT(!cycle.isEmpty() && !cycle.last().first().toBool(), kWait);
        CStandInHostServer::TRule hang;
        hang.method = "GET";
        hang.action = CStandInHostServer::TRule::eHang;
        hang.times = -1;
        m_Server->addRule(hang);
        QTRY_VERIFY_WITH_TIMEOUT(cycle.last().first().toBool(), kWait);
        CMessageCapture capture;
        now = now.addSecs(secondsLater);
        m_Poller->onSyncNow(false);
        QCOMPARE(capture.contains(QStringLiteral("Aborting sleeping Request!")), aborted);
        m_Server->releaseHeld();
    }

    void switchingSyncOffStopsTheReadAndOnStartsOne()
    {
        addSpace(QStringLiteral("0:0"));
        CStandInHostServer::TRule hang;
        hang.method = "GET";
        hang.action = CStandInHostServer::TRule::eHang;
        hang.times = -1;
        m_Server->addRule(hang);
        m_Poller = startPoller();
        QSignalSpy done(m_Poller, &CLogPoller::doSyncNowDone);
        m_Poller->onStartUp();
        QTRY_COMPARE_WITH_TIMEOUT(m_Server->requests("GET").size(), 1, kWait);
        QCOMPARE(CSlotManager::instance()->getActiveIDs().contains(0), true);
        // The start-up's first cycle is a sync-now: its end is announced even when it is cut short.
        m_Poller->onSyncStateChanged(false);
        QCOMPARE(done.count(), 1);
        QCOMPARE(CSlotManager::instance()->getActiveIDs().contains(0), false);
        m_Server->releaseHeld();
        // Switched on again it polls on its schedule; a user's sync-now reads at once.
        m_Poller->onSyncStateChanged(true);
        QCOMPARE(m_Poller->getState(), int(CLogPoller::ePolling));
        m_Poller->onSyncNow(true);
        QTRY_COMPARE_WITH_TIMEOUT(m_Server->requests("GET").size(), 2, 20000);
        m_Server->releaseHeld();
    }

    void theMessagePollFollowsUpAndReportsItsServerErrors()
    {
        CExternalSpaceController::instance()->removeSpace(kSpace);
        m_Poller = startPoller();
        CMessageCapture capture;
        m_Poller->onInvitationPollNow();
        QVERIFY(capture.contains(QStringLiteral("LogPoller not ready!")));
        QVERIFY(m_Poller->findChildren<CGetInvitations*>().isEmpty());

        const QString asked = QStringLiteral("getMessage: no registration-server transport");
        m_Poller->onStartUp();
        QCOMPARE(m_Poller->getState(), int(CLogPoller::ePolling));
        QCOMPARE(capture.matching(asked).size(), 1);
        CGetInvitations* poll = m_Poller->findChild<CGetInvitations*>();
        QVERIFY(poll);
        // A reply that brought a message asks again at once.
        emit poll->doInvitationPollFinished(true);
        QCOMPARE(capture.matching(asked).size(), 2);
        QSignalSpy balance(m_Poller, &CLogPoller::doGetNewBalancedRegServerURL);
        emit poll->doInternalError(AProtocol::eServiceUnavailable);
        emit poll->doInternalError(AProtocol::eHostNotReachable);
        QCOMPARE(balance.count(), 1);
        m_Poller->onInvitationPollNow();
        QCOMPARE(capture.matching(asked).size(), 3);
        QCOMPARE(m_Poller->findChildren<CGetInvitations*>().size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_CLogPoller)
#include "tst_CLogPoller.moc"
