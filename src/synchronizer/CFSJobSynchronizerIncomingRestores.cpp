#include "synchronizer/CFSJobSynchronizer.h"

#include <QFileInfo>
#include <cxxabi.h>
#include <exception>

#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRecoveredFromTrash.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileUndeleted.h"
#include "dbapi/CDBFileEntryInfo.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "dbapi/CDBFileSystemRecords.h"
#include "dbapi/CDBVersionEntry.h"
#include "fsapi/CFSOperations.h"
#include "fsapi/CPathOperations.h"
#include "fsapi/FileSystemExceptions.h"
#include "misc/dateTimeFromMSecs.h"
#include "synchronizer/CSyncFilePlacement.h"
#include "synchronizer/CSyncPlaceholder.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/CException.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
// What a restore reads of the file's row.
struct TFileRow
{
    quint32 id = 0;
    QString path;
    QString name;
    QString creatorID;
    QDateTime created;
    quint32 currentVersionID = 0;
    quint32 currentVersionInFSID = 0;
    bool isDirectory = false;
    bool trashed = false;
};

TFileRow fileRowOf(const CDBFileEntryInfo& entry)
{
    TFileRow row;
    row.id = entry.m_ID.toUInt();
    row.path = entry.m_Path.toString();
    row.name = entry.m_Name.toString();
    row.creatorID = QString::fromLatin1(entry.m_CreatorID.toByteArray());
    row.created = dateTimeFromMSecs(entry.m_Created.toDouble());
    row.currentVersionID = entry.m_CurrentVersionID.toUInt();
    row.currentVersionInFSID = entry.m_CurrentVersionInFSID.toUInt();
    const quint32 flags = entry.m_Flags.toUInt();
    row.isDirectory = (flags & 1u) != 0;
    row.trashed = (flags & 2u) != 0;
    return row;
}

// The disk steps of a restore, and the placeholder names at either end.
struct TRestorePlacement
{
    CSyncFilePlacement::TDiskSteps steps;
    // as the move options leave it
    bool targetTooLong = false;
    QString targetPlaceholder;
    QString sourcePlaceholder;
};

// False for contradicting input; a restored file has no copy on disk, so it
// is never renamed, deleted or reset there.
bool planRestore(CFSJobSynchronizer* job, quint32 spaceID, const QString& rootPath, const TFileRow& file,
                 const QString& targetPath, const QString& targetName, bool targetTrashed,
                 TRestorePlacement& placement)
{
    const CSyncFilePlacement::TLengths lengths =
        CSyncFilePlacement::measure(rootPath, file.path, file.name, targetPath, targetName);
    bool sourceTooLong = lengths.sourceTooLong;
    bool targetTooLong = lengths.targetTooLong;
    CSyncMoveOptions::TFileActions actions;
    if (!job->checkFileMoveAndRenameOptions(spaceID, file.currentVersionInFSID, lengths.comparison,
                                            lengths.sourcePlaceholderTooLong, lengths.targetPlaceholderTooLong,
                                            sourceTooLong, targetTooLong, true, targetTrashed, actions)) {
        KL_CRITICAL << "failed to checkFileMoveAndRenameOptions";
        return false;
    }
    KL_THROW_ASSERT(!actions.renameInFS);
    KL_THROW_ASSERT(!actions.deleteInFS);
    KL_THROW_ASSERT(!actions.resetCurrentVersionInFS);
    placement.targetTooLong = targetTooLong;
    placement.steps =
        CSyncFilePlacement::diskSteps(actions, targetTooLong, lengths.targetPlaceholderTooLong, true, targetTrashed);
    placement.targetPlaceholder =
        CSyncPlaceholder::nameFor(CPathOperations::combineDirPath(rootPath, targetPath, false) + targetName);
    placement.sourcePlaceholder =
        CSyncPlaceholder::nameFor(CPathOperations::combineDirPath(rootPath, file.path, false) + file.name);
    return true;
}

