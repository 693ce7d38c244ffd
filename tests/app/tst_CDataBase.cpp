#include <QtTest>

#include <csignal>
#include <thread>

#include "CMessageCapture.h"
#include "CTestInstallation.h"
#include "CTestServerTools.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "app/CDataBase.h"
#include "system/CProcess.h"

namespace
{
QString commandLineOf(qint64 pid)
{
    return QString::fromLocal8Bit(CTestServerTools::argumentsOf(pid).join(' '));
}
} // namespace

// The control of the installation's own database server, on a real server
// started from the program folder's data template: start, recognition of a
// running server, stop, versions, the repair of marked tables, the recovery
// wait, and the start after a killed server. The cases build on each other in
// their order.
class tst_CDataBase : public QObject
{
    Q_OBJECT

private:
    CTestInstallation m_Installation;
    QList<qint64> m_Started;

    static CDataBase* dataBase() { return CDataBase::instance(); }
    QString pidFile() const { return m_Installation.serverDataPath() + QStringLiteral("Korvalune2Database.pid"); }
    QString repairMarker() const { return m_Installation.serverDataPath() + QStringLiteral("vxxt/repair-pending"); }
    QString recoveryFile() const { return m_Installation.serverDataPath() + QStringLiteral("recovery-progress"); }

    static bool writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

    QString sql(const QString& statement)
    {
        QString output;
        if (!m_Installation.runSql(statement, &output))
            return QStringLiteral("error: ") + m_Installation.lastError();
        return output.trimmed();
    }

    qint64 startSleep()
    {
        qint64 pid = 0;
        CProcess::startDetached(QStringLiteral("sleep"), {QStringLiteral("30")}, QString(), pid);
        m_Started << pid;
        return pid;
    }

    // A process that shows the server program of this program folder and
    // names a data folder, as a server of another home would.
    qint64 startServerLookAlike(const QString& dataFolder)
    {
        const QString program =
            CGlobalData::instance()->getDatabaseBinPath(true) + CGlobalData::getDatabaseServerProgram(false);
        qint64 pid = 0;
        CProcess::startDetached(QStringLiteral("python3"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import os,sys; os.execv('/bin/bash', [sys.argv[1], '-c', "
                                                "'sleep 30; true', sys.argv[2]])"),
                                 program, QStringLiteral("--datadir=") + dataFolder},
                                QString(), pid);
        m_Started << pid;
        return pid;
    }

    // The processes whose command line names the server data folder: its
    // server and its start script.
    QList<qint64> processesOfTheDataFolder() const
    {
        return CTestServerTools::processesNaming(QFile::encodeName(QDir::cleanPath(m_Installation.serverDataPath())));
    }

    static QList<int> killDelays()
    {
        // The whole loop on request; a few of its delays by default.
        if (qEnvironmentVariableIsSet("KL_LONG_TESTS")) {
            QList<int> delays;
            for (int ms = 0; ms <= 300; ms += 25)
                delays << ms;
            return delays;
        }
        return {0, 300};
    }

    static QStringList arguments(const QSignalSpy& spy)
    {
        QStringList texts;
        for (const QList<QVariant>& call : spy)
            texts << call.first().toString();
        return texts;
    }

    QStringList tablesOfSchemaFolder() const
    {
        QStringList tables;
        for (const QString& file :
             QDir(m_Installation.serverDataPath() + QStringLiteral("kl2")).entryList({QStringLiteral("tbl_*.ibd")}))
            tables << file.chopped(4);
        return tables;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Installation.prepare(), qPrintable(m_Installation.lastError()));
        QCOMPARE(CGlobalData::instance()->getApplicationPath(), m_Installation.programPath());
        QCOMPARE(CGlobalData::instance()->getDataPath(), m_Installation.dataPath());
        CDataBase::TTimings timings;
        timings.m_PauseAfterLaunchMs = 200;
        timings.m_VersionIntervalMs = 200;
        dataBase()->setTimings(timings);
    }

    void cleanupTestCase()
    {
        for (qint64 pid : qAsConst(m_Started))
            ::kill(pid_t(pid), SIGKILL);
        dataBase()->shutDown(true);
        QVERIFY(m_Installation.stopServer());
    }

