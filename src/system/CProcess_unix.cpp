#include "system/CProcess_unix.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

namespace
{
std::atomic<int> s_StartedObjects{0};

// Lives in the thread that owns the objects of started programs. The thread
// runs for the rest of the process: a program may outlive every caller.
QObject* processKeeper()
{
    static QObject* const keeper = [] {
        auto* thread = new QThread();
        thread->setObjectName(QStringLiteral("processKeeper"));
        auto* object = new QObject();
        object->moveToThread(thread);
        thread->start();
        return object;
    }();
    return keeper;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(::strerror(error));
}
} // namespace

bool CProcessUnix::startDetached(const QString& program, const QStringList& arguments, const QString& workingFolder,
                                 qint64& pid)
{
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, arguments, workingFolder, &pid);
}

bool CProcessUnix::start(const QString& program, const QStringList& arguments, const QString& workingFolder,
                         qint64& pid)
{
    if (program.isEmpty())
        return false;
    bool started = false;
    qint64 startedPid = 0;
    // Deleting a QProcess kills its program, so the object has to live until
    // the program ends, and only an event loop sees that end. The caller's
    // thread may run none: one thread of its own keeps every such object.
    QMetaObject::invokeMethod(
        processKeeper(),
        [&] {
            auto* process = new QProcess();
            ++s_StartedObjects;
            QObject::connect(process, &QObject::destroyed, [] { --s_StartedObjects; });
            if (!workingFolder.isEmpty())
                process->setWorkingDirectory(workingFolder);
            process->start(program, arguments, QIODevice::ReadWrite);
            if (!process->waitForStarted(30000)) {
                // Deleting ends a program still on its way up: nobody waits for it.
                delete process;
                return;
            }
            QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
                             &QObject::deleteLater);
            startedPid = process->processId();
            started = true;
        },
        Qt::BlockingQueuedConnection);
    if (started)
        pid = startedPid;
    return started;
}

int CProcessUnix::startedObjects()
{
    return s_StartedObjects;
}

void CProcessUnix::runThroughProc(QList<QPair<int, QString>>& processes, int pidFilter, const QString& nameFilter)
{
    processes.clear();
    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        pidFilter == 0 ? QStringLiteral("\\d+") : QString::number(pidFilter)));
    QStringList found;
    for (const QString& entry : entries) {
        if (!pattern.match(entry).hasMatch())
            continue;
        const QString entryPath = proc.absoluteFilePath(entry);
        const QString link = entryPath + QStringLiteral("/exe");
        const QByteArray linkBytes = QFile::encodeName(link);
        struct stat status;
        if (::lstat(linkBytes.constData(), &status) != 0) {
            const int error = errno;
            // A process that ended between the listing and now.
            if (error != ENOENT) {
                KL_CRITICAL << QStringLiteral("lstat64 pid:%1 err: %4").arg(link, errorText(error));
            }
            continue;
        }
        if (!S_ISLNK(status.st_mode)) {
            KL_CRITICAL << "is no symink" << link;
            continue;
        }
        // Paths may be as long as the system allows, not only 255 bytes.
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(linkBytes.constData(), buffer, sizeof(buffer));
        if (length <= 0) {
            const int error = errno;
            // Kernel threads have no program; other users' processes are
            // passed over silently.
            if (error != EACCES && error != ENOENT) {
                KL_CRITICAL << "unable to readlink" << link << error << errorText(error);
            }
            continue;
        }
        if (size_t(length) >= sizeof(buffer)) {
            KL_CRITICAL << "unable to readlink (trunkated)" << link << errorText(errno);
            continue;
        }
        // Only the exe link counts: the command line is the process's own to
        // write, so any program of the user could claim any name there.
        const QString target = QString::fromLocal8Bit(buffer, int(length));
        if (!nameFilter.isEmpty() && !target.contains(nameFilter, Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const int pid = entry.toInt(&ok);
        KL_CRITICAL_ASSERT(ok);
        processes.append(qMakePair(pid, target));
        found << QStringLiteral("QPair(%1 , \"%2\")").arg(pid).arg(target);
    }
    KL_DEBUG << QStringLiteral("(%1)").arg(found.join(QStringLiteral(", ")));
}

bool CProcessUnix::getProcessIDs(const QString& programName, QList<qint64>& pids, const QString&,
                                 const QString& folder)
{
    if (programName.isEmpty())
        return false;
    pids.clear();
    QList<QPair<int, QString>> processes;
    runThroughProc(processes, 0, folder + programName);
    for (const QPair<int, QString>& process : processes)
        pids.append(process.first);
    return !pids.isEmpty();
}

bool CProcessUnix::isProcessRunning(qint64 pid, const QString& programName, const QString& userName)
{
    if (pid <= 0)
        return false;
    const int result = ::kill(pid_t(pid), 0);
    const int error = result == 0 ? 0 : errno;
    KL_DEBUG << QStringLiteral("kill pid:%1 signal:%2 returned %3 err: %4")
                    .arg(pid)
                    .arg(0)
                    .arg(result)
                    .arg(errorText(error));
    if (result != 0) {
        if (error != EPERM)
            return false;
        const pid_t session = ::getsid(pid_t(pid));
        KL_DEBUG << QStringLiteral("getsid pid:%1 returned %2 err: %3").arg(pid).arg(session).arg(session < 0 ? errno : 0);
        if (session == -1)
            return false;
    }
    if (programName.isEmpty() && userName.isEmpty())
        return true;
    if (programName.isEmpty())
        return false;
    QList<QPair<int, QString>> processes;
    runThroughProc(processes, 0, programName);
    return !processes.isEmpty();
}

bool CProcessUnix::stopProcess(qint64 pid)
{
    if (pid <= 0)
        return false;
    const int result = ::kill(pid_t(pid), SIGTERM);
    KL_DEBUG << QStringLiteral("kill pid:%1 signal:%2 returned %3 err: %4")
                    .arg(pid)
                    .arg(SIGTERM)
                    .arg(result)
                    .arg(result == 0 ? 0 : errno);
    return result >= 0;
}

bool CProcessUnix::killProcess(qint64 pid)
{
    if (pid <= 0)
        return false;
    const int result = ::kill(pid_t(pid), SIGKILL);
    KL_DEBUG << QStringLiteral("kill pid:%1 signal:%2 returned %3 err: %4")
                    .arg(pid)
                    .arg(SIGKILL)
                    .arg(result)
                    .arg(result == 0 ? 0 : errno);
    return result == 0;
}