// A placeholder of a restore that did not happen would block the next try.
void dropPlaceholderMade(const QString& placeholder)
{
    if (placeholder.isEmpty())
        return;
    QFileInfo left(placeholder);
    left.setCaching(false);
    if (left.exists() && left.size() == 0 && !QFile::remove(placeholder)) {
        KL_CRITICAL << "could not remove placeholder" << quoted(placeholder);
    }
}

// The frame of a restore: the event ends on every failure; a disk failure
// ends the handler, any other is passed on.
template <class TBody, class TFailed>
bool guardRestore(const char* finishedLine, TFailed&& failed, TBody&& body)
{
    try {
        return body();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (CException* exception) {
        KL_CRITICAL << (exception ? exception->what() : "");
        failed();
        if (dynamic_cast<Exceptions::FileSystemException*>(exception) || !exception) {
            delete exception;
            KL_DEBUG << finishedLine;
            return false;
        }
        throw;
    }
}
} // namespace

struct CFSJobSynchronizer::TRestoreRun
{
    TRestoreRun(CFSJobSynchronizer* job, CEventsFile* event)
        : job(job)
        , event(event)
        , gui(event->getCreatorType() == AEvent::eCreatorUserInterface)
        , spaceID(event->getSpaceID())
        , globalSpaceID(event->getGlobalSpaceID())
        , fileGlobalID(event->getFileId())
        , rootPath(job->spaceRootPath(spaceID))
        , info(event->getFileInfo())
    {
    }

    void cleanUp() { job->cleanUpEventIn(event, true, true); }
    void dropPlaceholder() { dropPlaceholderMade(placeholderMade); }
    void failed()
    {
        dropPlaceholder();
        cleanUp();
    }

    CFSJobSynchronizer* job;
    CEventsFile* event;
    const bool gui;
    const quint32 spaceID;
    const QString globalSpaceID;
    const QString fileGlobalID;
    const QString rootPath;
    CEventFileInfo* info;
    // Set once a placeholder is made here and cleared once the database
    // owns it.
    QString placeholderMade;
};

template <class TBody>
bool CFSJobSynchronizer::runRestore(CEventsFile* event, const char* startLine, const char* finishedLine,
                                    TBody&& body)
{
    if (!enterHandler(event, startLine, finishedLine))
        return false;
    TRestoreRun run(this, event);
    return guardRestore(finishedLine, [&]() { run.failed(); }, [&]() { return body(run); });
}

bool CFSJobSynchronizer::bringBackTrashedFolderOnDisk(AEvent* event, const QString& rootPath, quint32 folderID,
                                                      const QString& creatorID, const QDateTime& created,
                                                      const QString& path, const QString& name, bool& forced)
{
    forced = false;
    const quint32 spaceID = event->getSpaceID();
    const bool gui = event->getCreatorType() == AEvent::eCreatorUserInterface;
    QString freeName = name;
    bool clashHandled = false;
    if (!checkAndHandleNameClash(spaceID, rootPath, creatorID, created, path, freeName, clashHandled, gui)) {
        KL_CRITICAL << "error handling name clash ..." << quoted(path) << quoted(freeName);
        cleanUpEventIn(event, true, true);
        return false;
    }
    if (clashHandled)
        KL_DEBUG << "found and handled name clash ..." << quoted(path) << quoted(freeName);
    // The database brings the folder back under its own name; made on disk
    // under another, the two would part for good.
    if (freeName != name) {
        KL_CRITICAL << "a live entry holds the name of a trashed folder to recover:" << quoted(path) << quoted(name);
        refuseEvent(event, QStringLiteral("a live entry holds the name of a folder to recover"));
        return false;
    }
    const QString folderInSpace = CPathOperations::buildPath(path, name, QString(), false, true);
    const QString absoluteFolder = CPathOperations::combineDirPath(rootPath, folderInSpace, false);
    if (CPathOperations::isPathTooLong(rootPath, path, name, true) || getFSOperations()->directoryExists(absoluteFolder))
        return true;
    if (!forceParentDirInFS(spaceID, folderID, rootPath, absoluteFolder)) {
        KL_CRITICAL << "failed to force parent dir in fs ..." << spaceID << folderID << quoted(absoluteFolder);
        cleanUpEventIn(event, true, true);
        return false;
    }
    forced = true;
    return true;
}

