// The deletion handlers: a file or folder moved to the trash, a file or one
// version deleted for good, and the local copy of a file given up. The trash
// lives in the database only; on disk a deleted item is gone.

#include "synchronizer/CFSJobSynchronizer.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <cxxabi.h>
#include <exception>

#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeletedFinally.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeletedLocally.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionDeleted.h"
#include "archiveManager/CArchiveManager.h"
#include "dbapi/CDBFileEntryInfo.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "dbapi/CDBVersionEntry.h"
#include "fsapi/CFSOperations.h"
#include "fsapi/CPathOperations.h"
#include "fsapi/FileSystemExceptions.h"
#include "misc/CSafePathComponent.h"
#include "misc/dateTimeFromMSecs.h"
#include "synchronizer/CSyncDeletionPlan.h"
#include "synchronizer/CSyncPlaceholder.h"
#include "synchronizer/CSynchronizer.h"
#include "threading/exceptions/CException.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
constexpr quint32 kDeletionFolderFlag = 1;
constexpr quint32 kDeletionTrashedFlag = 2;
constexpr quint32 kDeletionArchivedFlag = 8;

constexpr int kDeletionFailedOnDisk = 2;
constexpr int kPurgeParentMissing = 9;
constexpr int kDeletionParentMissing = 12;

bool isUsersOwnDeletion(const AEvent* event)
{
    return event->getCreatorType() == AEvent::eCreatorUserInterface;
}

// The absolute folder of a path inside the space, with its trailing "/".
QString deletionFolderOnDisk(const QString& rootPath, const QString& path)
{
    return CPathOperations::toSlashSeparators(CPathOperations::combineDirPath(rootPath, path, false), true);
}

QString deletionGlobalSpaceID(const AEvent* event)
{
    QString globalID;
    if (CExternalSpaceController::instance()->getGlobalIDForSpace(event->getSpaceID(), globalID)
        && !globalID.isEmpty())
        return globalID;
    return event->getGlobalSpaceID();
}

void logDeletionEntry(const CEventsFile* event, const char* idLabel)
{
    const CEventFileInfo* info = event->getFileInfo();
    KL_DEBUG << "SpaceID:" << event->getSpaceID() << idLabel << quoted(event->getFileId());
    KL_DEBUG << "Path:" << quoted(info->getFilePath()) << "Name:" << quoted(info->getFileName());
}
} // namespace

void CFSJobSynchronizer::scanAfterDeletionFailure(AEvent* event, const QString& rootPath)
{
    generateScanJob(event->getSpaceID(), deletionGlobalSpaceID(event).toLatin1(), rootPath, rootPath, true);
}

bool CFSJobSynchronizer::takeDeletionParent(CEventsFile* event, const QString& rootPath, const QString& path,
                                            const QString& name)
{
    const quint32 spaceID = event->getSpaceID();
    QString parentPath;
    QString parentName;
    if (!recordParentFolder(event, path, parentPath, parentName)) {
        cleanUpEventIn(event, true, true);
        return false;
    }
    event->getFileInfo()->setFilePath(path);
    event->getFileInfo()->setFileName(name);
    const QString parent = deletionFolderOnDisk(rootPath, path);
    KL_DEBUG << "absoluteParentPathAndName:" << quoted(parent);
    if (!parentFolderOnDisk(spaceID, rootPath, parentPath, parentName, parent)) {
        giveUpOnDisk(event, path, name, kDeletionParentMissing, false);
        return false;
    }
    return true;
}

bool CFSJobSynchronizer::finishTrashing(CEventsFile* event, const QString& rootPath, const QString& path,
                                        bool trashedInDB, const QString& diskPath, const char* finishedLine)
{
    if (!trashedInDB) {
        KL_CRITICAL << "could not set file trashed in db!" << quoted(diskPath);
        scanAfterDeletionFailure(event, rootPath);
        cleanUpEventIn(event, true, true);
        return false;
    }
    const bool ownAction = isUsersOwnDeletion(event);
    if (!ownAction) {
        emitHistoryOf(event);
        const quint32 spaceID = event->getSpaceID();
        quint32 count = 0;
        quint64 size = 0;
        if (getDBFileSystemAPI()->getSpaceTrashDetails(spaceID, count, size))
            emit refreshTrash(spaceID, int(count), size);
        emit refreshDBPathInfo(spaceID, path);
    }
    cleanUpEventIn(event, true, !ownAction);
    KL_DEBUG << finishedLine;
    return true;
}

