#include <QtTest>

#include <QElapsedTimer>
#include <csignal>
#include <thread>
#include <unistd.h>

#include "CMessageCapture.h"
#include "system/CProcess.h"
#include "system/CProcess_unix.h"

// The process helpers against real processes of this test: sleep started
// under its own name and under names of programs in a folder of the test.
class tst_CProcess : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Folder{QStringLiteral("/tmp/klproc-XXXXXX")};
    QList<qint64> m_Started;

    qint64 startSleep(const QString& program = QStringLiteral("sleep"))
    {
        qint64 pid = 0;
        if (!CProcess::startDetached(program, {QStringLiteral("30")}, QString(), pid))
            return 0;
        m_Started << pid;
        return pid;
    }

    QString folder() const { return m_Folder.path() + QLatin1Char('/'); }

private slots:
    void cleanup()
    {
        for (qint64 pid : qAsConst(m_Started))
            ::kill(pid_t(pid), SIGKILL);
        m_Started.clear();
    }

    void startDetachedGivesALiveProcess()
    {
        const qint64 pid = startSleep();
        QVERIFY(pid > 0);
        QVERIFY(CProcess::isProcessRunning(pid, QString(), QString()));
        QVERIFY(CProcess::waitForProcessStarted(pid, 1000));
    }

    void emptyProgramStartsNothing()
    {
        qint64 pid = 77;
        QVERIFY(!CProcess::startDetached(QString(), {}, QString(), pid));
        QCOMPARE(pid, qint64(0));
        pid = 77;
        QVERIFY(!CProcess::start(QString(), {}, QString(), pid));
        QCOMPARE(pid, qint64(0));
    }

    void startWaitsOnlyForTheStart()
    {
        qint64 pid = 0;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(CProcess::start(QStringLiteral("sleep"), {QStringLiteral("2")}, QString(), pid));
        m_Started << pid;
        QVERIFY(pid > 0);
        QVERIFY(timer.elapsed() < 1500);
        QVERIFY(CProcess::isProcessRunning(pid, QString(), QString()));
        QVERIFY(!CProcess::start(QStringLiteral("/nonexistent/program"), {}, QString(), pid));
    }

    void stopProcessEndsIt()
    {
        const qint64 pid = startSleep();
        QVERIFY(pid > 0);
        QVERIFY(CProcess::stopProcess(pid));
        QVERIFY(CProcess::waitForProcessStopped(pid, 5000));
        QVERIFY(!CProcess::isProcessRunning(pid, QString(), QString()));
    }

    void idsNotAboveZero_data()
    {
        QTest::addColumn<qint64>("pid");
        QTest::newRow("0") << qint64(0);
        QTest::newRow("-5") << qint64(-5);
    }

    void idsNotAboveZero()
    {
        QFETCH(qint64, pid);
        QVERIFY(!CProcess::stopProcess(pid));
        QVERIFY(!CProcess::isProcessRunning(pid, QString(), QString()));
    }

    void waitGivesUpAfterItsTime()
    {
        const qint64 pid = startSleep();
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!CProcess::waitForProcessStopped(pid, 300));
        QVERIFY(timer.elapsed() >= 200);
        QVERIFY(timer.elapsed() < 2000);
        // A zero time-out polls once.
        timer.restart();
        QVERIFY(!CProcess::waitForProcessStopped(pid, 0));
        QVERIFY(timer.elapsed() < 100);
    }

    // The exe link names the program itself when it was started from a copy,
    // and the link's target when started through a symbolic link. The name a
    // process was started under (its command line) is its own to choose and
    // never makes it the program.
    void programsFoundByFolderAndName_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("found");
        QTest::newRow("copy") << "copy" << true;
        QTest::newRow("symbolic link") << "link" << false;
        QTest::newRow("command line claims the name") << "claim" << false;
    }

    void programsFoundByFolderAndName()
    {
        QFETCH(QString, kind);
        QFETCH(bool, found);
        const QString name = QStringLiteral("klSleep_") + kind;
        const QString sleepPath = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        QVERIFY(!sleepPath.isEmpty());
        qint64 pid = 0;
        if (kind == QLatin1String("claim")) {
            QVERIFY(CProcess::startDetached(QStringLiteral("bash"),
                                            {QStringLiteral("-c"), QStringLiteral("exec -a '%1' sleep 30").arg(folder() + name)},
                                            QString(), pid));
            m_Started << pid;
            QTRY_VERIFY(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)).endsWith(QStringLiteral("/sleep")));
        } else {
            QVERIFY(kind == QLatin1String("copy") ? QFile::copy(sleepPath, folder() + name)
                                                  : QFile::link(sleepPath, folder() + name));
            QFile::setPermissions(folder() + name, QFileDevice::ExeOwner | QFileDevice::ReadOwner);
            pid = startSleep(folder() + name);
        }
        QVERIFY(pid > 0);
        QList<qint64> pids{42};
        if (found) {
            QTRY_VERIFY(CProcess::getProcessIDs(name, pids, QString(), folder()));
            QCOMPARE(pids, QList<qint64>{pid});
        } else {
            // The real program is what the walk sees.
            const QFileInfo real(QFileInfo(sleepPath).canonicalFilePath());
            QTRY_VERIFY(CProcess::getProcessIDs(real.fileName(), pids, QString(), real.absolutePath() + "/"));
            QVERIFY(pids.contains(pid));
            QVERIFY(!CProcess::getProcessIDs(name, pids, QString(), folder()));
            QVERIFY(pids.isEmpty());
        }
        QCOMPARE(CProcess::isProcessRunning(pid, name, QString()), found);
        QVERIFY(!CProcess::getProcessIDs(name, pids, QString(), QStringLiteral("/elsewhere/")));
        QVERIFY(pids.isEmpty());
        QVERIFY(!CProcess::getProcessIDs(QString(), pids, QString(), folder()));
    }

    // The object behind start goes also when the calling thread runs no event
    // loop of its own.
    void startFreesItsObject_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("started");
        QTest::newRow("program ends") << "true" << true;
        QTest::newRow("program cannot start") << "/nonexistent/program" << false;
    }

    void startFreesItsObject()
    {
        QFETCH(QString, program);
        QFETCH(bool, started);
        // An earlier test's program may still be on its way out.
        QTRY_COMPARE(CProcessUnix::startedObjects(), 0);
        bool result = !started;
        qint64 pid = 0;
        std::thread caller([&] { result = CProcess::start(program, {}, QString(), pid); });
        caller.join();
        QCOMPARE(result, started);
        QTRY_COMPARE(CProcessUnix::startedObjects(), 0);
    }

    void nameMatchIsNotLimitedToTheId()
    {
        const qint64 other = startSleep();
        QVERIFY(other > 0);
        const QString name = QStringLiteral("klNamedSleep");
        QVERIFY(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), folder() + name));
        QFile::setPermissions(folder() + name, QFileDevice::ExeOwner | QFileDevice::ReadOwner);
        QVERIFY(startSleep(folder() + name) > 0);
        QTRY_VERIFY(CProcess::isProcessRunning(other, name.toUpper(), QStringLiteral("user")));
        QVERIFY(!CProcess::isProcessRunning(other, QStringLiteral("klNoSuchProgram"), QString()));
        // A user name without a program name asks for a program nobody named.
        QVERIFY(!CProcess::isProcessRunning(other, QString(), QStringLiteral("user")));
    }

    void walkWithPidFilterLooksAtThatProcessAlone()
    {
        QList<QPair<int, QString>> processes;
        CProcessUnix::runThroughProc(processes, int(::getpid()), QString());
        QCOMPARE(processes.size(), 1);
        QCOMPARE(processes.first().first, int(::getpid()));
        QCOMPARE(processes.first().second, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());

        CProcessUnix::runThroughProc(processes, 0, QString());
        QVERIFY(processes.size() > 1);
        for (const QPair<int, QString>& process : qAsConst(processes))
            QVERIFY(process.first > 0);
    }

    void deadProcessIsNotRunning()
    {
        const qint64 pid = startSleep();
        ::kill(pid_t(pid), SIGKILL);
        QVERIFY(CProcess::waitForProcessStopped(pid, 5000));
        CMessageCapture capture;
        QVERIFY(!CProcess::isProcessRunning(pid, QString(), QString()));
        QVERIFY(capture.contains(QStringLiteral("kill pid:%1 signal:0 returned -1 err: No such process").arg(pid)));
    }
};

QTEST_GUILESS_MAIN(tst_CProcess)
#include "tst_CProcess.moc"