bool CFSJobSynchronizer::trashedFolderChain(quint32 spaceID, const QByteArray& folderGlobalID,
                                            QList<CDBFileEntryInfo>& chain)
{
    CDBFileSystemAPI* db = getDBFileSystemAPI();
    CDBFileEntryInfo folder;
    if (!db->getFileEntryByGlobalID(spaceID, folderGlobalID, folder))
        return false;
    while ((folder.m_Flags.toUInt() & 2u) != 0) {
        chain.prepend(folder);
        QString holder = folder.m_Path.toString();
        if (holder == QLatin1String("/"))
            return true;
        while (holder.size() > 1 && holder.endsWith(QLatin1Char('/')))
            holder.chop(1);
        QString parentPath;
        QString parentName;
        if (!CPathOperations::splitPath(holder, parentPath, parentName, false, true))
            return false;
        quint32 id = 0;
        QByteArray globalID;
        if (db->directoryExists(spaceID, parentPath, parentName, false, id, globalID))
            return true;
        // The newest trashed folder of that place is the one it went with.
        if (!db->getDeletedDirEntryIDs(spaceID, parentPath, parentName, false, id, globalID)
            || !db->getFileEntryByGlobalID(spaceID, globalID, folder))
            return false;
    }
    return true;
}

bool CFSJobSynchronizer::restoreLiveFile(AEvent* event, const char* className, quint32 fileID,
                                         const QString& rowPath, const QString& rowName, const QString& targetPath,
                                         const QString& targetName)
{
    const bool gui = event->getCreatorType() == AEvent::eCreatorUserInterface;
    const quint32 spaceID = event->getSpaceID();
    if (!gui)
        emitHistoryOf(event);
    auto* undelete = dynamic_cast<CEventFileUndeleted*>(event);
    auto* recovery = dynamic_cast<CEventFileRecoveredFromTrash*>(event);
    const CSyncFilePlacement::TRestoreKind kind =
        CSyncFilePlacement::restoreKind(rowPath, rowName, targetPath, targetName);
    if (kind == CSyncFilePlacement::eInPlace) {
        CDBFileSystemAPI* db = getDBFileSystemAPI();
        bool kept = false;
        if (gui)
            kept = db->incNameConfirmed(spaceID, fileID);
        else if (madeByThisDevice(event->getCreatorDeviceId()))
            db->decNameConfirmed(spaceID, fileID);
        // The user's action is published only with its hold kept for that.
        cleanUpEventIn(event, true, !kept);
        return gui ? kept : true;
    }

    const QString source = undelete ? QStringLiteral("CEventUndeleteFile") : QLatin1String(className);
    bool result = false;
    switch (kind) {
    case CSyncFilePlacement::eRename: {
        CEventFileRenamed* converted = undelete ? createFileRenamedEvent(undelete) : createFileRenamedEvent(recovery);
        if (!converted) {
            KL_CRITICAL << "failed to convert" << source << "to CEventFileRenamed.";
            cleanUpEventIn(event, true, true);
            return false;
        }
        result = gui ? processGuiRenameFileEvent(converted) : processRenameFileEvent(converted);
        break;
    }
    case CSyncFilePlacement::eMove: {
        CEventFileMoved* converted = undelete ? createFileMovedEvent(undelete) : createFileMovedEvent(recovery);
        if (!converted) {
            KL_CRITICAL << "failed to convert" << source << "to CEventFileMoved.";
            cleanUpEventIn(event, true, true);
            return false;
        }
        result = gui ? processGuiMoveFileEvent(converted) : processMoveFileEvent(converted);
        break;
    }
    default: {
        CEventFileMovedAndRenamed* converted =
            undelete ? createFileMovedAndRenamedEvent(undelete) : createFileMovedAndRenamedEvent(recovery);
        if (!converted) {
            KL_CRITICAL << "failed to convert" << source << "to CEventFileMovedAndRenamed.";
            cleanUpEventIn(event, true, true);
            return false;
        }
        result = gui ? processGuiMoveAndRenameFileEvent(converted) : processMoveAndRenameFileEvent(converted);
        break;
    }
    }
    // The row holds the converted event now and its handler has dealt with
    // it; a user's action was published in its converted form.
    cleanUpEventIn(event, false, true);
    return gui ? false : result;
}

