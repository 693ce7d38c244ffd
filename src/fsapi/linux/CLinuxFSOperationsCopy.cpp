#include "fsapi/linux/CLinuxFSOperations.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fsapi/CPathOperations.h"
#include "fsapi/CRetryCounter.h"
#include "fsapi/linux/CDirectoryStream.h"
#include "fsapi/linux/fsErrorText.h"
#include "fsapi/throwFileSystemException.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
constexpr size_t kCopyBufferSize = 16384;
constexpr int kCopyBufferAttempts = 8;

// Logs at debug level without losing the errno that the caller reports.
void logCopyStep(const QString& text, const QString& path)
{
    const int error = errno;
    KL_DEBUG << text << quoted(path);
    errno = error;
}
} // namespace

bool CLinuxFSOperations::copyFile(const QString& source, const QString& target, bool createParents,
                                  bool /*reserved*/, bool overwrite)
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
        KL_FS_THROW(Exceptions::DoesNotExist, "copyFile", QStringLiteral("File not found: ") + source,
                    "Specified file doesn't exist", nullptr);
    if (!overwrite && fileExists(target))
        KL_FS_THROW(Exceptions::FileExists, "copyFile", QStringLiteral("Destination already exists: ") + target,
                    nullptr, nullptr);
    CRetryCounter attempts(2);
    do {
        if (file_copy(source, target) == 0)
            return true;
        const int error = errno;
        if (error != ENOENT)
            KL_FS_THROW(Exceptions::FileSystemException, "copyFile",
                        QStringLiteral("createDirectory failed. Errno: ") + QString::number(error), nullptr, nullptr);
        if (!createParents)
            KL_FS_THROW(Exceptions::DoesNotExist, "copyFile",
                        QStringLiteral("Specified path doesn't exist: ") + target, nullptr, nullptr);
        QString parent;
        QString name;
        if (!CPathOperations::splitPath(target, parent, name, true, true)) {
            KL_CRITICAL << "could not split path" << quoted(target);
            parent.clear();
        }
        // With the folder in place, what is missing is the source itself (a
        // dangling link): no folder to create, and no second attempt.
        if (!parent.isEmpty() && directoryExists(parent))
            KL_FS_THROW(Exceptions::DoesNotExist, "copyFile", QStringLiteral("File not found: ") + source,
                        "Specified file doesn't exist", nullptr);
        const quint32 noAttributes = 0;
        if (!createDirectory(parent, QDateTime(), QDateTime(), QDateTime(), &noAttributes, true)) {
            KL_CRITICAL << "force = true, createDirectory returned false - " << quoted(target);
        }
    } while (attempts);
    return false;
}

int CLinuxFSOperations::file_copy(const QString& source, const QString& target)
{
    // Without O_NONBLOCK a pipe without writer would block the open for good.
    const int in = ::open(source.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        logCopyStep(QStringLiteral("Could not open "), source);
        return -1;
    }
    // Only stored content is copied: a pipe, socket or device has none, and a
    // device may never end.
    struct stat sourceStatus;
    const bool examined = ::fstat(in, &sourceStatus) == 0;
    if (!examined || !S_ISREG(sourceStatus.st_mode)) {
        const int error = !examined ? errno : (S_ISDIR(sourceStatus.st_mode) ? EISDIR : EINVAL);
        ::close(in);
        errno = error;
        logCopyStep(QStringLiteral("Could not open "), source);
        return -1;
    }
    const QByteArray localTarget = target.toLocal8Bit();
    ::mknod(localTarget.constData(), S_IFREG | 0600, 0);
    const int out = ::open(localTarget.constData(), O_RDWR | O_TRUNC | O_CLOEXEC);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        logCopyStep(QStringLiteral("Could not open "), target);
        return -1;
    }
    if (fdcopy(in, out) != 0) {
        const int error = errno;
        KL_DEBUG << "fdcopy failed";
        ::close(out);
        ::remove(localTarget.constData());
        ::close(in);
        errno = error;
        logCopyStep(QStringLiteral("Could not open "), target);
        return -1;
    }
    ::close(out);
    ::close(in);
    struct stat status;
    if (::stat(source.toLocal8Bit().constData(), &status) != 0)
        return 0;
    // The permission bits only: a copy never becomes set-user-ID, set-group-ID
    // or sticky.
    if (::chmod(localTarget.constData(), status.st_mode & 0777) != 0) {
        const int error = errno;
        KL_CRITICAL << "chmod failed for " << quoted(target);
        errno = error;
        return -1;
    }
    return 0;
}

