#include "system/CProcess.h"

#include <QCoreApplication>
#include <QThread>

#include "system/CProcess_unix.h"

bool CProcess::startDetached(const QString& program, const QStringList& arguments, const QString& workingFolder,
                             qint64& pid)
{
    pid = 0;
    return CProcessUnix::startDetached(program, arguments, workingFolder, pid);
}

bool CProcess::start(const QString& program, const QStringList& arguments, const QString& workingFolder, qint64& pid)
{
    pid = 0;
    return CProcessUnix::start(program, arguments, workingFolder, pid);
}

bool CProcess::getProcessIDs(const QString& programName, QList<qint64>& pids, const QString& userName,
                             const QString& folder)
{
    return CProcessUnix::getProcessIDs(programName, pids, userName, folder);
}

bool CProcess::isProcessRunning(qint64 pid, const QString& programName, const QString& userName)
{
    return CProcessUnix::isProcessRunning(pid, programName, userName);
}

bool CProcess::stopProcess(qint64 pid)
{
    return CProcessUnix::stopProcess(pid);
}

bool CProcess::killProcess(qint64 pid)
{
    return CProcessUnix::killProcess(pid);
}

bool CProcess::waitForProcessState(qint64 pid, bool running, int timeoutMs)
{
    const bool unlimited = timeoutMs < 0;
    const int polls = unlimited ? 0 : qMax(1, timeoutMs / 100);
    bool seenRunning = isProcessRunning(pid, QString(), QString());
    for (int poll = 1; seenRunning != running && (unlimited || poll < polls); ++poll) {
        QThread::usleep(100000);
        QCoreApplication::processEvents();
        seenRunning = isProcessRunning(pid, QString(), QString());
    }
    return seenRunning == running;
}
