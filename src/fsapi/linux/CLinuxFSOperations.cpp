#include "fsapi/linux/CLinuxFSOperations.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <utime.h>

#include "fsapi/CPathOperations.h"
#include "fsapi/CRetryCounter.h"
#include "fsapi/linux/CDirectoryStream.h"
#include "fsapi/linux/fsErrorText.h"
#include "fsapi/throwFileSystemException.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
constexpr quint32 kLinuxFSReadOnlyAttribute = 2;
constexpr quint32 kLinuxFSOwnerEnterAttribute = 8;

quint32 linuxFSAttributeBits(const quint32* attributes)
{
    return attributes ? *attributes : 0;
}

} // namespace

bool CLinuxFSOperations::isValidFilePath(const QString& /*path*/)
{
    return true;
}

bool CLinuxFSOperations::isValidDirectoryPath(const QString& /*path*/)
{
    return true;
}

bool CLinuxFSOperations::fileExists(const QString& path)
{
    if (path.isEmpty()) {
        KL_CRITICAL << "Empty path ...";
        return false;
    }
    struct stat status;
    if (::lstat(path.toLocal8Bit().constData(), &status) != 0)
        return false;
    if (S_ISDIR(status.st_mode))
        KL_FS_THROW(Exceptions::FileSystemException, "fileExists", path + QStringLiteral(" is a directory"),
                    "Specified path is not a file", nullptr);
    return true;
}

bool CLinuxFSOperations::directoryExists(const QString& path)
{
    if (path.isEmpty()) {
        KL_CRITICAL << "Empty path ...";
        return false;
    }
    struct stat status;
    if (::lstat(path.toLocal8Bit().constData(), &status) != 0)
        return false;
    if (!S_ISDIR(status.st_mode))
        KL_FS_THROW(Exceptions::FileSystemException, "directoryExists", path + QStringLiteral(" is not a directory"),
                    "Specified path is not a directory", nullptr);
    return true;
}

bool CLinuxFSOperations::isSymbolicLink(const QString& path)
{
    if (path.isEmpty()) {
        KL_CRITICAL << "Empty path ...";
        return false;
    }
    struct stat status;
    if (::lstat(path.toLocal8Bit().constData(), &status) != 0) {
        const int error = errno;
        KL_CRITICAL << quoted(path) << fsErrorText(error);
        KL_FS_THROW(Exceptions::FileSystemException, "isSymbolicLink", QStringLiteral("File not found: ") + path,
                    "Invalid parameter", nullptr);
    }
    return S_ISLNK(status.st_mode);
}

bool CLinuxFSOperations::canListDirectory(const QString& path, QString& reason)
{
    if (path.isEmpty()) {
        reason = QStringLiteral("empty path");
        return false;
    }
    CDirectoryStream directory(path);
    if (!directory.isOpen()) {
        reason = fsErrorText(directory.openError());
        return false;
    }
    // Some file systems open a folder and fail only on its first read.
    errno = 0;
    if (!directory.next() && errno != 0) {
        reason = fsErrorText(errno);
        return false;
    }
    return true;
}

bool CLinuxFSOperations::getFSID(const QString& path, quint64& id)
{
    if (path.isEmpty()) {
        KL_CRITICAL << "Empty path ...";
        return false;
    }
    struct stat status;
    if (::lstat(path.toLocal8Bit().constData(), &status) != 0) {
        const int error = errno;
        KL_CRITICAL << quoted(path) << fsErrorText(error);
        return false;
    }
    id = quint64(status.st_ino);
    return true;
}

bool CLinuxFSOperations::getEntryStatus(const QString& path, quint64& id, qint64& size, QDateTime& modified,
                                        bool& isDirectory)
{
    if (path.isEmpty()) {
        KL_CRITICAL << "Empty path ...";
        return false;
    }
    struct stat status;
    if (::lstat(path.toLocal8Bit().constData(), &status) != 0) {
        const int error = errno;
        KL_CRITICAL << quoted(path) << fsErrorText(error);
        return false;
    }
    id = quint64(status.st_ino);
    size = qint64(status.st_size);
    modified = QDateTime::fromMSecsSinceEpoch(qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000,
                                              Qt::UTC);
    isDirectory = S_ISDIR(status.st_mode);
    return true;
}

