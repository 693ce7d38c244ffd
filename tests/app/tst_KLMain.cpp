#include <QtTest>

#include <csignal>

#include "CKorvaluneInstance.h"
#include "CTestServerTools.h"

// Starts of the real program in a home and program folder of their own.
class tst_KLMain : public QObject
{
    Q_OBJECT

private:
    static QString readAll(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }

    static QString tool(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    static QStringList zipEntries(const QString& archive)
    {
        return tool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static QString unzipEntry(const QString& archive, const QString& entry)
    {
        return tool(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, entry});
    }

    // Processes whose command line names the folder: the server of a data
    // folder and its start script both carry it.
    static QList<qint64> processesNaming(const QString& folder)
    {
        return CTestServerTools::processesNaming(QFile::encodeName(QDir::cleanPath(folder)));
    }

    static QStringList splashTexts(const QString& log)
    {
        QStringList texts;
        const QRegularExpression pattern(QStringLiteral("splash: (.*)$"), QRegularExpression::MultilineOption);
        QRegularExpressionMatchIterator it = pattern.globalMatch(log);
        while (it.hasNext())
            texts << it.next().captured(1).trimmed();
        return texts;
    }

private slots:
    // One run through the whole life of an instance: its start, a second
    // start that wakes it, and the stop request.
    void firstStartWakeUpAndShutdown()
    {
        CKorvaluneInstance instance;
        QVERIFY(instance.isValid());
        QProcess* first = instance.start();
        QVERIFY2(instance.waitForLog(QStringLiteral("received StartUpEvent")), qPrintable(instance.mainLog()));

        // The pid file: "kl2_<pid>.pid" holding exactly the program's name.
        const QString pidFile = QStringLiteral("kl2_%1.pid").arg(first->processId());
        QCOMPARE(instance.pidFiles(), QStringList() << pidFile);
        QFile pid(instance.dataPath() + pidFile);
        QVERIFY(pid.open(QIODevice::ReadOnly));
        QCOMPARE(pid.readAll(), QByteArray("Korvalune"));

        // The steps of a start without an account, announced in order.
        const QStringList expected = {
            QStringLiteral("Pruefe Startup Settings..."),
            QStringLiteral("Pruefe Registrierungsdaten..."),
            QStringLiteral("Pruefe Datenbank Version..."),
            QStringLiteral("Pruefe auf Datenbankwiederherstellung..."),
            QStringLiteral("Pruefe Updates..."),
            QStringLiteral("Starte Datenbank..."),
            QStringLiteral("Pruefe Client und Server Version..."),
            QStringLiteral("Konsistenzcheck..."),
            QStringLiteral("Pruefe Server-Zugangs-Dateien..."),
            QStringLiteral("Pruefe WebDAV Parameter..."),
            QStringLiteral("Initialisiere Daten..."),
            QStringLiteral("Pruefe Spaces..."),
            QStringLiteral("Initialisiere Anwendung..."),
            QStringLiteral("Fertig..."),
        };
        QCOMPARE(splashTexts(instance.mainLog()), expected);
        // The core starts after the sequence, from the low-priority event.
        const QString log = instance.mainLog();
        QVERIFY(log.indexOf(QStringLiteral("] ready")) < log.indexOf(QStringLiteral("core started")));
        // The supervisor runs the archive manager, which starts its clean-up timer.
        QVERIFY(!log.contains(QStringLiteral("module missing, skipped: m_ArchiveManager")));
        QVERIFY2(log.contains(QRegularExpression(QStringLiteral("CArchiveManager\\.cpp : \\d+ : startUp \\]"))),
                 qPrintable(log));

        // A second start hands "Wake up!" over and ends with 1.
        QCOMPARE(instance.run(), 1);
        QVERIFY(instance.waitForLog(QStringLiteral("message of a later start: Wake up!"), 10000));
        QVERIFY(instance.waitForLog(QStringLiteral("activateWindow"), 10000));
        QCOMPARE(first->state(), QProcess::Running);

        // "shutdown" in any letter case signals the instance and ends with 1;
        // the instance ends with 0 and takes its pid file along.
        const QString serverPidFile = instance.dataPath() + QStringLiteral("mysql/data/Korvalune2Database.pid");
        const qint64 server = readAll(serverPidFile).trimmed().toLongLong();
        QVERIFY2(CTestServerTools::isAlive(server), qPrintable(serverPidFile));
        QCOMPARE(instance.run(QStringList() << QStringLiteral("ShutDown")), 1);
        QVERIFY(first->waitForFinished(60000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);
        QVERIFY(instance.pidFiles().isEmpty());
        // The run took its database server down (launched, not awaited, at
        // its end): no process of the data folder is left, and this is
        // checked before the instance's own clean-up would stop one.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(serverPidFile) && !CTestServerTools::isAlive(server), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(processesNaming(instance.dataPath() + QStringLiteral("mysql/data")),
                                  QList<qint64>(), 30000);
        QCOMPARE(instance.mainLog().count(QStringLiteral("no registration-server threads")), 1);
        QVERIFY(instance.mainLog().contains(QStringLiteral("Stop logging")));
    }

    void shutdownWithoutInstance()
    {
        CKorvaluneInstance instance;
        QCOMPARE(instance.run(QStringList() << QStringLiteral("shutdown") << QStringLiteral("other")), 0);
        QVERIFY(instance.pidFiles().isEmpty());
        QVERIFY(QDir(instance.dataPath() + QStringLiteral("logs")).entryList(QDir::Files).isEmpty());
    }

    // A pid file left by a crash whose number now belongs to another program.
    void stalePidFileOfUnrelatedProcess()
    {
        CKorvaluneInstance instance;
        QProcess sleeper;
        sleeper.start(QStringLiteral("sleep"), QStringList() << QStringLiteral("60"));
        QVERIFY(sleeper.waitForStarted());
        QDir().mkpath(instance.dataPath());
        const QString stale = instance.dataPath() + QStringLiteral("kl2_%1.pid").arg(sleeper.processId());
        QFile file(stale);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Korvalune");
        file.close();

        QCOMPARE(instance.run(QStringList() << QStringLiteral("shutdown")), 0);
        QVERIFY(!QFileInfo::exists(stale));
        QCOMPARE(sleeper.state(), QProcess::Running);
        sleeper.kill();
        sleeper.waitForFinished();
    }

    void autostartShowsNoSplashAndSigTermEndsTheRun()
    {
        CKorvaluneInstance instance;
        QProcess* process = instance.start(QStringList() << QStringLiteral("AUTOSTART"));
        QVERIFY2(instance.waitForLog(QStringLiteral("core started")), qPrintable(instance.mainLog()));
        QVERIFY(splashTexts(instance.mainLog()).isEmpty());
        QVERIFY(instance.mainLog().contains(QStringLiteral("start-up step: Fertig...")));

        ::kill(pid_t(process->processId()), SIGTERM);
        QVERIFY(process->waitForFinished(60000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
        QCOMPARE(instance.mainLog().count(QStringLiteral("no registration-server threads")), 1);
        QVERIFY(instance.pidFiles().isEmpty());
    }

    // Two starts at the same moment: one runs, the other hands over or ends.
    void simultaneousStartsRunOnce()
    {
        CKorvaluneInstance instance;
        QProcess* a = instance.start();
        QProcess* b = instance.start();
        QVERIFY(instance.waitForLog(QStringLiteral("core started")));
        // The one that lost ends by itself, with 1 (handed over) or 0 (the
        // winner was not listening yet); the winner keeps running.
        QProcess* loser = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((loser = a->state() == QProcess::NotRunning ? a
                                          : b->state() == QProcess::NotRunning ? b
                                                                               : nullptr) != nullptr,
                                 30000);
        QProcess* winner = loser == a ? b : a;
        QVERIFY(loser->exitCode() == 0 || loser->exitCode() == 1);
        QCOMPARE(winner->state(), QProcess::Running);
        QCOMPARE(instance.pidFiles().size(), 1);
        QCOMPARE(instance.stop(winner), 0);
    }

    void startWithoutGuiAndAccountEndsAtRegistration()
    {
        CKorvaluneInstance instance;
        // The group "general" in the form the preferences read it back
        // (Qt writes it as "%General", which reads back as "General").
        QDir().mkpath(QFileInfo(instance.settingsFile()).path());
        QFile settings(instance.settingsFile());
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[%67eneral]\nstartGUI=false\n");
        settings.close();
        QCOMPARE(instance.run(), 1);
        const QString log = instance.mainLog();
        QVERIFY(log.contains(QStringLiteral("start-up step: Pruefe Registrierungsdaten...")));
        QVERIFY(!log.contains(QStringLiteral("start-up step: Pruefe Datenbank Version...")));
        QVERIFY(instance.pidFiles().isEmpty());
    }

    // The previous run's log folder becomes "logs_old" with a copy of the
    // database server's error log, and is zipped into the backup folder.
    void previousLogsAreKept()
    {
        CKorvaluneInstance instance;
        QProcess* first = instance.start(QStringList() << QStringLiteral("autostart"));
        QVERIFY(instance.waitForLogOf(first, QStringLiteral("core started")));
        // A first start has no previous logs to keep.
        QVERIFY(QDir(instance.dataPath() + QStringLiteral("logs_backup")).entryList(QDir::Files).isEmpty());
        QCOMPARE(instance.stop(first), 0);
        const QString firstLog = instance.mainLog();
        // The server's own shutdown writes to its error log until it has gone.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(instance.dataPath() + QStringLiteral("mysql/data/Korvalune2Database.pid")),
                                 60000);
        QDir().mkpath(instance.dataPath() + QStringLiteral("mysql/data"));
        QFile errorLog(instance.dataPath() + QStringLiteral("mysql/data/Korvalune2DataBase.err"));
        QVERIFY(errorLog.open(QIODevice::WriteOnly));
        errorLog.write("server said something\n");
        errorLog.close();

        // Started right after the quit, while the first run's server may
        // still be on its way down.
        QProcess* second = instance.start(QStringList() << QStringLiteral("autostart"));
        QVERIFY(instance.waitForLogOf(second, QStringLiteral("core started")));
        const QDir backups(instance.dataPath() + QStringLiteral("logs_backup"));
        QTRY_COMPARE_WITH_TIMEOUT(backups.entryList(QDir::Files).size(), 1, 30000);
        const QString archive = backups.absoluteFilePath(backups.entryList(QDir::Files).first());
        QCOMPARE(instance.stop(second), 0);

        QMap<QString, QString> entries;
        for (const QString& entry : zipEntries(archive))
            entries.insert(QFileInfo(entry).fileName(), unzipEntry(archive, entry));
        QCOMPARE(entries.value(QStringLiteral("MainThread_log.log")), firstLog);
        // The server's start script may still add its last line after the server has gone.
        QVERIFY(entries.value(QStringLiteral("Korvalune2DataBase.err")).startsWith(QStringLiteral("server said something\n")));
        QVERIFY(!QFileInfo::exists(instance.dataPath() + QStringLiteral("logs_old")));
    }
};

QTEST_GUILESS_MAIN(tst_KLMain)
#include "tst_KLMain.moc"
