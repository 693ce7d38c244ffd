#include "app/linux/CKorvaluneLauncherPrivate_Linux.h"

#include <QFile>
#include <QTextStream>
#include <csignal>
#include <exception>
#include <sys/types.h>
#include <unistd.h>

#include "IniFile/CGlobalData.h"
#include "fsapi/CFSOperations.h"
#include "threading/exceptions/CException.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The real user id on the "Uid:" line of a status file, or -1.
qint64 realUserId(const QString& uidLine)
{
    const QStringList fields = uidLine.mid(4).simplified().split(QLatin1Char(' '));
    bool ok = false;
    const qint64 uid = fields.value(0).toLongLong(&ok);
    return ok ? uid : -1;
}
} // namespace

void CKorvaluneLauncherPrivate::initialize()
{
}

void CKorvaluneLauncherPrivate::finalize()
{
}

bool CKorvaluneLauncherPrivate::getGlobalObjectName0(const QString& name, QString& objectName) const
{
    objectName = QStringLiteral("Global\\") + name;
    return true;
}

bool CKorvaluneLauncherPrivate::getGlobalObjectName1(const QString& name, QString& objectName) const
{
    objectName = QStringLiteral("Global\\") + name;
    return true;
}

bool CKorvaluneLauncherPrivate::getGlobalObjectName2(const QString& name, QString& objectName) const
{
    objectName = QStringLiteral("Global\\") + name;
    return true;
}

bool CKorvaluneLauncherPrivate::getGlobalObjectName3(const QString& name, QString& objectName) const
{
    objectName = QStringLiteral("Global\\") + name;
    return true;
}

QString CKorvaluneLauncherPrivate::getPidFolder()
{
    return CGlobalData::instance()->getPidPath(true);
}

QFileInfoList CKorvaluneLauncherPrivate::listPidFiles()
{
    return QDir(getPidFolder()).entryInfoList(QStringList() << getPidFileFilter(), QDir::NoFilter, QDir::NoSort);
}

QString CKorvaluneLauncherPrivate::processIdText(const QString& pidFileName)
{
    const QString prefix = QStringLiteral("kl2_");
    const QString suffix = QStringLiteral(".pid");
    if (!pidFileName.startsWith(prefix) || !pidFileName.endsWith(suffix))
        return QString();
    const QString text = pidFileName.mid(prefix.size(), pidFileName.size() - prefix.size() - suffix.size());
    bool ok = false;
    const qint64 pid = text.toLongLong(&ok);
    // Only the number's own spelling: "/proc/self", "+12" or "012" would
    // name another process than the one that wrote the file, or none.
    if (!ok || pid <= 0 || QString::number(pid) != text)
        return QString();
    return text;
}

// The process id a pid file names, or an empty text (logged) for a file that names none.
QString CKorvaluneLauncherPrivate::usableProcessIdText(const QFileInfo& pidFile)
{
    const QString pidText = processIdText(pidFile.fileName());
    if (pidText.isEmpty())
        KL_WARNING << "pid file without a process id ignored:" << quoted(pidFile.fileName());
    return pidText;
}

void CKorvaluneLauncherPrivate::deleteStalePidFile(const QFileInfo& pidFile)
{
    const QString path = getPidFolder() + pidFile.fileName();
    // A file another start removed a moment ago is as good as deleted.
    if (!QFile::remove(path) && QFileInfo::exists(path)) {
        KL_CRITICAL << "Could not delete pid-File.";
    }
}

bool CKorvaluneLauncherPrivate::isInstanceRunning(const QString& objectName)
{
    Q_UNUSED(objectName);
    CFSOperations fsOperations;
    const QFileInfoList pidFiles = listPidFiles();
    for (const QFileInfo& pidFile : pidFiles) {
        const QString pidText = usableProcessIdText(pidFile);
        if (pidText.isEmpty())
            continue;
        const QDir procFolder(QStringLiteral("/proc/") + pidText);
        const bool alive = procFolder.exists();
        KL_DEBUG << quoted(pidFile.fileName()) << "lebt noch: " << boolText(alive);
        if (alive && isAnotherKorvaluneProcess(pidFile, procFolder, fsOperations))
            return true;
        deleteStalePidFile(pidFile);
    }
    return false;
}

