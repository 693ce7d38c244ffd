#include "fsapi/linux/CLinuxFSOperations.h"

#include <cerrno>

#include "fsapi/CPathOperations.h"
#include "fsapi/throwFileSystemException.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

// The safe operations are built from the plain ones only, called through the
// virtual slots. Once an item was moved aside, every way out of the operation
// either completes the step or puts the item back where it was; when putting
// it back fails, "ERROR at ROLLBACK: " + the item's path says where to look.

namespace
{
// Runs the undo step. Returns when it succeeded; otherwise throws the
// roll-back error, whose cause is the undo's own exception, or else the
// failure that made the undo necessary. That failure is consumed either way.
template <class TUndo>
void rollBackOrThrow(const char* origin, const QString& itemPath, TUndo undo,
                     Exceptions::FileSystemException* failure = nullptr)
{
    bool undone = false;
    Exceptions::FileSystemException* undoFailure = nullptr;
    try {
        undone = undo();
    } catch (Exceptions::FileSystemException* exception) {
        undoFailure = exception;
    }
    if (undone)
        return;
    Exceptions::FileSystemException* cause = undoFailure ? undoFailure : failure;
    if (undoFailure)
        delete failure;
    KL_FS_THROW(Exceptions::FileSystemException, origin, QStringLiteral("ERROR at ROLLBACK: ") + itemPath, nullptr,
                cause);
}

// The real step after the item was moved aside. Its false result puts the
// item back and gives false; its exception puts the item back and is passed on.
template <class TStep, class TUndo>
bool stepOrRollBack(const char* origin, const QString& itemPath, TStep step, TUndo undo)
{
    try {
        if (step())
            return true;
    } catch (Exceptions::FileSystemException* exception) {
        rollBackOrThrow(origin, itemPath, undo, exception);
        // Passed on as it came, so that its own class still reaches the caller.
        throw;
    }
    rollBackOrThrow(origin, itemPath, undo);
    return false;
}

bool hasEmptyPaths(const QString& source, const QString& target)
{
    if (source.isEmpty()) {
        KL_CRITICAL << "Empty src path ...";
        return true;
    }
    if (target.isEmpty()) {
        KL_CRITICAL << "Empty dest path ...";
        return true;
    }
    return false;
}
} // namespace

bool CLinuxFSOperations::safeDeleteFile(const QString& path, const QString& safePath, bool reserved)
{
    if (path.isEmpty()) {
        KL_CRITICAL << "Empty path ...";
        return false;
    }
    if (!fileExists(path))
        KL_FS_THROW(Exceptions::DoesNotExist, "safeDeleteFile", QStringLiteral("File not found: ") + path,
                    "Specified file doesn't exist", nullptr);
    if (!moveFile(path, safePath, false, false))
        KL_FS_THROW(Exceptions::FileSystemException, "safeDeleteFile",
                    QStringLiteral("Could not rename file to safe name: ") + path, nullptr, nullptr);
    return stepOrRollBack(
        "safeDeleteFile", path, [&] { return deleteFile(safePath, reserved); },
        [&] { return moveFile(safePath, path, false, false); });
}

bool CLinuxFSOperations::safeDeleteDirectory(const QString& path, const QString& safePath, bool recursive)
{
    if (path.isEmpty()) {
        KL_CRITICAL << "Empty path ...";
        return false;
    }
    if (!directoryExists(path))
        KL_FS_THROW(Exceptions::DoesNotExist, "safeDeleteDirectory", QStringLiteral("File not found: ") + path,
                    "Specified file doesn't exist", nullptr);
    if (!moveDirectory(path, safePath, false))
        KL_FS_THROW(Exceptions::FileSystemException, "safeDeleteDirectory",
                    QStringLiteral("Could not rename file to safe name: ") + path, nullptr, nullptr);
    return stepOrRollBack(
        "safeDeleteDirectory", path, [&] { return deleteDirectory(safePath, recursive); },
        [&] { return moveDirectory(safePath, path, false); });
}

