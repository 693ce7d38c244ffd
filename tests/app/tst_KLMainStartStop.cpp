#include <QtTest>

#include <csignal>

#include "CKorvaluneInstance.h"
#include "dbapi/CDBSchema.h"

// Starts of the real program that are stopped or killed at a moment of their
// choosing: a stop request at any moment of the first start, a first start
// killed at any moment, and a database server killed right before the
// program is stopped. Each ends with nothing of the data folder left running.
//
// Each loop runs a few of its delays by default; KL_LONG_TESTS runs them all.
class tst_KLMainStartStop : public QObject
{
    Q_OBJECT

private:
    static bool longRun() { return qEnvironmentVariableIsSet("KL_LONG_TESTS"); }

    static QList<int> delays(int from, int to, int step, const QList<int>& someOfThem)
    {
        if (!longRun())
            return someOfThem;
        QList<int> all;
        for (int ms = from; ms <= to; ms += step)
            all << ms;
        return all;
    }

    static bool isRunning(qint64 pid)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        return pid > 0 && status.open(QIODevice::ReadOnly) && !status.readAll().contains("State:\tZ");
    }

    // The processes whose command line names the folder: the database server
    // of a data folder and its start script both carry it.
    static QList<qint64> processesNaming(const QString& folder)
    {
        QList<qint64> pids;
        const QByteArray name = QFile::encodeName(QDir::cleanPath(folder));
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            bool ok = false;
            const qint64 pid = entry.toLongLong(&ok);
            if (!ok || !isRunning(pid))
                continue;
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
            if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(name))
                pids << pid;
        }
        return pids;
    }

    static QString serverDataFolder(const CKorvaluneInstance& instance)
    {
        return instance.dataPath() + QStringLiteral("mysql/data");
    }

    static qint64 serverPid(const CKorvaluneInstance& instance)
    {
        QFile file(serverDataFolder(instance) + QStringLiteral("/Korvalune2Database.pid"));
        return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed().toLongLong() : 0;
    }

    // The number of tables of the schema the instance's server holds, -1
    // when it cannot be asked.
    static int schemaTables(const CKorvaluneInstance& instance)
    {
        QProcess mysql;
        mysql.start(QStringLiteral("mysql"),
                    {QStringLiteral("--socket=%1/mysql.sock").arg(serverDataFolder(instance)), QStringLiteral("-uroot"),
                     QStringLiteral("-N"), QStringLiteral("-B"), QStringLiteral("-e"),
                     QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'kl2'")});
        if (!mysql.waitForFinished(30000) || mysql.exitCode() != 0)
            return -1;
        bool ok = false;
        const int count = mysql.readAllStandardOutput().trimmed().toInt(&ok);
        return ok ? count : -1;
    }

    static void sleepSince(const QElapsedTimer& timer, int ms)
    {
        const qint64 left = ms - timer.elapsed();
        if (left > 0)
            QThread::msleep(ulong(left));
    }

    // The instance has gone and left nothing of its data folder running; a
    // moment later still nothing (no start script is left to start a server).
    static void nothingIsLeft(const CKorvaluneInstance& instance, const QString& context)
    {
        QVERIFY2(instance.pidFiles().isEmpty(), qPrintable(context));
        QTRY_VERIFY2_WITH_TIMEOUT(processesNaming(serverDataFolder(instance)).isEmpty(), qPrintable(context), 30000);
        QTest::qWait(1000);
        QVERIFY2(processesNaming(serverDataFolder(instance)).isEmpty(), qPrintable(context));
    }

private slots:
    // "shutdown" at any moment of the first start, from its first second to
    // "ready", stops the instance and its database server, exit code 0.
    void shutdownAtAnyMomentOfTheFirstStart()
    {
        for (const int delay : delays(500, 5000, 500, {700, 2500})) {
            const QString context = QStringLiteral("shutdown %1 ms after the start").arg(delay);
            CKorvaluneInstance instance;
            QElapsedTimer timer;
            timer.start();
            QProcess* first = instance.start();
            sleepSince(timer, delay);
            // "shutdown" finds an instance by its pid file, written first thing.
            QTRY_VERIFY2_WITH_TIMEOUT(!instance.pidFiles().isEmpty(), qPrintable(context), 10000);
            QCOMPARE(instance.run(QStringList() << QStringLiteral("shutdown")), 1);
            QVERIFY2(first->waitForFinished(60000), qPrintable(context + QLatin1Char('\n') + instance.mainLog()));
            QCOMPARE(first->exitStatus(), QProcess::NormalExit);
            QVERIFY2(first->exitCode() == 0, qPrintable(context + QLatin1Char('\n') + instance.mainLog()));
            nothingIsLeft(instance, context);
        }
    }

    // A start that only talks to the running instance needs no display: the
    // stop request and the wake-up of a later start, from a terminal without one.
    void startsThatTalkToTheInstanceNeedNoDisplay()
    {
        CKorvaluneInstance instance;
        QProcess* first = instance.start();
        QVERIFY2(instance.waitForLog(QStringLiteral("core started")), qPrintable(instance.mainLog()));
        QProcessEnvironment environment = instance.environment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        const auto run = [&](const QStringList& arguments) {
            QProcess process;
            process.setProcessEnvironment(environment);
            process.setWorkingDirectory(instance.programPath());
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(CKorvaluneInstance::programFile(), arguments);
            if (!process.waitForFinished(60000))
                return QStringLiteral("did not end");
            return QStringLiteral("%1 %2 %3")
                .arg(process.exitStatus() == QProcess::NormalExit ? QStringLiteral("exit") : QStringLiteral("crash"))
                .arg(process.exitCode())
                .arg(QString::fromUtf8(process.readAll()).left(400));
        };
        QString result = run(QStringList());
        QVERIFY2(result.startsWith(QLatin1String("exit 1 ")), qPrintable(result));
        QVERIFY(instance.waitForLog(QStringLiteral("message of a later start: Wake up!"), 10000));
        result = run(QStringList() << QStringLiteral("shutdown"));
        QVERIFY2(result.startsWith(QLatin1String("exit 1 ")), qPrintable(result));
        QVERIFY(first->waitForFinished(60000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);
        nothingIsLeft(instance, QStringLiteral("stopped without a display"));
    }

    // A first start killed at any moment leaves a home whose next start
    // comes up ready with the whole schema.
    void firstStartKilledAtAnyMoment()
    {
        const int tables = CDBSchema::tableNames().size();
        QVERIFY(tables > 0);
        for (const int delay : delays(50, 2000, 150, {150, 1200})) {
            const QString context = QStringLiteral("first start killed after %1 ms").arg(delay);
            CKorvaluneInstance instance;
            QElapsedTimer timer;
            timer.start();
            QProcess* first = instance.start(QStringList() << QStringLiteral("autostart"));
            sleepSince(timer, delay);
            first->kill();
            QVERIFY(first->waitForFinished(10000));

            QProcess* next = instance.start(QStringList() << QStringLiteral("autostart"));
            QVERIFY2(instance.waitForLogOf(next, QStringLiteral("core started")),
                     qPrintable(context + QLatin1Char('\n') + instance.mainLog()));
            QVERIFY2(instance.mainLog().contains(QStringLiteral("] ready")), qPrintable(context));
            QCOMPARE(schemaTables(instance), tables);
            QCOMPARE(instance.stop(next), 0);
            nothingIsLeft(instance, context);
        }
    }

    // The database server dies and the program is stopped a moment later:
    // the server's start script must not start it again behind the
    // program's back.
    void killedServerAndAStopRightAfter()
    {
        CKorvaluneInstance instance;
        for (const int delay : delays(0, 300, 50, {0, 300})) {
            const QString context = QStringLiteral("stopped %1 ms after the server was killed").arg(delay);
            QProcess* process = instance.start(QStringList() << QStringLiteral("autostart"));
            QVERIFY2(instance.waitForLogOf(process, QStringLiteral("core started")),
                     qPrintable(context + QLatin1Char('\n') + instance.mainLog()));
            const qint64 server = serverPid(instance);
            QVERIFY2(isRunning(server), qPrintable(context));
            ::kill(pid_t(server), SIGKILL);
            QThread::msleep(ulong(delay));
            QCOMPARE(instance.stop(process), 0);
            nothingIsLeft(instance, context);
        }
    }
};

QTEST_GUILESS_MAIN(tst_KLMainStartStop)
#include "tst_KLMainStartStop.moc"
