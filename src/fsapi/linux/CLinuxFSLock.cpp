#include "fsapi/linux/CLinuxFSLock.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

bool CLinuxFSLock::lockExclusive(const QString& path)
{
    return isNotOpened(path);
}

bool CLinuxFSLock::isNotOpenedForWriting(const QString& path)
{
    return (runThroughProc(path) & 0222) == 0;
}

bool CLinuxFSLock::isNotOpened(const QString& path)
{
    return (runThroughProc(path) & 0666) == 0;
}

bool CLinuxFSLock::lockShared(const QString& path)
{
    return isNotOpenedForWriting(path);
}

bool CLinuxFSLock::releaseLock()
{
    return true;
}

bool CLinuxFSLock::isLocked()
{
    return false;
}

bool CLinuxFSLock::readLinkText(const QByteArray& linkPath, QByteArray& text)
{
    // The size that lstat reports for the links under /proc is not the length
    // of their text: the buffer grows until the whole text fits.
    QByteArray buffer(PATH_MAX, '\0');
    for (;;) {
        const ssize_t length = ::readlink(linkPath.constData(), buffer.data(), size_t(buffer.size()));
        if (length <= 0)
            return false;
        if (length < buffer.size()) {
            text = buffer.left(int(length));
            return true;
        }
        if (buffer.size() > (1 << 24))
            return false;
        buffer.resize(buffer.size() * 2);
    }
}

int CLinuxFSLock::runThroughProc(const QString& path)
{
    // The kernel names an open file by its resolved path, so a path that
    // reaches the file through a symbolic link is compared in that form too.
    QStringList names{path};
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty() && canonical != path)
        names.append(canonical);

    static const QRegularExpression processID(QRegularExpression::anchoredPattern(QStringLiteral("\\d+")));
    int result = 0;
    const QDir proc(QStringLiteral("/proc"));
    const QStringList processes = proc.entryList(QDir::Dirs, QDir::Unsorted);
    for (const QString& process : processes) {
        if (!processID.match(process).hasMatch())
            continue;
        QDir descriptors(proc.absoluteFilePath(process));
        if (!descriptors.cd(QStringLiteral("fd")))
            continue;
        const QString folder = descriptors.absolutePath() + QLatin1Char('/');
        const QStringList links = descriptors.entryList(QDir::Dirs | QDir::Files | QDir::Drives, QDir::Unsorted);
        for (const QString& link : links) {
            const QByteArray linkPath = (folder + link).toUtf8();
            struct stat status;
            if (::lstat(linkPath.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
                continue;
            QByteArray text;
            if (!readLinkText(linkPath, text))
                continue;
            if (!names.contains(QString::fromLocal8Bit(text)))
                continue;
            result |= int(status.st_mode & 0666);
            if (result != 0)
                KL_DEBUG << "file opened by" << quoted(process) << "mode" << result;
            if ((result & 0444) && (result & 0222))
                return result;
        }
    }
    return result;
}