bool CFSJobSynchronizer::echoOfTrashing(CEventsFile* event)
{
    // Already in the trash: the member's deletion is shown, the user's own
    // has nothing left to publish.
    const bool ownAction = isUsersOwnDeletion(event);
    if (!ownAction)
        emitHistoryOf(event);
    cleanUpEventIn(event, true, true);
    return !ownAction;
}

template <class TBody>
bool CFSJobSynchronizer::guardTrashing(CEventsFile* event, const QString& rootPath, const QString& path,
                                       const QString& name, const QString& diskPath, TBody&& body)
{
    try {
        return body();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (Exceptions::DoesNotExist* exception) {
        KL_CRITICAL << exception->what();
        KL_CRITICAL << "file/dir not found in fs!";
        delete exception;
        scanAfterDeletionFailure(event, rootPath);
        cleanUpEventIn(event, true, true);
    } catch (Exceptions::FileSystemException* exception) {
        // The item is still on disk and its row live: dropping the event
        // would lose the member's deletion here for good. What was removed
        // so far stays removed.
        KL_CRITICAL << quoted(diskPath) << exception->what();
        delete exception;
        giveUpOnDisk(event, path, name, kDeletionFailedOnDisk, false);
    } catch (CException* exception) {
        KL_CRITICAL << exception->what();
        delete exception;
        cleanUpEventIn(event, true, true);
    }
    return false;
}

template <class TBody>
bool CFSJobSynchronizer::runTrashing(CEventsFile* event, const char* startLine, const char* endLine, TBody&& body)
{
    if (!enterHandler(event, startLine, endLine))
        return false;
    const bool ownAction = isUsersOwnDeletion(event);
    const quint32 spaceID = event->getSpaceID();
    const QString rootPath = spaceRootPath(spaceID);
    QString path;
    QString name;
    QString diskPath;
    return guardTrashing(event, rootPath, path, name, diskPath, [&]() {
        logDeletionEntry(event, "GlobalFileID:");
        return body(ownAction, spaceID, rootPath, path, name, diskPath);
    });
}

template <class TBody>
bool CFSJobSynchronizer::guardFinalDeletion(CEventsFile* event, const QString& path, const QString& name,
                                            const QString& diskPath, bool refreshVersions, const char* finishedLine,
                                            TBody&& body)
{
    try {
        return body();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (Exceptions::FileSystemException* exception) {
        if (exception)
            KL_CRITICAL << quoted(diskPath) << exception->what();
        else
            KL_CRITICAL << "catched FileSystemException with null pointer" << quoted(diskPath);
        delete exception;
        giveUpOnDisk(event, path, name, kDeletionFailedOnDisk, refreshVersions);
        KL_DEBUG << finishedLine;
        return false;
    } catch (CException* exception) {
        if (exception)
            KL_CRITICAL << exception->what();
        else
            KL_CRITICAL << "catched exception with null pointer";
        cleanUpEventIn(event, true, true);
        throw;
    }
}

void CFSJobSynchronizer::replaceFSOperations(CFSOperations* operations)
{
    delete m_FSOperations;
    m_FSOperations = operations;
}

void CFSJobSynchronizer::giveUpOnDisk(AEvent* event, const QString& path, const QString& name, int error,
                                      bool refreshVersions)
{
    if (isUsersOwnDeletion(event)) {
        if (refreshVersions)
            emit doUpdateVersionsByPath(event->getSpaceID(), path);
        else
            emit refreshDBPathInfo(event->getSpaceID(), path);
        cleanUpEventIn(event, true, true);
        return;
    }
    delayFileEvent(event, path, name, CBlobConverter::TConvertError(error), true, false);
}

bool CFSJobSynchronizer::parentFolderOnDisk(quint32 spaceID, const QString& rootPath, const QString& parentPath,
                                            const QString& parentName, const QString& absoluteParent)
{
    if (CPathOperations::isPathTooLong(rootPath, parentPath, parentName, true))
        return true;
    if (getFSOperations()->directoryExists(absoluteParent))
        return true;
    KL_CRITICAL << "parent path does not exist in fs";
    QString globalSpaceID;
    CExternalSpaceController::instance()->getGlobalIDForSpace(spaceID, globalSpaceID);
    generateScanJob(spaceID, globalSpaceID.toLatin1(), rootPath, rootPath, true);
    return false;
}

CFSJobSynchronizer::TDiskStep CFSJobSynchronizer::removeFileFromDisk(quint32 spaceID, const QString& rootPath,
                                                                     const QString& globalFileID,
                                                                     const QString& path, const QString& name,
                                                                     quint32 currentVersionInFSID, bool keepLocalWork,
                                                                     bool reserved, QString& diskPath)
{
    const QString parent = deletionFolderOnDisk(rootPath, path);
    const bool placeholderTooLong =
        CPathOperations::isPathTooLong(rootPath, parent, CSyncPlaceholder::nameFor(name), false);
    diskPath = parent + CSyncDeletionPlan::diskName(name, currentVersionInFSID, placeholderTooLong);
    if (currentVersionInFSID == 0)
        KL_WARNING << "no version in FS information found in DB" << quoted(diskPath);
    // A folder of the space that a link leads out of is no place to delete in.
    if (!isFolderInsideSpace(rootPath, parent)) {
        KL_CRITICAL << "folder leads out of the space, nothing deleted:" << quoted(parent);
        return eDiskFailed;
    }
    IFSOperations* fs = getFSOperations();
    if (!fs->fileExists(diskPath))
        return eDiskDone;
    if (keepLocalWork && currentVersionInFSID != 0
        && holdsLocalWork(spaceID, rootPath, QFileInfo(diskPath), CSyncLocalWork::eExactCopy)) {
        // Its versions stay in the trash, this content would not: the file
        // stays as local work, no longer recorded.
        KL_WARNING << "modified file found, kept on disk" << quoted(diskPath);
        return eDiskDone;
    }
    const bool removed = currentVersionInFSID != 0
                             ? fs->safeDeleteFile(diskPath, exchangePath(rootPath, false, globalFileID), reserved)
                             : fs->deleteFile(diskPath, reserved);
    return removed ? eDiskDone : eDiskFailed;
}

bool CFSJobSynchronizer::removeFolderFromDisk(quint32 spaceID, const QString& rootPath, const QString& folder,
                                              const QString& safePath, bool keepLocalWork)
{
    const QString base = QDir::cleanPath(folder);
    if (!CFSJobSynchronizer::isFolderInsideSpace(rootPath, base)) {
        KL_CRITICAL << "folder leads out of the space, nothing deleted:" << quoted(base);
        return false;
    }
    QList<CSyncDeletionPlan::TEntry> entries;
    forEachEntryBelow(base, [&](const QFileInfo& info) {
        CSyncDeletionPlan::TEntry entry;
        entry.relativePath = info.absoluteFilePath().mid(base.size() + 1);
        entry.isLink = info.isSymLink();
        entry.isDirectory = !entry.isLink && info.isDir();
        if (keepLocalWork && !entry.isLink && !entry.isDirectory)
            entry.localWork = holdsLocalWork(spaceID, rootPath, info, CSyncLocalWork::eExactCopy);
        entries << entry;
    });
    const CSyncDeletionPlan::TFolderPlan plan = CSyncDeletionPlan::planFolderDeletion(entries, keepLocalWork);
    for (const QString& kept : plan.kept)
        KL_WARNING << "unrecorded local work kept in deleted folder" << quoted(base + QLatin1Char('/') + kept);

    IFSOperations* fs = getFSOperations();
    for (const QString& file : plan.files) {
        if (!fs->safeDeleteFile(base + QLatin1Char('/') + file, safePath, false))
            return false;
    }
    for (const QString& directory : plan.folders) {
        if (!fs->safeDeleteDirectory(base + QLatin1Char('/') + directory, safePath, false))
            return false;
    }
    if (!plan.removeFolder)
        return true;
    return fs->safeDeleteDirectory(base, safePath, false);
}

CFSJobSynchronizer::TBlobRemoval CFSJobSynchronizer::removeArchivedBlob(quint32 spaceID,
                                                                        const QString& versionGlobalID,
                                                                        const QString& failedSuffix)
{
    QString globalSpaceID;
    CExternalSpaceController::instance()->getGlobalIDForSpace(spaceID, globalSpaceID);
    // Both ids name folders and files of the archive.
    if (!CSafePathComponent::isSafe(versionGlobalID) || !CSafePathComponent::isSafe(globalSpaceID)) {
        KL_CRITICAL << "version or space id is no plain path component:" << quoted(globalSpaceID)
                    << quoted(versionGlobalID);
        return eBlobMissing;
    }
    const QString blob = CArchiveManager::getBlobPath(globalSpaceID, versionGlobalID, true, false) + versionGlobalID;
    if (!QFileInfo::exists(blob))
        return eBlobMissing;
    IFSOperations* fs = getFSOperations();
    bool removed = false;
    try {
        removed = fs->deleteFile(blob, true);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (Exceptions::FileSystemException* exception) {
        KL_CRITICAL << exception->what();
        delete exception;
    }
    if (removed)
        return eBlobRemoved;
    KL_CRITICAL << "could not delete version in archive -- renaming!" << quoted(versionGlobalID);
    try {
        fs->renameFile(blob, blob + failedSuffix, true);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (Exceptions::FileSystemException* exception) {
        KL_CRITICAL << exception->what();
        delete exception;
    }
    return eBlobRenamed;
}

bool CFSJobSynchronizer::uploadAwaited(quint32 spaceID, const QString& versionGlobalID)
{
    CDBFileSystemAPI* db = getDBFileSystemAPI();
    QSqlQuery* query = db->getPreparedGetTransferOutByFileQuery();
    query->bindValue(QStringLiteral(":toutSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":toutFile"), versionGlobalID);
    if (!db->executeQuery(query)) {
        KL_CRITICAL << "could not read the upload queue for" << quoted(versionGlobalID);
        return true;
    }
    const bool queued = query->next();
    query->finish();
    return queued;
}

bool CFSJobSynchronizer::processDeleteFileEvent(CEventFileDeleted* event)
{
    return runTrashing(event, "processing CEventDeleteFile ...", "finished CEventDeleteFile ...",
                       [&](bool ownAction, quint32 spaceID, const QString& rootPath, QString& path, QString& name,
                           QString& diskPath) {
        CDBFileSystemAPI* db = getDBFileSystemAPI();
        quint32 fileID = 0;
        quint32 currentVersionID = 0;
        quint32 currentVersionInFSID = 0;
        bool isFolder = false;
        bool trashed = false;
        if (!db->globalFileIDExistsEx(spaceID, event->getFileId().toLatin1(), fileID, isFolder, trashed, path, name,
                                      currentVersionID, currentVersionInFSID, false)) {
            KL_CRITICAL << "no file information found in db -> SKIP!!";
            cleanUpEventIn(event, true, true);
            return false;
        }
        if (isFolder) {
            KL_CRITICAL << "file is directory?";
            cleanUpEventIn(event, true, true);
            return false;
        }
        if (trashed)
            return echoOfTrashing(event);
        if (!takeDeletionParent(event, rootPath, path, name))
            return false;
        if (removeFileFromDisk(spaceID, rootPath, event->getFileId(), path, name, currentVersionInFSID,
                               !ownAction, true, diskPath)
            != eDiskDone) {
            KL_CRITICAL << "could not delete file in fs -> delay!" << quoted(diskPath);
            giveUpOnDisk(event, path, name, kDeletionFailedOnDisk, false);
            return false;
        }
        return finishTrashing(event, rootPath, path, db->trashFile(event), diskPath, "finished CEventDeleteFile ...");
    });
}

bool CFSJobSynchronizer::processDeleteDirectoryEvent(CEventFolderDeleted* event)
{
    return runTrashing(event, "processing CEventDeleteDirectory ...", "finished CEventFolderDeleted ...",
                       [&](bool ownAction, quint32 spaceID, const QString& rootPath, QString& path, QString& name,
                           QString& folderPath) {
        CDBFileSystemAPI* db = getDBFileSystemAPI();
        CDBFileEntryInfo folder;
        if (!readEventRow(event, event->getFileId(), eFolderRow, folder))
            return false;
        const quint32 flags = folder.m_Flags.toUInt();
        if ((flags & kDeletionTrashedFlag) != 0)
            return echoOfTrashing(event);
        path = folder.m_Path.toString();
        name = folder.m_Name.toString();
        if (!takeDeletionParent(event, rootPath, path, name))
            return false;
        folderPath = deletionFolderOnDisk(rootPath, path) + name;
        if (folder.m_CurrentVersionInFSID.toUInt() != 0 && getFSOperations()->directoryExists(folderPath)
            && !removeFolderFromDisk(spaceID, rootPath, folderPath, exchangePath(rootPath, false, event->getFileId()),
                                     !ownAction)) {
            KL_CRITICAL << "could not delete directory in fs!";
            giveUpOnDisk(event, path, name, kDeletionFailedOnDisk, false);
            return false;
        }
        return finishTrashing(event, rootPath, path, db->trashDirectory(event), folderPath,
                              "finished CEventFolderDeleted ...");
    });
}

bool CFSJobSynchronizer::processDeleteFileFinallyEvent(CEventFileDeletedFinally* event)
{
    if (!enterHandler(event, "processing CEventFileDeletedFinally ...", "finished CEventDeleteFileFinally ..."))
        return false;
    const bool ownAction = isUsersOwnDeletion(event);
    const quint32 spaceID = event->getSpaceID();
    const QString rootPath = spaceRootPath(spaceID);
    QString path;
    QString name;
    QString diskPath;
    // Only the disk step throws here (the archive step catches its own): the
    // file is still live, so the deletion waits as a failed one does.
    return guardFinalDeletion(event, path, name, diskPath, false, "finished CEventDeleteFileFinally ...", [&]() {
        CEventFileInfo* info = event->getFileInfo();
        logDeletionEntry(event, "GlobalFileID:");
        CDBFileSystemAPI* db = getDBFileSystemAPI();
        quint32 fileID = 0;
        quint32 currentVersionID = 0;
        quint32 currentVersionInFSID = 0;
        bool isFolder = false;
        bool trashed = false;
        if (!db->globalFileIDExistsEx(spaceID, event->getFileId().toLatin1(), fileID, isFolder, trashed, path, name,
                                      currentVersionID, currentVersionInFSID, false)) {
            // Recorded all the same: the history shows what the member did.
            emitHistoryOf(event);
            cleanUpEventIn(event, true, true);
            return false;
        }
        if (isFolder) {
            KL_CRITICAL << "file is directory?";
            cleanUpEventIn(event, true, true);
            return false;
        }
        info->setFilePath(path);
        info->setFileName(name);
        if (!trashed) {
            if (!takeDeletionParent(event, rootPath, path, name))
                return false;
            if (removeFileFromDisk(spaceID, rootPath, event->getFileId(), path, name, currentVersionInFSID,
                                   !ownAction, false, diskPath)
                != eDiskDone) {
                KL_CRITICAL << "could not delete file in fs!";
                giveUpOnDisk(event, path, name, kDeletionFailedOnDisk, false);
                return false;
            }
        }

        const QStringList versionIDs = event->getGlobalVersionIDs();
        for (const QString& versionGlobalID : versionIDs) {
            CDBVersionEntry version;
            if (!db->getVersionEntryByGlobalID(spaceID, versionGlobalID.toLatin1(), version))
                continue;
            // The list comes from another member: a version of another file
            // keeps its row and its content, and leaves the list before the
            // database step reads it.
            if (version.m_FileID.toUInt() != fileID) {
                KL_CRITICAL << "version of another file listed, left alone:" << quoted(versionGlobalID);
                event->getGlobalVersionIDs().removeAll(versionGlobalID);
                continue;
            }
            if ((version.m_Flags.toUInt() & kDeletionArchivedFlag) != 0)
                removeArchivedBlob(spaceID, versionGlobalID, QStringLiteral("_finallyDeleted"));
        }

        QStringList serverDeletes;
        if (!db->deleteFileFinally(event, serverDeletes)) {
            KL_CRITICAL << "could not delete file finally db!";
            scanAfterDeletionFailure(event, rootPath);
            cleanUpEventIn(event, true, true);
            return false;
        }
        for (const QString& versionGlobalID : qAsConst(serverDeletes)) {
            if (!versionGlobalID.endsWith(QLatin1Char('M')))
                emit doDeleteFileFinally(spaceID, versionGlobalID);
        }
        if (!ownAction) {
            emitHistoryOf(event);
            emit refreshDBPathInfo(spaceID, path);
        }
        cleanUpEventIn(event, true, !ownAction);
        KL_DEBUG << "finished CEventDeleteFileFinally ...";
        return true;
    });
}

bool CFSJobSynchronizer::processDeleteVersionFinallyEvent(CEventVersionDeleted* event)
{
    if (!enterHandler(event, "processing CEventVersionDeleted ...", "finished CEventVersionDeleted ..."))
        return false;
    const bool ownAction = isUsersOwnDeletion(event);
    const quint32 spaceID = event->getSpaceID();
    const QString rootPath = spaceRootPath(spaceID);
    const QString versionGlobalID = event->getFileId();
    QString path;
    QString name;
    QString diskPath;
    return guardFinalDeletion(event, path, name, diskPath, true, "finished CEventVersionDeleted ...", [&]() {
        CEventFileInfo* info = event->getFileInfo();
        logDeletionEntry(event, "GlobalVersionID:");
        CDBFileSystemAPI* db = getDBFileSystemAPI();
        QByteArray fileGlobalID;
        CDBFileEntryInfo file;
        if (!db->getGlobalFileIDByGlobalVersionID(spaceID, versionGlobalID.toLatin1(), fileGlobalID)
            || !db->getFileEntryByGlobalID(spaceID, fileGlobalID, file)) {
            KL_CRITICAL << "no file information found in db -> SKIP!!";
            cleanUpEventIn(event, true, true);
            return false;
        }
        quint32 versionID = 0;
        bool deleted = false;
        bool compressed = false;
        bool archived = false;
        if (!db->globalVersionIDExistsEx(spaceID, versionGlobalID.toLatin1(), versionID, deleted, compressed, archived,
                                         false)) {
            KL_CRITICAL << "no version information found in db -> SKIP!!";
            cleanUpEventIn(event, true, true);
            return false;
        }
        const quint32 fileID = file.m_ID.toUInt();
        const quint32 currentVersionID = file.m_CurrentVersionID.toUInt();
        const quint32 currentVersionInFSID = file.m_CurrentVersionInFSID.toUInt();
        const bool trashed = (file.m_Flags.toUInt() & kDeletionTrashedFlag) != 0;
        path = file.m_Path.toString();
        name = file.m_Name.toString();
        if (currentVersionID == versionID) {
            KL_CRITICAL << currentVersionID << " == " << versionID << " -> SKIP!!";
            cleanUpEventIn(event, true, true);
            return false;
        }
        if (deleted) {
            emitHistoryOf(event);
            emit doUpdateVersionsByPath(spaceID, path);
            cleanUpEventIn(event, true, true);
            return false;
        }
        quint32 parentID = 0;
        QByteArray parentGlobalID;
        QString parentPath;
        QString parentName;
        if (!lookUpParentFolder(spaceID, path, parentID, parentGlobalID, parentPath, parentName)) {
            cleanUpEventIn(event, true, true);
            return false;
        }
        event->setParentId(QString::fromLatin1(fileGlobalID));
        event->setParentLocalID(fileID);
        info->setFilePath(path);
        info->setFileName(name);
        const QString parent = deletionFolderOnDisk(rootPath, path);
        KL_DEBUG << "absoluteParentPathAndName:" << quoted(parent);

        const CSyncDeletionPlan::TVersionSteps steps = CSyncDeletionPlan::planVersionDeletion(
            versionID, currentVersionInFSID, trashed, CPathOperations::isPathTooLong(rootPath, path, name, false),
            CPathOperations::isPathTooLong(rootPath, path, CSyncPlaceholder::nameFor(name), false));
        if (steps.touchDisk && !parentFolderOnDisk(spaceID, rootPath, parentPath, parentName, parent)) {
            giveUpOnDisk(event, path, name, kDeletionParentMissing, true);
            return false;
        }
        bool localWorkKept = false;
        if (steps.replaceByPlaceholder) {
            IFSOperations* fs = getFSOperations();
            diskPath = parent + name;
            const bool inSpace = CFSJobSynchronizer::isFolderInsideSpace(rootPath, parent);
            const bool onDisk = inSpace && fs->fileExists(diskPath);
            // An edit of the old copy exists nowhere else: it stays under its
            // name, no longer that version, and the scan records it.
            localWorkKept =
                onDisk && holdsLocalWork(spaceID, rootPath, QFileInfo(diskPath), CSyncLocalWork::eExactCopy);
            if (localWorkKept)
                KL_WARNING << "modified file found, kept on disk" << quoted(diskPath);
            if (!inSpace
                || (onDisk && !localWorkKept
                    && !fs->safeDeleteFile(diskPath, exchangePath(rootPath, false, QString::fromLatin1(fileGlobalID)),
                                           false))) {
                KL_CRITICAL << "could not delete file in fs!";
                giveUpOnDisk(event, path, name, kDeletionFailedOnDisk, true);
                return false;
            }
            if (steps.createPlaceholder && !localWorkKept) {
                const QString placeholder = CSyncPlaceholder::nameFor(diskPath);
                const QDateTime created = dateTimeFromMSecs(file.m_Created.toDouble());
                QDateTime versionTime = created;
                QDateTime fileTime;
                QDateTime currentTime;
                if (db->getTimeStampsForFile(spaceID, fileID, currentVersionID, fileTime, currentTime)
                    && currentTime.isValid())
                    versionTime = currentTime;
                else
                    KL_CRITICAL << "failed to get timestamps for file ..." << quoted(diskPath);
                if (!fs->fileExists(placeholder) && !fs->createFile(placeholder, created, versionTime, versionTime,
                                                                    nullptr)) {
                    KL_CRITICAL << "failed to create .korvalune 0byte file" << quoted(placeholder);
                    cleanUpEventIn(event, true, true);
                    return false;
                }
            }
            // The placeholder, or a kept edit, stands for the file now: no
            // recorded version is on disk, and a later deletion or exchange
            // must not take what is there for the deleted one.
            db->setCurrentVersionInFS(spaceID, fileID, 0);
        }
        if (archived)
            removeArchivedBlob(spaceID, versionGlobalID, QStringLiteral("_finallyDeleted"));
        if (!db->deleteVersionFinally(event)) {
            KL_CRITICAL << "could not delete version finally db!";
            cleanUpEventIn(event, true, true);
            return false;
        }
        if (!versionGlobalID.endsWith(QLatin1Char('M')))
            emit doDeleteFileFinally(spaceID, versionGlobalID);
        if (!ownAction) {
            emitHistoryOf(event);
            emit doUpdateVersionsByPath(spaceID, path);
        }
        if (localWorkKept)
            generateScanJob(spaceID, deletionGlobalSpaceID(event).toLatin1(), rootPath, rootPath, false);
        cleanUpEventIn(event, true, !ownAction);
        KL_DEBUG << "finished CEventVersionDeleted ...";
        return true;
    });
}

bool CFSJobSynchronizer::processPurgeFile(CEventFileDeletedLocally* event)
{
    if (!enterHandler(event, "processing CEventFileDeletedLocally ...", "finished CEventFileDeletedLocally ..."))
        return false;
    const quint32 spaceID = event->getSpaceID();
    const QString rootPath = spaceRootPath(spaceID);
    try {
        logDeletionEntry(event, "GlobalFileID:");
        CDBFileSystemAPI* db = getDBFileSystemAPI();
        CDBFileEntryInfo file;
        if (!readEventRow(event, event->getFileId(), eFileRow, file))
            return false;
        const quint32 flags = file.m_Flags.toUInt();
        if ((flags & kDeletionTrashedFlag) != 0) {
            KL_CRITICAL << "file is deleted, nothing to do ...";
            cleanUpEventIn(event, true, true);
            return true;
        }
        const quint32 fileID = file.m_ID.toUInt();
        const quint32 currentVersionInFSID = file.m_CurrentVersionInFSID.toUInt();
        const QString path = file.m_Path.toString();
        const QString name = file.m_Name.toString();
        quint32 parentID = 0;
        QByteArray parentGlobalID;
        QString parentPath;
        QString parentName;
        if (!lookUpParentFolder(spaceID, path, parentID, parentGlobalID, parentPath, parentName)) {
            cleanUpEventIn(event, true, true);
            return false;
        }
        const QString parent = deletionFolderOnDisk(rootPath, path);
        KL_DEBUG << "absoluteParentPathAndName:" << quoted(parent);
        const QString diskPath = parent + name;
        const QString placeholder = CSyncPlaceholder::nameFor(diskPath);
        const bool pathTooLong = CPathOperations::isPathTooLong(rootPath, path, name, false);
        const CSyncDeletionPlan::TPurgeSteps steps = CSyncDeletionPlan::planPurge(
            currentVersionInFSID, pathTooLong,
            CPathOperations::isPathTooLong(rootPath, path, CSyncPlaceholder::nameFor(name), false));
        if (!pathTooLong && !parentFolderOnDisk(spaceID, rootPath, parentPath, parentName, parent)) {
            giveUpOnDisk(event, path, name, kPurgeParentMissing, false);
            return false;
        }
        CDBVersionEntry current;
        if (!db->getVersionEntryByLocalID(spaceID, file.m_CurrentVersionID.toUInt(), current)) {
            KL_CRITICAL << "failed to get version entry info ..." << file.m_CurrentVersionID.toUInt();
            leaveRowWaiting(event);
            return false;
        }
        IFSOperations* fs = getFSOperations();
        if ((steps.createPlaceholder || steps.deleteLocalFile) && !CFSJobSynchronizer::isFolderInsideSpace(rootPath, parent)) {
            KL_CRITICAL << "folder leads out of the space, nothing deleted:" << quoted(parent);
            cleanUpEventIn(event, true, true);
            return false;
        }
        if (steps.deleteLocalFile && fs->fileExists(diskPath)
            && holdsLocalWork(spaceID, rootPath, QFileInfo(diskPath), CSyncLocalWork::eExactCopy)) {
            // Freeing the space would throw the only copy of the edit away:
            // the copy stays whole, and once the scan has recorded the edit
            // the purge can be asked for again.
            KL_WARNING << "local changes not yet recorded, copy not purged:" << quoted(diskPath);
            generateScanJob(spaceID, deletionGlobalSpaceID(event).toLatin1(), rootPath, rootPath, false);
            emit refreshDBPathInfo(spaceID, path);
            cleanUpEventIn(event, true, true);
            return false;
        }
        bool result = true;
        if (steps.createPlaceholder && !fs->fileExists(placeholder)) {
            const QDateTime versionTime = dateTimeFromMSecs(current.m_Created.toDouble());
            result = fs->createFile(placeholder, dateTimeFromMSecs(file.m_Created.toDouble()), versionTime, versionTime,
                                    nullptr);
            if (!result) {
                KL_CRITICAL << "failed to create .korvalune 0byte file" << quoted(placeholder);
                cleanUpEventIn(event, true, true);
                return false;
            }
        }
        if (steps.deleteLocalFile && fs->fileExists(diskPath)) {
            KL_DEBUG << "deleting file locally ..." << quoted(diskPath);
            result = fs->safeDeleteFile(diskPath, exchangePath(rootPath, false, event->getFileId()), false);
            if (!result) {
                KL_CRITICAL << "failed to delete file locally" << quoted(diskPath);
                cleanUpEventIn(event, true, true);
                return false;
            }
        }
        if (steps.resetMarker) {
            result = db->setCurrentVersionInFS(spaceID, fileID, 0);
            if (!result) {
                KL_CRITICAL << "failed to reset currentVersionInFS flag in db for file" << quoted(diskPath);
                cleanUpEventIn(event, true, true);
                return false;
            }
        }
        for (const QString& versionGlobalID : event->getGlobalVersionIDs()) {
            CDBVersionEntry version;
            if (!db->getVersionEntryByGlobalID(spaceID, versionGlobalID.toLatin1(), version)) {
                KL_CRITICAL << "failed to get version entry info ..." << quoted(versionGlobalID);
                continue;
            }
            if ((version.m_Flags.toUInt() & kDeletionArchivedFlag) == 0)
                continue;
            if (version.m_FileID.toUInt() != fileID) {
                KL_CRITICAL << "version of another file listed, its content stays:" << quoted(versionGlobalID);
                continue;
            }
            // Content the depot has not taken yet exists only here.
            if (uploadAwaited(spaceID, version.m_GlobalID.toString())) {
                KL_WARNING << "upload not confirmed, archived content kept:" << quoted(versionGlobalID);
                continue;
            }
            switch (removeArchivedBlob(spaceID, version.m_GlobalID.toString(), QStringLiteral("_purged"))) {
            case eBlobRemoved:
                result = db->unsetArchived(spaceID, version.m_ID.toUInt());
                break;
            case eBlobRenamed:
                result = false;
                break;
            case eBlobMissing:
                break;
            }
        }
        emit refreshDBPathInfo(spaceID, path);
        cleanUpEventIn(event, true, true);
        KL_DEBUG << "finished CEventFileDeletedLocally ...";
        return result;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (CException* exception) {
        KL_CRITICAL << exception->what();
        delete exception;
        scanAfterDeletionFailure(event, rootPath);
        leaveRowWaiting(event);
    } catch (std::exception& exception) {
        KL_CRITICAL << exception.what();
        scanAfterDeletionFailure(event, rootPath);
        leaveRowWaiting(event);
    } catch (...) {
        KL_CRITICAL << "Unkown exception";
        cleanUpEventIn(event, true, true);
    }
    return false;
}