bool CKorvaluneLauncherPrivate::searchAndQuitInstance()
{
    return catchAndLog(CFailureLog("deleteFile").withUnmarkedUnknown(), false, [&] {
        CFSOperations fsOperations;
        const QFileInfoList pidFiles = listPidFiles();
        KL_DEBUG << "Anzahl pids im Home-Verzeichnis: " << pidFiles.size();
        for (const QFileInfo& pidFile : pidFiles) {
            KL_DEBUG << quoted(pidFile.fileName());
            const QString pidText = usableProcessIdText(pidFile);
            if (pidText.isEmpty())
                continue;
            const QDir procFolder(QStringLiteral("/proc/") + pidText);
            const bool alive = procFolder.exists();
            KL_DEBUG << "Prozess lebt noch: " << boolText(alive);
            if (alive && isAnotherKorvaluneProcess(pidFile, procFolder, fsOperations)) {
                ::kill(pid_t(pidText.toLongLong()), SIGTERM);
                return true;
            }
            deleteStalePidFile(pidFile);
        }
        return false;
    });
}

QString CKorvaluneLauncherPrivate::readPidName(const QFileInfo& pidFile) const
{
    QFile file(pidFile.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        KL_CRITICAL << "cannot open file" << quoted(pidFile.absoluteFilePath());
        return getDefaultProgramName();
    }
    QTextStream stream(&file);
    QString last;
    while (!stream.atEnd())
        last = stream.readLine();
    file.close();
    last = last.trimmed();
    // Every name contains the empty one: an empty or truncated pid file must
    // not make any process of the user look like an instance.
    return last.isEmpty() ? getDefaultProgramName() : last;
}

bool CKorvaluneLauncherPrivate::isAnotherKorvaluneProcess(const QFileInfo& pidFile, const QDir& procFolder,
                                                          CFSOperations& fsOperations) const
{
    // A file that names no process id names no instance; the running process
    // itself is never "another" one.
    const QString pidText = processIdText(pidFile.fileName());
    if (pidText.isEmpty() || pidText == QString::number(::getpid()))
        return false;
    const QString expectedName = readPidName(pidFile);
    const QString statusPath = procFolder.absolutePath() + QStringLiteral("/status");
    if (!fsOperations.fileExists(statusPath)) {
        KL_CRITICAL << "statusFile does not exist" << quoted(statusPath);
        return false;
    }
    QFile statusFile(statusPath);
    if (!statusFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        KL_CRITICAL << "cannot open statusFile" << quoted(statusPath);
        return false;
    }
    QString processName;
    bool nameFound = false;
    qint64 uid = -1;
    for (;;) {
        const QByteArray raw = statusFile.readLine();
        if (raw.isEmpty())
            break;
        const int zero = raw.indexOf('\0');
        const QString line = QString::fromLatin1(zero < 0 ? raw : raw.left(zero));
        if (!nameFound && line.startsWith(QStringLiteral("Name:"), Qt::CaseInsensitive)) {
            processName = line.mid(5).trimmed();
            nameFound = true;
        } else if (line.startsWith(QStringLiteral("Uid:"), Qt::CaseInsensitive)) {
            uid = realUserId(line);
        }
        if (nameFound && uid >= 0)
            break;
    }
    statusFile.close();
    if (!nameFound) {
        KL_CRITICAL << "statusFile" << quoted(statusPath) << "does not contain" << quoted(QStringLiteral("Name:"));
        return false;
    }
    KL_DEBUG << "process name" << quoted(processName);
    // A process of another user is no instance of this user's program, even
    // when it carries the name: it is never counted and never signalled.
    if (uid != qint64(::getuid())) {
        KL_DEBUG << "process of another user:" << uid;
        return false;
    }
    return processName.contains(expectedName, Qt::CaseInsensitive);
}