bool CLinuxFSOperations::safeCreateDirectory(const QString& path, const QString& safePath, const QDateTime& created,
                                             const QDateTime& modified, const QDateTime& accessed,
                                             const quint32* attributes, bool force)
{
    if (path.isEmpty()) {
        KL_CRITICAL << "Empty path ...";
        return false;
    }
    if (safePath.isEmpty()) {
        KL_CRITICAL << "Empty safePath ...";
        return false;
    }
    if (directoryExists(path))
        KL_FS_THROW(Exceptions::DirectoryExists, "safeCreateDirectory",
                    QStringLiteral("Destination already exists: ") + path, nullptr, nullptr);
    // A false createDirectory has already taken its own new folder away.
    if (!createDirectory(safePath, created, modified, accessed, attributes, force)) {
        const int error = errno;
        KL_FS_THROW(Exceptions::FileSystemException, "safeCreateDirectory",
                    QStringLiteral("createDirectory failed. Errno: ") + QString::number(error), nullptr, nullptr);
    }
    int error = 0;
    const bool placed = stepOrRollBack(
        "safeCreateDirectory", path,
        [&] {
            const bool moved = moveDirectory(safePath, path, force);
            error = errno;
            return moved;
        },
        [&] { return deleteDirectory(safePath, false); });
    if (!placed)
        KL_FS_THROW(Exceptions::FileSystemException, "safeCreateDirectory",
                    QStringLiteral("createDirectory failed. Errno: ") + QString::number(error), nullptr, nullptr);
    try {
        if (setTimeStamps(path, created, modified, accessed, false))
            return true;
        KL_CRITICAL << "could not set TimeStamp";
    } catch (Exceptions::FileSystemException* exception) {
        KL_CRITICAL << "could not set TimeStamp" << (exception ? exception->what() : "");
        delete exception;
    }
    return false;
}

bool CLinuxFSOperations::safeCopyFile(const QString& source, const QString& target, const QString& safePath,
                                      bool createParents, bool reserved, bool overwrite)
{
    if (hasEmptyPaths(source, target))
        return false;
    if (!fileExists(source))
        KL_FS_THROW(Exceptions::DoesNotExist, "safeCopyFile", QStringLiteral("File not found: ") + source,
                    "Specified file doesn't exist", nullptr);
    if (!overwrite && fileExists(target))
        KL_FS_THROW(Exceptions::FileExists, "safeCopyFile", QStringLiteral("Destination already exists: ") + target,
                    nullptr, nullptr);
    if (!copyFile(source, safePath, createParents, reserved, overwrite))
        return false;
    bool moved = false;
    try {
        moved = moveFile(safePath, target, createParents, overwrite);
    } catch (Exceptions::FileSystemException* exception) {
        KL_WARNING << (exception ? exception->what() : "");
        delete exception;
    }
    if (moved)
        return true;
    rollBackOrThrow("safeCopyFile", target, [&] { return deleteFile(safePath, false); });
    return false;
}

bool CLinuxFSOperations::safeMoveFile(const QString& source, const QString& target, const QString& safePath,
                                      bool createParents, bool overwrite)
{
    if (hasEmptyPaths(source, target))
        return false;
    if (!fileExists(source))
        KL_FS_THROW(Exceptions::DoesNotExist, "safeMoveFile", QStringLiteral("Source doesn't exists: ") + source,
                    "Specified file doesn't exist", nullptr);
    if (!overwrite && !isFreeTarget(source, target))
        KL_FS_THROW(Exceptions::FileExists, "safeMoveFile", QStringLiteral("Destination already exists: ") + target,
                    nullptr, nullptr);
    // Whatever a failed call left at the safe path gives way.
    if (!moveFile(source, safePath, false, true))
        KL_FS_THROW(Exceptions::FileSystemException, "safeMoveFile",
                    QStringLiteral("Could not rename file to safe name: ") + source, nullptr, nullptr);
    return stepOrRollBack(
        "safeMoveFile", source, [&] { return moveFile(safePath, target, createParents, overwrite); },
        [&] { return moveFile(safePath, source, false, false); });
}

