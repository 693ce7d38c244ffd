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
    // process's exe link, so that a program started through a symbolic link
    // is found by the link's target. The name filter is compared without
    // regard to case; pidFilter 0 looks at every process.
    static void runThroughProc(QList<QPair<int, QString>>& processes, int pidFilter, const QString& nameFilter);

    // How many process objects made by start are alive: each goes once its
    // program has ended or could not start.
    static int startedObjects();
};
