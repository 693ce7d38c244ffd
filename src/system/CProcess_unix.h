#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The Linux part behind CProcess: starts through QProcess, finds processes
// through /proc, tests and signals them with kill.
class CProcessUnix
{
public:
    static bool startDetached(const QString& program, const QStringList& arguments, const QString& workingFolder,
                              qint64& pid);
    static bool start(const QString& program, const QStringList& arguments, const QString& workingFolder,
                      qint64& pid);
    static bool getProcessIDs(const QString& programName, QList<qint64>& pids, const QString& userName,
                              const QString& folder);
    static bool isProcessRunning(qint64 pid, const QString& programName, const QString& userName);
    static bool stopProcess(qint64 pid);
    static bool killProcess(qint64 pid);

    // The processes under /proc with their program: the target of the
    // process's exe link. A program started through a symbolic link shows the
    // link's target there, and the name it was started under only as the first
    // element of its command line, so that a process counts for the name
    // filter (compared without regard to case) when either holds it; the pair
    // then carries the one that matched. pidFilter 0 looks at every process.
    static void runThroughProc(QList<QPair<int, QString>>& processes, int pidFilter, const QString& nameFilter);

    // The first element of a process's command line, empty when unreadable.
    static QString commandName(const QString& procEntry);
};