bool CLinuxFSOperations::safeExchangeFile(const QString& /*exchangeInFolder*/, const QString& /*exchangeOutFolder*/,
                                          const QString& /*targetFolder*/, const QString& /*exchangeSourceName*/,
                                          const QString& /*targetName*/, const QDateTime& /*created*/,
                                          const QDateTime& /*modified*/)
{
    // The facade performs the exchange itself from the plain operations.
    return false;
}

bool CLinuxFSOperations::deleteFile(const QString& path, bool /*reserved*/)
{
    if (path.isEmpty())
        KL_FS_THROW(Exceptions::FileSystemException, "deleteFile", QStringLiteral("Empty path"), "Invalid parameter",
                    nullptr);
    if (!fileExists(path))
        KL_FS_THROW(Exceptions::DoesNotExist, "deleteFile", QStringLiteral("File not found: ") + path,
                    "Specified file doesn't exist", nullptr);
    // remove() takes a symbolic link away itself, never what it points to.
    if (::remove(path.toLocal8Bit().constData()) != 0) {
        const int error = errno;
        KL_FS_THROW(Exceptions::FileSystemException, "deleteFile",
                    QStringLiteral("deleteFile failed. Errno: %1 '%2' '%3'").arg(error).arg(fsErrorText(error), path),
                    nullptr, nullptr);
    }
    return true;
}

bool CLinuxFSOperations::deleteDirectory(const QString& path, bool recursive)
{
    if (path.isEmpty()) {
        KL_CRITICAL << "Empty path ...";
        return false;
    }
    if (!directoryExists(path))
        KL_FS_THROW(Exceptions::DoesNotExist, "deleteDirectory", QStringLiteral("File not found: ") + path,
                    "Specified file doesn't exist", nullptr);
    if (recursive)
        cleanDirectory(path, true);
    return ::remove(path.toLocal8Bit().constData()) == 0;
}