int CLinuxFSOperations::fdcopy(int source, int target, TAllocator allocate)
{
    if (!allocate)
        allocate = &std::malloc;
    size_t size = kCopyBufferSize;
    char* buffer = nullptr;
    for (int attempt = 0; attempt < kCopyBufferAttempts && !buffer; ++attempt) {
        buffer = static_cast<char*>(allocate(size));
        if (!buffer)
            size /= 2;
    }
    if (!buffer) {
        errno = ENOMEM;
        return -1;
    }
    int result = 0;
    for (;;) {
        const ssize_t count = ::read(source, buffer, size);
        if (count < 0) {
            const int error = errno;
            KL_DEBUG << "Could not read.";
            errno = error;
            result = -1;
            break;
        }
        if (count == 0)
            break;
        if (::write(target, buffer, size_t(count)) != count) {
            const int error = errno;
            KL_DEBUG << "Could not write.";
            errno = error;
            result = -1;
            break;
        }
    }
    std::free(buffer);
    return result;
}

bool CLinuxFSOperations::copyDirectory(const QString& source, const QString& target)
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
        KL_FS_THROW(Exceptions::DoesNotExist, "copyDirectory", QStringLiteral("File not found: ") + source,
                    "Specified file doesn't exist", nullptr);
    return copyDirContents(source, target);
}

bool CLinuxFSOperations::copyDirContents(const QString& source, const QString& target)
{
    if (source.isEmpty()) {
        KL_CRITICAL << "Empty src path ...";
        return false;
    }
    if (!directoryExists(source)) {
        KL_CRITICAL << "Directory doesn't exists" << quoted(source);
        return false;
    }
    const quint32 noAttributes = 0;
    if (!createDirectory(target, QDateTime(), QDateTime(), QDateTime(), &noAttributes, false)) {
        KL_CRITICAL << "Could not create directory " << quoted(target);
        return false;
    }
    CDirectoryStream stream(source);
    if (!stream.isOpen()) {
        // Nothing was copied: the copy is not complete.
        KL_CRITICAL << "could not open directory" << quoted(source) << "Errno:" << stream.openError()
                    << fsErrorText(stream.openError());
        return false;
    }
    bool failed = false;
    int failedError = 0;
    while (const struct dirent* entry = stream.next()) {
        const QString name = QString::fromLocal8Bit(entry->d_name);
        if (name == QLatin1String(".") || name == QLatin1String("..")) {
            KL_DEBUG << "skipping . and ..";
            continue;
        }
        const QString sourceChild = CPathOperations::buildPath(source, name, QString(), true, false);
        const QString targetChild = CPathOperations::buildPath(target, name, QString(), true, false);
        bool isDirectory = true;
        try {
            directoryExists(sourceChild);
        } catch (Exceptions::FileSystemException* exception) {
            // Anything that is not a folder: a file, a link, a device, a pipe.
            delete exception;
            isDirectory = false;
        }
        bool copied = false;
        if (isDirectory) {
            KL_DEBUG << "found subdir: " << quoted(sourceChild);
            try {
                copied = copyDirContents(sourceChild, targetChild);
            } catch (...) {
                KL_DEBUG << "Dir Copy failed!";
                throw;
            }
        } else {
            KL_DEBUG << "found file: " << quoted(sourceChild);
            try {
                copied = file_copy(sourceChild, targetChild) == 0;
            } catch (...) {
                KL_DEBUG << "File Copy failed!";
                throw;
            }
        }
        const int error = errno;
        KL_DEBUG << "finished" << quoted(sourceChild) << quoted(targetChild) << (copied ? "true" : "false");
        // The other entries are still copied; the copy fails at the end.
        if (!copied && !failed) {
            failed = true;
            failedError = error;
        }
    }
    if (failed)
        KL_FS_THROW(Exceptions::FileSystemException, "copyDirContents",
                    QStringLiteral("copyFile failed. Errno: ") + QString::number(failedError), nullptr, nullptr);
    return true;
}