bool CLinuxFSOperations::safeMoveDirectory(const QString& source, const QString& target, const QString& safePath,
                                           bool createParents)
{
    if (hasEmptyPaths(source, target))
        return false;
    if (!directoryExists(source))
        KL_FS_THROW(Exceptions::DoesNotExist, "safeMoveDirectory", QStringLiteral("Source doesn't exists: ") + source,
                    "Specified directory doesn't exist", nullptr);
    if (!moveDirectory(source, safePath, false))
        KL_FS_THROW(Exceptions::FileSystemException, "safeMoveDirectory",
                    QStringLiteral("Could not rename file to safe name: ") + source, nullptr, nullptr);
    return stepOrRollBack(
        "safeMoveDirectory", source, [&] { return moveDirectory(safePath, target, createParents); },
        [&] { return moveDirectory(safePath, source, false); });
}

bool CLinuxFSOperations::safeRenameFile(const QString& source, const QString& target, const QString& safePath,
                                        bool overwrite)
{
    if (hasEmptyPaths(source, target))
        return false;
    QString sourceParent, sourceName, targetParent, targetName;
    if (!CPathOperations::splitPath(source, sourceParent, sourceName, true, true)
        || !CPathOperations::splitPath(target, targetParent, targetName, true, true)) {
        KL_CRITICAL << "could not split path";
        return false;
    }
    if (sourceParent != targetParent)
        KL_FS_THROW(Exceptions::FileSystemException, "safeRenameFile", QStringLiteral("Paths not equal"),
                    "Invalid parameter", nullptr);
    return safeMoveFile(source, target, safePath, false, overwrite);
}

bool CLinuxFSOperations::safeRenameDirectory(const QString& source, const QString& target, const QString& safePath)
{
    if (hasEmptyPaths(source, target))
        return false;
    QString sourceParent, sourceName, targetParent, targetName;
    if (!CPathOperations::splitPath(source, sourceParent, sourceName, true, true)
        || !CPathOperations::splitPath(target, targetParent, targetName, true, true)) {
        KL_CRITICAL << "could not split path";
        return false;
    }
    if (sourceParent != targetParent)
        KL_FS_THROW(Exceptions::FileSystemException, "safeRenameDirectory", QStringLiteral("Paths not equal"),
                    "Invalid parameter", nullptr);
    return safeMoveDirectory(source, target, safePath, false);
}

bool CLinuxFSOperations::safeSetTimeStamps(const QString& path, const QString& safePath, const QDateTime& created,
                                           const QDateTime& modified, const QDateTime& accessed, bool isDirectory)
{
    if (path.isEmpty()) {
        KL_CRITICAL << "Empty path ...";
        return false;
    }
    auto moveBack = [&] {
        return isDirectory ? moveDirectory(safePath, path, false) : moveFile(safePath, path, false, false);
    };
    bool aside = false;
    try {
        aside = isDirectory ? moveDirectory(path, safePath, false) : moveFile(path, safePath, true, false);
        if (!aside)
            return false;
        setTimeStamps(safePath, created, modified, accessed, isDirectory);
    } catch (Exceptions::FileSystemException* exception) {
        const char* text = "could not rename file/dir to safename before setting timestamps -> now set timestamps "
                           "to original file/dir";
        if (exception) {
            KL_CRITICAL << QString::fromLatin1(text) + QLatin1Char('\n') + QString::fromLatin1(exception->what());
        } else {
            KL_CRITICAL << text << "(nullpointer exception)";
        }
        delete exception;
        if (aside)
            rollBackOrThrow("safeSetTimeStamps", path, moveBack);
        return setTimeStamps(path, created, modified, accessed, isDirectory);
    }
    rollBackOrThrow("safeSetTimeStamps", path, moveBack);
    return true;
}