bool CFSJobSynchronizer::processUndeleteFileEvent(CEventFileUndeleted* event)
{
    return runRestore(event, "processing CEventFileUndeleted ...", "finished CEventFileUndeleted ...",
                      [&](TRestoreRun& run) {
        KL_DEBUG << "SpaceID:" << run.spaceID << "GlobalFileID:" << quoted(run.fileGlobalID);
        KL_DEBUG << "Path:" << quoted(run.info->getFilePath()) << "Name:" << quoted(run.info->getFileName())
                 << "NewPath:" << quoted(event->getNewPath()) << "NewName:" << quoted(event->getNewName());
        CDBFileSystemAPI* db = getDBFileSystemAPI();
        CDBFileEntryInfo entry;
        if (!readEventRow(event, run.fileGlobalID, eFileRow, entry))
            return false;
        const TFileRow file = fileRowOf(entry);
        event->setLocalID(file.id);
        // One target name for every step: without a new name the file keeps its own.
        QString targetName = event->getNewName().isEmpty() ? file.name : event->getNewName();
        event->setNewName(targetName);

        if (!file.trashed)
            return restoreLiveFile(event, "CEventFileUndeleted", file.id, file.path, file.name, event->getNewPath(),
                                   targetName);

        CDBVersionEntry version;
        if (!db->getVersionEntryByLocalID(run.spaceID, file.currentVersionID, version)) {
            KL_CRITICAL << "no version information found" << quoted(run.fileGlobalID);
            run.cleanUp();
            return false;
        }
        const quint32 versionFlags = version.m_Flags.toUInt();
        const QString versionGlobalID = version.m_GlobalID.toString();
        if (versionFlags & 2u) {
            KL_CRITICAL << "Version is deleted!" << quoted(versionGlobalID);
            run.cleanUp();
            return false;
        }

        quint32 targetID = 0;
        bool isFolder = false;
        bool targetTrashed = false;
        QString folderPath;
        QString folderName;
        db->globalFileIDExistsEx(run.spaceID, event->getTargetParentFileId().toLatin1(), targetID, isFolder,
                                 targetTrashed, folderPath, folderName, false);
        if (!isFolder) {
            KL_CRITICAL << "directory is file?";
            run.cleanUp();
            return false;
        }
        event->setTargetParentLocalID(targetID);
        // The sender restored into a folder it has live: one that is in the
        // trash here only because it crossed a deletion comes back with the
        // file, with its trashed parents, as a recovery brings them back.
        // Left in the trash, the file would be live with nothing on disk
        // and every later change of it would find no folder.
        QList<CDBFileEntryInfo> folderChain;
        bool folderForced = false;
        if (targetTrashed) {
            if (!trashedFolderChain(run.spaceID, event->getTargetParentFileId().toLatin1(), folderChain)) {
                KL_CRITICAL << "no file information found in db -> SKIP!!";
                run.cleanUp();
                return false;
            }
            for (const CDBFileEntryInfo& entry : qAsConst(folderChain)) {
                const TFileRow folder = fileRowOf(entry);
                bool forced = false;
                if (!bringBackTrashedFolderOnDisk(event, run.rootPath, folder.id, folder.creatorID, folder.created,
                                                  folder.path, folder.name, forced))
                    return false;
                folderForced = folderForced || forced;
            }
            targetTrashed = false;
        }
        // Wherever the receiving folder stands now, the file follows it there.
        const QString targetPath = CPathOperations::buildPath(folderPath, folderName, QString(), false, true);
        const QString sourceFolder = CPathOperations::combineDirPath(run.rootPath, file.path, false);
        const QString targetFolder = CPathOperations::combineDirPath(run.rootPath, targetPath, false);
        KL_DEBUG << "absoluteSourcePath:" << quoted(sourceFolder) << "absoluteTargetPath:" << quoted(targetFolder);

        bool handled = false;
        if (!checkAndHandleNameClash(run.spaceID, run.rootPath, file.creatorID, file.created, targetPath, targetName,
                                     handled, run.gui)) {
            KL_CRITICAL << "error handling name clash ..." << quoted(targetPath) << quoted(file.name);
            run.cleanUp();
            return false;
        }
        if (handled)
            KL_DEBUG << "found and handled name clash ..." << quoted(targetPath) << quoted(targetName);

        run.info->setFileName(file.name);
        run.info->setFilePath(file.path);
        run.info->setFileTimeStamp(file.created);
        event->setNewPath(targetPath);
        event->setNewName(targetName);

        TRestorePlacement placement;
        if (!planRestore(this, run.spaceID, run.rootPath, file, targetPath, targetName, targetTrashed, placement)) {
            leaveRowWaiting(event);
            return false;
        }
        const CSyncFilePlacement::TDiskSteps& steps = placement.steps;
        const QString& targetPlaceholder = placement.targetPlaceholder;
        const QString& sourcePlaceholder = placement.sourcePlaceholder;
        const bool targetTooLong = placement.targetTooLong;

        bool forced = false;
        CFSOperations* fs = getFSOperations();
        if (!targetTrashed && !targetTooLong && !fs->directoryExists(targetFolder)) {
            KL_CRITICAL << "target parent path does not exist in fs";
            KL_WARNING << "try to force target parent dir in fs ...";
            if (!forceParentDirInFS(run.spaceID, targetID, run.rootPath, targetFolder)) {
                KL_CRITICAL << "failed to force parent dir in fs";
                if (run.gui)
                    emit refreshDBPathInfo(run.spaceID, file.path);
                generateScanJob(run.spaceID, run.globalSpaceID.toLatin1(), run.rootPath, run.rootPath, true);
                run.cleanUp();
                return false;
            }
            forced = true;
        }

        if (steps.createPlaceholder) {
            QDateTime fileTime;
            QDateTime versionTime;
            if (!db->getTimeStampsForFile(run.spaceID, file.id, file.currentVersionID, fileTime, versionTime)) {
                KL_CRITICAL << "failed to get timestamps for file ..." << quoted(run.fileGlobalID);
                fileTime = file.created;
                versionTime = file.created;
            }
            bool made = false;
            if (!createPlaceholderFile(run.rootPath, targetPlaceholder, fileTime, versionTime, made)) {
                KL_CRITICAL << "failed to create .korvalune 0byte file" << quoted(targetPlaceholder);
                run.cleanUp();
                return false;
            }
            if (made)
                run.placeholderMade = targetPlaceholder;
        }

        bool delay = false;
        CBlobConverter::TConvertError error = CBlobConverter::TConvertError(0);
        if (steps.exchange
            && !placeArchivedVersion(event, file.id, version, run.rootPath, targetPath, targetName, file.created, delay,
                                     error)) {
            if (delay) {
                delayBlobExchange(event, file.path, file.name, error, true);
            } else {
                run.dropPlaceholder();
                leaveRowWaiting(event);
            }
            return false;
        }

        for (const CDBFileEntryInfo& entry : qAsConst(folderChain)) {
            const quint32 folderID = entry.m_ID.toUInt();
            if (!db->untrashFileEntry(folderID)
                || !db->setCurrentVersionInFS(run.spaceID, folderID, FileSystemRecords::kDirectoryOnDisk)) {
                KL_CRITICAL << "failed to take the receiving folder out of the trash" << folderID;
                run.failed();
                return false;
            }
        }
        if (!db->untrashFile(event)) {
            KL_CRITICAL << "failed to untrash file in db" << quoted(sourcePlaceholder);
            run.failed();
            return false;
        }

        if (!run.gui) {
            emitHistoryOf(event);
            quint32 count = 0;
            quint64 size = 0;
            if (db->getSpaceTrashDetails(run.spaceID, count, size))
                emit refreshTrash(run.spaceID, int(count), size);
            if (forced || folderForced)
                emit refreshDBPathInfo(run.spaceID, CPathOperations::parentPath(targetPath, false, true));
            emit refreshDBPathInfo(run.spaceID, targetPath);
        }
        cleanUpEventIn(event, true, !run.gui);
        KL_DEBUG << "finished CEventFileUndeleted ...";
        return true;
    });
}

