#include <QtTest>

#include <QElapsedTimer>
#include <csignal>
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
    // and the link's target when started through a symbolic link; the name it
    // was started under then stands first on its command line.
    void programsFoundByFolderAndName_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::newRow("copy") << true;
        QTest::newRow("symbolic link") << false;
    }

    void programsFoundByFolderAndName()
    {
        QFETCH(bool, copy);
        const QString name = copy ? QStringLiteral("klCopiedSleep") : QStringLiteral("klLinkedSleep");
        const QString sleepPath = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        QVERIFY(!sleepPath.isEmpty());
        QVERIFY(copy ? QFile::copy(sleepPath, folder() + name) : QFile::link(sleepPath, folder() + name));
        QFile::setPermissions(folder() + name, QFileDevice::ExeOwner | QFileDevice::ReadOwner);
        const qint64 pid = startSleep(folder() + name);
        QVERIFY(pid > 0);
        QList<qint64> pids{42};
        QTRY_VERIFY(CProcess::getProcessIDs(name, pids, QString(), folder()));
        QCOMPARE(pids, QList<qint64>{pid});
        QVERIFY(CProcess::isProcessRunning(pid, name, QString()));
        QVERIFY(!CProcess::getProcessIDs(name, pids, QString(), QStringLiteral("/elsewhere/")));
        QVERIFY(pids.isEmpty());
        QVERIFY(!CProcess::getProcessIDs(QString(), pids, QString(), folder()));
    }

    void nameMatchIsNotLimitedToTheId()
    {
        const qint64 other = startSleep();
        QVERIFY(other > 0);
        const QString name = QStringLiteral("klNamedSleep");
        QVERIFY(QFile::link(QStandardPaths::findExecutable(QStringLiteral("sleep")), folder() + name));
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