    void firstStartUnpacksTheTemplate()
    {
        QVERIFY(!QFileInfo::exists(m_Installation.serverDataPath()));
        QVERIFY(!dataBase()->isRunning());
        QVERIFY(dataBase()->startUp());
        QVERIFY(QFileInfo::exists(m_Installation.socketPath()));
        QVERIFY(QFileInfo::exists(m_Installation.databasePath() + QStringLiteral("klstart.ini")));
        QVERIFY(dataBase()->isRunning());
        QString version;
        QVERIFY(dataBase()->getServerVersion(version));
        QVERIFY2(version.startsWith(QLatin1String("10.11.")), qPrintable(version));
        QVERIFY(!version.contains(QLatin1Char('-')));
        QCOMPARE(sql(QStringLiteral("SELECT @@version")).split(QLatin1Char('-')).first(), version);
        // The server runs under its own name from the program folder.
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(m_Installation.serverPid()));
        QVERIFY(cmdline.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLocal8Bit(cmdline.readAll().split('\0').first()),
                 m_Installation.programPath() + QStringLiteral("mysql/bin/Korvalune2Database"));
        QVERIFY(sql(QStringLiteral("SHOW TABLES")).contains(QStringLiteral("tbl_file")));
        // The built-in login reaches the server through the socket alone.
        QCOMPARE(sql(QStringLiteral("SELECT Host FROM mysql.global_priv WHERE User = 'root'")), QStringLiteral("localhost"));
        QCOMPARE(sql(QStringLiteral("SELECT @@skip_networking")), QStringLiteral("1"));
    }

    void runningServerIsUsed()
    {
        const qint64 server = m_Installation.serverPid();
        const qint64 script = m_Installation.startScriptPid();
        QVERIFY(server > 0 && script > 0);
        QVERIFY(dataBase()->startUp());
        QCOMPARE(m_Installation.serverPid(), server);
        QCOMPARE(m_Installation.startScriptPid(), script);
        // The program folder links the server's program: the walk knows a
        // process by its exe link alone, so it finds the server by the file
        // the link names (other servers of that program are found too).
        const QFileInfo program(
            QFileInfo(m_Installation.programPath() + QStringLiteral("mysql/bin/Korvalune2Database")).canonicalFilePath());
        QList<qint64> pids;
        QVERIFY(CProcess::getProcessIDs(program.fileName(), pids, QString(), program.absolutePath() + QLatin1Char('/')));
        QVERIFY(pids.contains(server));
    }

    void serverFoundWithoutPidFile()
    {
        const QString aside = pidFile() + QStringLiteral(".aside");
        QVERIFY(QFile::rename(pidFile(), aside));
        QVERIFY(dataBase()->isRunning());
        QVERIFY(QFile::rename(aside, pidFile()));
    }

    void clientVersionOfConnectorC()
    {
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"), QStringLiteral("import ctypes; f=ctypes.CDLL('libmariadb.so.3')."
                                                           "mysql_get_client_info; f.restype=ctypes.c_char_p; "
                                                           "print(f().decode())")});
        QVERIFY(python.waitForFinished(10000));
        const QString expected = QString::fromLatin1(python.readAllStandardOutput()).trimmed();
        QVERIFY(!expected.isEmpty());
        QString version = QStringLiteral("x");
        QVERIFY(dataBase()->getClientVersion(version));
        QCOMPARE(version, expected);
        QVERIFY(dataBase()->isClientConnectorC());
    }

    void versionRule_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("connectorC");
        QTest::addColumn<bool>("match");
        QTest::newRow("server's own client, equal") << "5.1.41" << "5.1.41" << false << true;
        QTest::newRow("server's own client, other") << "5.1.41" << "5.1.40" << false << false;
        QTest::newRow("Connector/C, supported server") << "3.3.20" << "10.11.19" << true << true;
        QTest::newRow("Connector/C, newer server") << "3.4.1" << "11.4.2" << true << true;
        QTest::newRow("Connector/C, old server") << "3.3.20" << "10.6.18" << true << false;
        QTest::newRow("old Connector/C") << "2.3.7" << "10.11.19" << true << false;
        QTest::newRow("no server version") << "3.3.20" << "" << true << false;
    }

    void versionRule()
    {
        QFETCH(QString, client);
        QFETCH(QString, server);
        QFETCH(bool, connectorC);
        QFETCH(bool, match);
        QCOMPARE(CDataBase::versionsMatch(client, server, connectorC), match);
    }

    void markedTablesAreRepaired_data()
    {
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<QStringList>("progress");
        QTest::newRow("three tables")
            << QByteArray("tbl_file tbl_space\n\ttbl_user")
            << QStringList{QStringLiteral("repairing table: tbl_file [1/3] 0%"),
                           QStringLiteral("repairing table: tbl_space [2/3] 33%"),
                           QStringLiteral("repairing table: tbl_user [3/3] 66%")};
        QTest::newRow("text up to a zero byte") << QByteArray("  tbl_key \0tbl_file", 19)
                                                << QStringList{QStringLiteral("repairing table: tbl_key [1/1] 0%")};
        QTest::newRow("empty") << QByteArray() << QStringList();
    }

    void markedTablesAreRepaired()
    {
        QFETCH(QByteArray, marker);
        QFETCH(QStringList, progress);
        QVERIFY(writeFile(repairMarker(), marker));
        QSignalSpy spy(dataBase(), &CDataBase::repairProgress);
        QVERIFY(dataBase()->checkForRepairPending());
        QCOMPARE(arguments(spy), progress);
        QVERIFY(!QFileInfo::exists(repairMarker()));
    }

    void foreignTableNamesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("marker");
        QTest::newRow("statement") << QByteArray("tbl_file;DROP\tTABLE tbl_file");
        QTest::newRow("quote") << QByteArray("tbl_file`");
        QTest::newRow("other schema") << QByteArray("mysql.user");
        QTest::newRow("no such table") << QByteArray("tbl_space tbl_nothere");
    }

    void foreignTableNamesAreRefused()
    {
        QFETCH(QByteArray, marker);
        QVERIFY(writeFile(repairMarker(), marker));
        QSignalSpy spy(dataBase(), &CDataBase::repairProgress);
        CMessageCapture capture;
        QVERIFY(!dataBase()->checkForRepairPending());
        QVERIFY(spy.isEmpty());
        QVERIFY(capture.contains(QStringLiteral("refusing to repair table")));
        QVERIFY(QFileInfo::exists(repairMarker()));
        QVERIFY(sql(QStringLiteral("SHOW TABLES")).contains(QStringLiteral("tbl_file")));
        QVERIFY(QFile::remove(repairMarker()));
    }

    void recoveryWaitEndsAtItsTime()
    {
        QVERIFY(writeFile(recoveryFile(), "42\n"));
        QSignalSpy spy(dataBase(), &CDataBase::recoveryProgress);
        QElapsedTimer timer;
        timer.start();
        dataBase()->checkForRecovery(500);
        QVERIFY(timer.elapsed() >= 450);
        QVERIFY(timer.elapsed() < 3000);
        QVERIFY(!spy.isEmpty());
        QCOMPARE(spy.first().first().toString(), QStringLiteral("recovering database: 42%"));
    }

    void recoveryWaitWithoutLimitEndsWithTheFile()
    {
        QVERIFY(writeFile(recoveryFile(), "7"));
        std::thread remover([this] {
            QThread::msleep(300);
            QFile::remove(recoveryFile());
        });
        QElapsedTimer timer;
        timer.start();
        dataBase()->checkForRecovery(-1);
        remover.join();
        QVERIFY(timer.elapsed() >= 250);
        QVERIFY(timer.elapsed() < 5000);
    }

    void recoveryOfTheErrorLog_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<bool>("recovering");
        QTest::addColumn<QString>("progress");
        const QString start = QStringLiteral("[Note] InnoDB: Starting crash recovery from checkpoint LSN=409636447\n");
        const QString end = QStringLiteral("[Note] InnoDB: End of log at LSN=411460409\n");
        const QString ready = QStringLiteral("[Note] /x/Korvalune2Database: ready for connections.\n");
        QTest::newRow("clean start") << QStringLiteral("[Note] InnoDB: End of log at LSN=44910\n") + ready << false << "";
        QTest::newRow("reading the log") << start << true << "0";
        QTest::newRow("applying the log") << start + end << true << "50";
        QTest::newRow("recovered") << start + end + ready << false << "";
        QTest::newRow("second crash") << start + end + ready + start << true << "0";
    }

    void recoveryOfTheErrorLog()
    {
        QFETCH(QString, log);
        QFETCH(bool, recovering);
        QFETCH(QString, progress);
        QString figure;
        QCOMPARE(CDataBase::recoveryReported(log, figure), recovering);
        QCOMPARE(figure, progress);
    }

    void stopEndsTheServer()
    {
        QVERIFY(dataBase()->shutDown(true));
        QTRY_VERIFY_WITH_TIMEOUT(!dataBase()->isRunning(), 30000);
        QVERIFY(!QFileInfo::exists(pidFile()));
        QTRY_VERIFY_WITH_TIMEOUT(m_Installation.startScriptPid() == 0, 30000);
        // Nothing runs: true at once.
        QElapsedTimer timer;
        timer.start();
        QVERIFY(dataBase()->shutDown(true));
        QVERIFY(timer.elapsed() < 1000);
    }

    // The program folder is shared by every home on the machine: a server of
    // it that serves another data folder is not this installation's.
    void serverOfAnotherDataFolderIsNotThisOne()
    {
        QVERIFY(!dataBase()->isRunning());
        const qint64 other = startServerLookAlike(QStringLiteral("/tmp/another-home/.kl2/mysql/data"));
        QVERIFY(other > 0);
        const QString program =
            CGlobalData::instance()->getDatabaseBinPath(true) + CGlobalData::getDatabaseServerProgram(false);
        // Once the look-alike runs under the program's name.
        QTRY_VERIFY_WITH_TIMEOUT(commandLineOf(other).startsWith(program), 5000);
        // Also when its number is in this data folder's pid file.
        QVERIFY(writeFile(pidFile(), QByteArray::number(other) + '\n'));
        QVERIFY(!dataBase()->isRunning());
        QVERIFY(!QFileInfo::exists(pidFile()));
        QFile::remove(repairMarker());

        const QString dataFolder = m_Installation.serverDataPath();
        const qint64 own = startServerLookAlike(dataFolder.left(dataFolder.size() - 1));
        QTRY_VERIFY_WITH_TIMEOUT(commandLineOf(own).startsWith(program), 5000);
        QVERIFY(dataBase()->isRunning());
        ::kill(pid_t(own), SIGKILL);
        ::kill(pid_t(other), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(!dataBase()->isRunning(), 5000);
    }

    // The script of a server that stopped lingers for a moment; had the new
    // server written its pid file meanwhile, the script would start its own
    // server again beside it. A start waits until no such script runs, after
    // its own shutdown as after one of an earlier run.
    void startWaitsForTheScriptOfAStoppedServer_data()
    {
        QTest::addColumn<bool>("ownShutdown");
        QTest::newRow("shut down by this process") << true;
        QTest::newRow("shut down by another process") << false;
    }

    void startWaitsForTheScriptOfAStoppedServer()
    {
        QFETCH(bool, ownShutdown);
        if (!dataBase()->isRunning())
            QVERIFY(dataBase()->startUp());
        QVERIFY(ownShutdown ? dataBase()->shutDown(true) : m_Installation.stopServer());
        QTRY_VERIFY_WITH_TIMEOUT(!dataBase()->isRunning(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(m_Installation.startScriptPid() == 0, 30000);

        const QString dataFolder = m_Installation.serverDataPath();
        QProcess lingering;
        lingering.start(QStringLiteral("bash"),
                        {QStringLiteral("-c"), QStringLiteral("sleep 5; true"),
                         CGlobalData::instance()->getDatabaseBinPath(true) +
                             CGlobalData::getDatabaseServerProgram(true),
                         QStringLiteral("--datadir=") + dataFolder.left(dataFolder.size() - 1)});
        QVERIFY(lingering.waitForStarted());
        QStringList waits;
        {
            CMessageCapture capture;
            QVERIFY(dataBase()->startUp());
            waits = capture.matching(QStringLiteral("start script still running:"));
        }
        QVERIFY(!waits.isEmpty());
        // Ended, though its end may not have been noticed yet.
        QVERIFY(lingering.state() == QProcess::NotRunning || lingering.waitForFinished(1000));
        QVERIFY(dataBase()->isRunning());
        QVERIFY(dataBase()->shutDown(true));
        QTRY_VERIFY_WITH_TIMEOUT(m_Installation.startScriptPid() == 0, 30000);
    }

    void nothingToWaitForWithoutServer()
    {
        QVERIFY(writeFile(recoveryFile(), "10"));
        QSignalSpy recovery(dataBase(), &CDataBase::recoveryProgress);
        dataBase()->checkForRecovery(5000);
        QVERIFY(recovery.isEmpty());
        QVERIFY(QFile::remove(recoveryFile()));
        QVERIFY(writeFile(repairMarker(), "tbl_file"));
        QVERIFY(!dataBase()->checkForRepairPending());
        QVERIFY(QFile::remove(repairMarker()));
    }

    void stalePidFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("killed");
        QTest::newRow("not a number") << "garbage" << false;
        QTest::newRow("zero") << "zero" << false;
        QTest::newRow("ended process") << "dead" << true;
        QTest::newRow("unrelated live process") << "live" << true;
    }

    void stalePidFiles()
    {
        QFETCH(QString, kind);
        QFETCH(bool, killed);
        QByteArray text = "abc";
        if (kind == QLatin1String("zero"))
            text = "0";
        if (kind == QLatin1String("dead") || kind == QLatin1String("live")) {
            const qint64 pid = startSleep();
            QVERIFY(pid > 0);
            if (kind == QLatin1String("dead")) {
                ::kill(pid_t(pid), SIGKILL);
                QVERIFY(CProcess::waitForProcessStopped(pid, 5000));
            }
            text = QByteArray::number(pid) + '\n';
        }
        QVERIFY(writeFile(pidFile(), text));
        QVERIFY(!dataBase()->isRunning());
        QVERIFY(!QFileInfo::exists(pidFile()));
        // A pid file left by a process that is gone: the server was killed.
        QCOMPARE(QFileInfo::exists(repairMarker()), killed);
        if (killed) {
            QFile marker(repairMarker());
            QVERIFY(marker.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromLatin1(marker.readAll()).split(QLatin1Char(' ')), tablesOfSchemaFolder());
            marker.close();
            QVERIFY(marker.remove());
        }
    }

    void killedServerIsRepairedAtTheNextStart()
    {
        QVERIFY(dataBase()->startUp());
        QCOMPARE(sql(QStringLiteral("INSERT INTO tbl_apiconfig (ConfigFile) VALUES ('before the crash'); "
                                    "SELECT COUNT(*) FROM tbl_apiconfig")),
                 QStringLiteral("1"));
        QVERIFY(m_Installation.killServer());
        QVERIFY(QFileInfo::exists(pidFile()));

        QSignalSpy repair(dataBase(), &CDataBase::repairProgress);
        QVERIFY(dataBase()->startUp());
        const QStringList tables = tablesOfSchemaFolder();
        QCOMPARE(repair.count(), tables.size());
        QCOMPARE(repair.first().first().toString(),
                 QStringLiteral("repairing table: %1 [1/%2] 0%").arg(tables.first()).arg(tables.size()));
        QVERIFY(!QFileInfo::exists(repairMarker()));
        QCOMPARE(sql(QStringLiteral("SELECT ConfigFile FROM tbl_apiconfig")), QStringLiteral("before the crash"));
    }

    // The server dies and the program is asked to stop a moment later: its
    // start script would start the server again after the shutdown found
    // nothing to stop. The shutdown ends the script and stops a server it
    // started, so that nothing of the data folder is left.
    void killedServerAndAStopRightAfterLeaveNoProcess()
    {
        for (const int delay : killDelays()) {
            if (!dataBase()->isRunning())
                QVERIFY(dataBase()->startUp());
            const qint64 server = m_Installation.serverPid();
            QVERIFY(server > 0 && m_Installation.startScriptPid() > 0);
            ::kill(pid_t(server), SIGKILL);
            QThread::msleep(ulong(delay));
            QVERIFY(dataBase()->shutDown(false));
            QTRY_VERIFY2_WITH_TIMEOUT(processesOfTheDataFolder().isEmpty(),
                                      qPrintable(QStringLiteral("delay %1 ms").arg(delay)), 30000);
            // Nothing is left to start one later.
            QTest::qWait(1500);
            QVERIFY2(processesOfTheDataFolder().isEmpty(), qPrintable(QStringLiteral("delay %1 ms").arg(delay)));
        }
    }

    void startUpBackupOncePerStart()
    {
        CIniFileSettings::instance()->setGroupValues(QStringLiteral("general"),
                                                     {{QStringLiteral("backupDBAtStartUp"), true}});
        QVERIFY(CIniFileSettings::instance()->getBackupDBAtStartUp());
        const qint64 before = m_Installation.serverPid();
        QVERIFY(dataBase()->startUp());
        // The backup stopped the running server, so it was started again.
        QVERIFY(m_Installation.serverPid() != before);
        QVERIFY(dataBase()->isBackupDone());
        const QString archive = m_Installation.dataPath() + QStringLiteral("dbBackup/mysql.zip");
        QVERIFY(QFileInfo::exists(archive));
        const QDateTime written = QFileInfo(archive).lastModified();
        QVERIFY(dataBase()->startUp());
        QCOMPARE(QFileInfo(archive).lastModified(), written);
        QVERIFY(dataBase()->shutDown(true));
        QVERIFY(!dataBase()->isBackupDone());
        CIniFileSettings::instance()->setGroupValues(QStringLiteral("general"),
                                                     {{QStringLiteral("backupDBAtStartUp"), false}});
    }

    // With a password the admin program reads it from a file of the user's
    // own; the file does not outlive the shutdown that needed it. Runs last:
    // the server keeps the password.
    void adminPasswordFileIsRemovedAfterUse()
    {
        if (!dataBase()->isRunning())
            QVERIFY(dataBase()->startUp());
        const QString file = m_Installation.databasePath() + QStringLiteral("admin.cnf");
        QCOMPARE(sql(QStringLiteral("ALTER USER 'root'@'localhost' IDENTIFIED BY 'pa\"ss'; SELECT 1")),
                 QStringLiteral("1"));
        CIniFileSettings::instance()->setDatabasePassword(QStringLiteral("pa\"ss"));

        // Awaited: gone when the shutdown returns.
        QVERIFY(dataBase()->shutDown(true));
        QTRY_VERIFY_WITH_TIMEOUT(!dataBase()->isRunning(), 30000);
        QVERIFY(!QFileInfo::exists(file));

        // Not awaited: gone once the admin program has ended; one left by a
        // killed earlier run goes with the next start.
        QVERIFY(dataBase()->startUp());
        QVERIFY(dataBase()->shutDown(false));
        if (QFileInfo::exists(file))
            QCOMPARE(QFileInfo(file).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ReadUser | QFileDevice::WriteUser),
                     QFileDevice::Permissions());
        dataBase()->removeAdminPasswordFile(30000);
        QVERIFY(!QFileInfo::exists(file));
        QTRY_VERIFY_WITH_TIMEOUT(!dataBase()->isRunning(), 30000);
        QVERIFY(writeFile(file, "[client]\npassword=\"left behind\"\n"));
        QVERIFY(dataBase()->startUp());
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(dataBase()->shutDown(true));
        QVERIFY(!QFileInfo::exists(file));
        CIniFileSettings::instance()->setDatabasePassword(QString());
    }
};

QTEST_GUILESS_MAIN(tst_CDataBase)
#include "tst_CDataBase.moc"
