#include "fsapi/linux/CLinuxFSLock.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#include "fsapi/linux/CDirectoryStream.h"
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
    char first[PATH_MAX];
    ssize_t length = ::readlink(linkPath.constData(), first, sizeof(first));
    if (length <= 0)
        return false;
    if (size_t(length) < sizeof(first)) {
        text = QByteArray(first, int(length));
        return true;
    }
    QByteArray buffer(int(sizeof(first)) * 2, Qt::Uninitialized);
    for (;;) {
        length = ::readlink(linkPath.constData(), buffer.data(), size_t(buffer.size()));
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

    // One call walks every descriptor of every process: the links are read
    // straight from the directory streams, and only a link that names the
    // file is examined for its mode.
    static const QRegularExpression processID(QRegularExpression::anchoredPattern(QStringLiteral("\\d+")));
    int result = 0;
    CDirectoryStream proc(QStringLiteral("/proc"));
    while (const struct dirent* processEntry = proc.next()) {
        const QString process = QString::fromLatin1(processEntry->d_name);
        if (!processID.match(process).hasMatch())
            continue;
        const QString folder = QStringLiteral("/proc/") + process + QStringLiteral("/fd/");
        CDirectoryStream descriptors(folder);
        if (!descriptors.isOpen())
            continue;
        while (const struct dirent* descriptor = descriptors.next()) {
            if (descriptor->d_name[0] == '.')
                continue;
            const QByteArray linkPath = (folder + QString::fromLatin1(descriptor->d_name)).toUtf8();
            QByteArray text;
            if (!readLinkText(linkPath, text) || !names.contains(QString::fromLocal8Bit(text)))
                continue;
            struct stat status;
            if (::lstat(linkPath.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
                continue;
            result |= int(status.st_mode & 0666);
            if (result != 0) {
                KL_DEBUG << "file opened by" << quoted(process) << "mode" << result;
            }
            if ((result & 0444) && (result & 0222))
                return result;
        }
    }
    return result;
}