bool CLinuxFSOperations::isDirectoryEntry(unsigned char entryType, const QByteArray& localPath)
{
    if (entryType != DT_UNKNOWN)
        return entryType == DT_DIR;
    struct stat status;
    return ::lstat(localPath.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool CLinuxFSOperations::cleanDirectory(const QString& path, bool recursive)
{
    return cleanEntries("cleanDirectory", path, QString(), recursive, false);
}

bool CLinuxFSOperations::safeCleanDirectory(const QString& path, const QString& safePath, bool recursive)
{
    return cleanEntries("safeCleanDirectory", path, safePath, recursive, true);
}

bool CLinuxFSOperations::cleanEntries(const char* origin, const QString& path, const QString& safePath,
                                      bool recursive, bool safe)
{
    if (path.isEmpty()) {
        KL_CRITICAL << "Empty path ...";
        return false;
    }
    if (!directoryExists(path)) {
        KL_CRITICAL << "directory doesn't exists" << quoted(path);
        return false;
    }
    CDirectoryStream stream(path);
    if (!stream.isOpen()) {
        // Nothing was deleted: a folder that cannot be read is not clean.
        KL_CRITICAL << "could not open directory" << quoted(path) << "Errno:" << stream.openError()
                    << fsErrorText(stream.openError());
        return false;
    }
    int failedError = 0;
    bool failed = false;
    while (const struct dirent* entry = stream.next()) {
        const QString name = QString::fromLocal8Bit(entry->d_name);
        if (name == QLatin1String(".") || name == QLatin1String("..")) {
            if (safe) {
                KL_DEBUG << "skipping . and ..";
            }
            continue;
        }
        const QString child = CPathOperations::buildPath(path, name, QString(), true, false);
        bool deleted = true;
        if (isDirectoryEntry(entry->d_type, child.toLocal8Bit())) {
            if (!recursive)
                continue;
            deleted = safe ? safeDeleteDirectory(child, safePath, true) : deleteDirectory(child, true);
        } else {
            deleted = safe ? safeDeleteFile(child, safePath, false) : deleteFile(child, false);
        }
        // Every other entry is still tried; the clear fails at the end.
        if (!deleted && !failed) {
            failed = true;
            failedError = errno;
        }
    }
    if (failed)
        KL_FS_THROW(Exceptions::FileSystemException, origin,
                    QStringLiteral("deleteFile failed. Errno: ") + QString::number(failedError), nullptr, nullptr);
    return true;
}

bool CLinuxFSOperations::createFile(const QString& path, const QDateTime& created, const QDateTime& modified,
                                    const QDateTime& accessed, const quint32* attributes)
{
    if (path.isEmpty()) {
        KL_CRITICAL << "Empty path ...";
        return false;
    }
    if (fileExists(path))
        KL_FS_THROW(Exceptions::FileExists, "createFile", QStringLiteral("Destination already exists: ") + path,
                    nullptr, nullptr);
    const mode_t mode = (linuxFSAttributeBits(attributes) & kLinuxFSReadOnlyAttribute) ? 0400 : 0600;
    if (::mknod(path.toLocal8Bit().constData(), S_IFREG | mode, 0) == 0)
        return setTimeStamps(path, created, modified, accessed, false);
    const int error = errno;
    if (error == ENOENT)
        KL_FS_THROW(Exceptions::DoesNotExist, "createFile", QStringLiteral("Specified path doesn't exist: ") + path,
                    nullptr, nullptr);
    if (error == EEXIST)
        KL_FS_THROW(Exceptions::FileExists, "createFile", QStringLiteral("Destination already exists: ") + path,
                    nullptr, nullptr);
    KL_FS_THROW(Exceptions::FileSystemException, "createFile",
                QStringLiteral("createFile failed. Errno: ") + QString::number(error), nullptr, nullptr);
}

bool CLinuxFSOperations::createDirectory(const QString& path, const QDateTime& created, const QDateTime& modified,
                                         const QDateTime& accessed, const quint32* attributes, bool force)
{
    if (path.isEmpty()) {
        KL_CRITICAL << "Empty path ...";
        return false;
    }
    if (directoryExists(path))
        KL_FS_THROW(Exceptions::DirectoryExists, "createDirectory",
                    QStringLiteral("Destination already exists: ") + path, nullptr, nullptr);
    const mode_t mode = (linuxFSAttributeBits(attributes) & kLinuxFSReadOnlyAttribute) ? 0500 : 0700;
    const QByteArray localPath = path.toLocal8Bit();
    CRetryCounter attempts(2);
    do {
        if (::mkdir(localPath.constData(), mode) == 0) {
            bool stamped = false;
            try {
                stamped = setTimeStamps(path, created, modified, accessed, false);
            } catch (Exceptions::FileSystemException* exception) {
                KL_WARNING << "createDirectory: setting the time stamps failed" << quoted(path)
                           << (exception ? exception->what() : "");
                delete exception;
            }
            if (stamped)
                return true;
            bool removed = false;
            Exceptions::FileSystemException* cause = nullptr;
            try {
                removed = deleteDirectory(path, false);
            } catch (Exceptions::FileSystemException* exception) {
                cause = exception;
            }
            if (removed)
                return false;
            KL_FS_THROW(Exceptions::FileSystemException, "createDirectory",
                        QStringLiteral("ERROR at ROLLBACK: ") + path, nullptr, cause);
        }
        const int error = errno;
        if (error != ENOENT)
            KL_FS_THROW(Exceptions::FileSystemException, "createDirectory",
                        QStringLiteral("createDirectory failed. Errno: ") + QString::number(error), nullptr, nullptr);
        if (!force)
            KL_FS_THROW(Exceptions::DoesNotExist, "createDirectory",
                        QStringLiteral("Specified path doesn't exist: ") + path, nullptr, nullptr);
        QString parent;
        QString name;
        if (!CPathOperations::splitPath(path, parent, name, true, true)) {
            KL_CRITICAL << "could not split path";
            return false;
        }
        const quint32 noAttributes = 0;
        if (!createDirectory(parent, QDateTime(), QDateTime(), QDateTime(), &noAttributes, true)) {
            KL_CRITICAL << "force = true, createDirectory returned false - " << quoted(path);
            return false;
        }
    } while (attempts);
    return false;
}

bool CLinuxFSOperations::renameFile(const QString& source, const QString& target, bool overwrite)
{
    if (source.isEmpty()) {
        KL_CRITICAL << "Empty src path ...";
        return false;
    }
    if (target.isEmpty()) {
        KL_CRITICAL << "Empty dest path ...";
        return false;
    }
    QString sourceParent, sourceName, targetParent, targetName;
    if (!CPathOperations::splitPath(source, sourceParent, sourceName, true, true)
        || !CPathOperations::splitPath(target, targetParent, targetName, true, true)) {
        KL_CRITICAL << "could not split path";
        return false;
    }
    if (sourceParent != targetParent)
        KL_FS_THROW(Exceptions::FileSystemException, "renameFile", QStringLiteral("Paths not equal"),
                    "Invalid parameter", nullptr);
    return moveFile(source, target, false, overwrite);
}

bool CLinuxFSOperations::renameDirectory(const QString& source, const QString& target)
{
    if (source.isEmpty()) {
        KL_CRITICAL << "Empty src path ...";
        return false;
    }
    if (target.isEmpty()) {
        KL_CRITICAL << "Empty dest path ...";
        return false;
    }
    QString sourceParent, sourceName, targetParent, targetName;
    if (!CPathOperations::splitPath(source, sourceParent, sourceName, true, true)
        || !CPathOperations::splitPath(target, targetParent, targetName, true, true)) {
        KL_CRITICAL << "could not split path";
        return false;
    }
    if (sourceParent != targetParent)
        KL_FS_THROW(Exceptions::FileSystemException, "renameDirectory", QStringLiteral("Paths not equal"),
                    "Invalid parameter", nullptr);
    return moveDirectory(source, target, false);
}

bool CLinuxFSOperations::isFreeTarget(const QString& source, const QString& target)
{
    if (!fileExists(target))
        return true;
    if (source.compare(target, Qt::CaseInsensitive) != 0)
        return false;
    struct stat sourceStatus;
    struct stat targetStatus;
    return ::lstat(source.toLocal8Bit().constData(), &sourceStatus) == 0
           && ::lstat(target.toLocal8Bit().constData(), &targetStatus) == 0
           && sourceStatus.st_dev == targetStatus.st_dev && sourceStatus.st_ino == targetStatus.st_ino;
}

namespace
{
// Creates the missing folder of target for a move; false when that fails.
bool createMissingParentOf(IFSOperations& operations, const QString& target)
{
    QString parent;
    QString name;
    if (!CPathOperations::splitPath(target, parent, name, true, true)) {
        KL_CRITICAL << "could not split path";
        return false;
    }
    if (operations.directoryExists(parent))
        return true;
    const quint32 noAttributes = 0;
    if (!operations.createDirectory(parent, QDateTime(), QDateTime(), QDateTime(), &noAttributes, true)) {
        KL_CRITICAL << "Could not force Directory " << quoted(parent);
        return false;
    }
    return true;
}

bool renameOneEntry(const QString& source, const QString& target)
{
    if (::rename(source.toLocal8Bit().constData(), target.toLocal8Bit().constData()) == 0)
        return true;
    const int error = errno;
    KL_WARNING << "rename failed" << quoted(source) << quoted(target) << "Errno:" << error << fsErrorText(error);
    errno = error;
    return false;
}
} // namespace

bool CLinuxFSOperations::moveFile(const QString& source, const QString& target, bool createParents, bool overwrite)
{
    if (source.isEmpty()) {
        KL_CRITICAL << "Empty src path ...";
        return false;
    }
    if (target.isEmpty()) {
        KL_CRITICAL << "Empty dest path ...";
        return false;
    }
    if (!fileExists(source))
        KL_FS_THROW(Exceptions::DoesNotExist, "moveFile", QStringLiteral("Source doesn't exists: ") + source,
                    "Specified file doesn't exist", nullptr);
    if (!overwrite && !isFreeTarget(source, target))
        KL_FS_THROW(Exceptions::FileExists, "moveFile", QStringLiteral("Destination already exists: ") + target,
                    nullptr, nullptr);
    if (createParents && !createMissingParentOf(*this, target))
        return false;
    return renameOneEntry(source, target);
}

bool CLinuxFSOperations::moveDirectory(const QString& source, const QString& target, bool createParents)
{
    if (source.isEmpty()) {
        KL_CRITICAL << "Empty src path ...";
        return false;
    }
    if (target.isEmpty()) {
        KL_CRITICAL << "Empty dest path ...";
        return false;
    }
    if (!directoryExists(source))
        KL_FS_THROW(Exceptions::DoesNotExist, "moveDirectory", QStringLiteral("Source doesn't exists: ") + source,
                    "Specified directory doesn't exist", nullptr);
    if (createParents && !createMissingParentOf(*this, target))
        return false;
    return renameOneEntry(source, target);
}

bool CLinuxFSOperations::setTimeStamps(const QString& path, const QDateTime& /*created*/, const QDateTime& modified,
                                       const QDateTime& accessed, bool /*reserved*/)
{
    if (path.isEmpty()) {
        KL_CRITICAL << "Empty path ...";
        return false;
    }
    const QByteArray localPath = path.toLocal8Bit();
    struct stat status;
    int error = 0;
    if (::stat(localPath.constData(), &status) != 0) {
        error = errno;
    } else {
        struct utimbuf times;
        times.actime = accessed.isNull() ? status.st_atime : time_t(accessed.toSecsSinceEpoch());
        times.modtime = modified.isNull() ? status.st_mtime : time_t(modified.toSecsSinceEpoch());
        if (::utime(localPath.constData(), &times) != 0)
            error = errno;
    }
    if (error == 0)
        return true;
    if (error == ENOENT)
        KL_FS_THROW(Exceptions::DoesNotExist, "setTimeStamps", QStringLiteral("Specified path doesn't exist: ") + path,
                    nullptr, nullptr);
    KL_FS_THROW(Exceptions::FileSystemException, "setTimeStamps",
                QStringLiteral("setTimeStamps failed. Errno: ") + QString::number(error), nullptr, nullptr);
}

bool CLinuxFSOperations::setAttributes(const QString& path, const quint32* attributes)
{
    if (path.isEmpty()) {
        KL_CRITICAL << "Empty path ...";
        return false;
    }
    const quint32 bits = linuxFSAttributeBits(attributes);
    const QByteArray localPath = path.toLocal8Bit();
    int error = 0;
    struct stat status;
    if (bits & kLinuxFSReadOnlyAttribute) {
        if (::stat(localPath.constData(), &status) != 0)
            error = errno;
        else
            error = ::chmod(localPath.constData(), (status.st_mode & 07777) & ~mode_t(0222)) == 0 ? 0 : errno;
    }
    if (bits & kLinuxFSOwnerEnterAttribute) {
        if (::stat(localPath.constData(), &status) != 0)
            error = errno;
        else if (::chmod(localPath.constData(), (status.st_mode & 07777) | 0500) != 0)
            error = errno;
    }
    if (error == 0)
        return true;
    if (error == ENOENT)
        KL_FS_THROW(Exceptions::DoesNotExist, "setAttributes", QStringLiteral("Specified path doesn't exist: ") + path,
                    nullptr, nullptr);
    KL_FS_THROW(Exceptions::FileSystemException, "setAttributes",
                QStringLiteral("setAttributes failed. Errno: ") + QString::number(error), nullptr, nullptr);
}

bool CLinuxFSOperations::removeAttributes(const QString& /*path*/, const quint32* /*attributes*/)
{
    return true;
}