bool CFSJobSynchronizer::processRecoverFileFromTrashEvent(CEventFileRecoveredFromTrash* event)
{
    return runRestore(event, "processing CEventFileRecoveredFromTrash ...",
                      "finished CEventFileRecoveredFromTrash ...", [&](TRestoreRun& run) {
        KL_DEBUG << "SpaceID:" << run.spaceID << "GlobalFileID:" << quoted(run.fileGlobalID);
        KL_DEBUG << "Path:" << quoted(run.info->getFilePath()) << "Name:" << quoted(run.info->getFileName());
        CDBFileSystemAPI* db = getDBFileSystemAPI();
        CDBFileEntryInfo entry;
        if (!readEventRow(event, run.fileGlobalID, eFileRow, entry))
            return false;
        const TFileRow file = fileRowOf(entry);
        event->setLocalID(file.id);
        if (!file.trashed)
            return restoreLiveFile(event, "CEventFileRecoveredFromTrash", file.id, file.path, file.name,
                                   run.info->getFilePath(), run.info->getFileName());

        const QStringList folders = event->getGlobalFileIDs();
        KL_DEBUG << "parents:" << folders.join(QStringLiteral(", "));
        // Without its folders the recovery names no place to go back to; the
        // file stays in the trash, where an undelete can still reach it.
        if (folders.isEmpty()) {
            KL_CRITICAL << "recovery without its folder list";
            refuseEvent(event, QStringLiteral("recovery names no folder to go back to"));
            return false;
        }

        QStringList forcedFolders;
        TFileRow folder;
        for (int i = folders.size() - 1; i >= 0; --i) {
            const QString& folderGlobalID = folders.at(i);
            CDBFileEntryInfo folderEntry;
            if (!db->getFileEntryByGlobalID(run.spaceID, folderGlobalID.toLatin1(), folderEntry)) {
                KL_CRITICAL << "no file information found in db -> SKIP!!";
                run.cleanUp();
                return false;
            }
            folder = fileRowOf(folderEntry);
            if (!folder.isDirectory) {
                KL_CRITICAL << "directory is file:" << quoted(folderGlobalID) << quoted(folder.path)
                            << quoted(folder.name);
                run.cleanUp();
                return false;
            }
            if (!folder.trashed)
                continue;
            bool forced = false;
            if (!bringBackTrashedFolderOnDisk(event, run.rootPath, folder.id, folder.creatorID, folder.created,
                                              folder.path, folder.name, forced))
                return false;
            if (!forced)
                continue;
            forcedFolders << folderGlobalID;
        }
        KL_DEBUG << "forced:" << forcedFolders.join(QStringLiteral(", "));

        CDBVersionEntry version;
        if (!db->getVersionEntryByLocalID(run.spaceID, file.currentVersionID, version)) {
            KL_CRITICAL << "no version information found" << quoted(run.fileGlobalID);
            run.cleanUp();
            return false;
        }
        const QString versionGlobalID = version.m_GlobalID.toString();
        const QDateTime versionCreated = dateTimeFromMSecs(version.m_Created.toDouble());

        // The file's own folder, the one listed first, is where it goes.
        const QString targetPath = CPathOperations::buildPath(folder.path, folder.name, QString(), false, true);
        const bool targetTrashed = false;
        const QString sourceFolder = CPathOperations::combineDirPath(run.rootPath, file.path, false);
        const QString targetFolder = CPathOperations::combineDirPath(run.rootPath, targetPath, false);
        KL_DEBUG << "absoluteSourcePath:" << quoted(sourceFolder) << "absoluteTargetPath:" << quoted(targetFolder);

        QString targetName = run.info->getFileName();
        bool handled = false;
        if (!checkAndHandleNameClash(run.spaceID, run.rootPath, file.creatorID, file.created, targetPath, targetName,
                                     handled, run.gui)) {
            KL_CRITICAL << "error handling name clash ..." << quoted(targetPath) << quoted(targetName);
            run.cleanUp();
            return false;
        }
        if (handled)
            KL_DEBUG << "found and handled name clash ..." << quoted(targetPath) << quoted(targetName);

        run.info->setFileName(targetName);
        run.info->setFilePath(targetPath);
        run.info->setFileTimeStamp(file.created);
        TRestorePlacement placement;
        if (!planRestore(this, run.spaceID, run.rootPath, file, targetPath, targetName, targetTrashed, placement)) {
            leaveRowWaiting(event);
            return false;
        }
        const CSyncFilePlacement::TDiskSteps& steps = placement.steps;
        const QString& targetPlaceholder = placement.targetPlaceholder;
        const QString& sourcePlaceholder = placement.sourcePlaceholder;

        if (steps.createPlaceholder) {
            bool made = false;
            if (!createPlaceholderFile(run.rootPath, targetPlaceholder, file.created, versionCreated, made)) {
                KL_CRITICAL << "failed to create .korvalune 0byte file" << quoted(targetPlaceholder);
                run.cleanUp();
                return false;
            }
            if (made)
                run.placeholderMade = targetPlaceholder;
        }

        if (!db->recoverFile(event)) {
            KL_CRITICAL << "failed to recover file in db" << quoted(sourcePlaceholder);
            run.failed();
            return false;
        }
        run.placeholderMade.clear();

        bool delay = false;
        CBlobConverter::TConvertError error = CBlobConverter::TConvertError(0);
        if (steps.exchange
            && !placeArchivedVersion(event, file.id, version, run.rootPath, targetPath, targetName, file.created, delay,
                                     error)) {
            if (!run.gui) {
                if (delay)
                    delayBlobExchange(event, file.path, file.name, error, true);
                else
                    leaveRowWaiting(event);
                return false;
            }
            // The recovery is committed here: the user's action is
            // published all the same and the content follows later.
            createDownloadFinishedEventAndDelay(run.globalSpaceID, versionGlobalID, run.spaceID);
        }

        if (!run.gui) {
            emitHistoryOf(event);
            quint32 count = 0;
            quint64 size = 0;
            if (db->getSpaceTrashDetails(run.spaceID, count, size))
                emit refreshTrash(run.spaceID, int(count), size);
            if (forcedFolders.isEmpty()) {
                emit refreshDBPathInfo(run.spaceID, targetPath);
            } else {
                QStringList parentPaths;
                QStringList names;
                if (CPathOperations::generateScatteredPathHierarchy(targetPath, parentPaths, names, false, true)) {
                    // The paths that hold each folder of the chain, from the root
                    // down; the first entry is the root's own (empty) parent.
                    for (int i = 1; i < parentPaths.size(); ++i)
                        emit refreshDBPathInfo(run.spaceID, parentPaths.at(i));
                }
            }
        }
        cleanUpEventIn(event, true, !run.gui);
        KL_DEBUG << "finished CEventFileRecoveredFromTrash ...";
        return true;
    });
}
