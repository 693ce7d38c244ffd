#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The portable front end of the process helpers: start a program, find the
// processes of a program, test whether a process id is alive, stop a process
// and wait for a process to be seen running or ended. Every operation
// forwards to the platform's part; none throws.
class CProcess
{
public:
    // Starts the program on its own, without a shell (each list element is one
    // argument); the process id is 0 unless the start succeeded.
    static bool startDetached(const QString& program, const QStringList& arguments, const QString& workingFolder,
                              qint64& pid);
    // Starts the program and waits up to 30000 ms for it to run; does not wait
    // for its end.
    static bool start(const QString& program, const QStringList& arguments, const QString& workingFolder,
                      qint64& pid);
    // The processes whose program lies in the folder under that name.
    static bool getProcessIDs(const QString& programName, QList<qint64>& pids, const QString& userName,
                              const QString& folder);
    // Whether the id is alive; with a program name, in addition whether some
    // process of that program runs.
    static bool isProcessRunning(qint64 pid, const QString& programName, const QString& userName);
    // Sends SIGTERM; true when the signal was delivered.
    static bool stopProcess(qint64 pid);
    // Ends the process at once (SIGKILL), for a process that ignores SIGTERM;
    // true when the signal was delivered.
    static bool killProcess(qint64 pid);

    // Polls every 100 ms, processing pending events between polls, until the
    // process is seen in the wanted state: at most timeout / 100 times (at least
    // once), forever for -1. The result is whether it was last seen so.
    static bool waitForProcessState(qint64 pid, bool running, int timeoutMs);
    static bool waitForProcessStarted(qint64 pid, int timeoutMs) { return waitForProcessState(pid, true, timeoutMs); }
    static bool waitForProcessStopped(qint64 pid, int timeoutMs) { return waitForProcessState(pid, false, timeoutMs); }
};
