#include "synchronizer/CFSJobSynchronizer.h"

#include <QFileInfo>

#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderRenamed.h"
#include "dbapi/CDBFileEntryInfo.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "dbapi/CDBVersionEntry.h"
#include "fsapi/CFSOperations.h"
#include "fsapi/CPathOperations.h"
#include "fsapi/FileSystemExceptions.h"
#include "misc/CNameEquality.h"
#include "misc/dateTimeFromMSecs.h"
#include "synchronizer/CSyncFolderDecisions.h"
#include "synchronizer/CSyncPlaceholder.h"
#include "synchronizer/CSynchronizer.h"
#include "threading/exceptions/CException.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

// Named, not anonymous: the library is compiled in batches, where the
// helpers of every file would meet.
namespace IncomingFolders
{
constexpr quint32 kDirectoryOnDisk = 4294967295u;
constexpr quint32 kVersionArchived = 8u;

bool isDirectoryRow(const CDBFileEntryInfo& row)
{
    return (row.m_Flags.toUInt() & 1u) != 0;
}

bool isTrashedRow(const CDBFileEntryInfo& row)
{
    return (row.m_Flags.toUInt() & 2u) != 0;
}

QDateTime createdOf(const CDBFileEntryInfo& row)
{
    return dateTimeFromMSecs(row.m_Created.toDouble());
}

QString fullPath(const QString& path, const QString& name)
{
    return CPathOperations::buildPath(path, name, QString(), false, true);
}
} // namespace IncomingFolders

// What the preamble of a folder rename, move or move-and-rename has found
// out, and what the shared walk needs of it.
struct CFSJobSynchronizer::TFolderWalk
{
    enum TKind
    {
        eRename,
        eMove,
        eMoveAndRename
    };

    TKind kind = eRename;
    const char* finishedLine = "";
    CEventsFile* event = nullptr;
    quint32 spaceID = 0;
    QString globalSpaceID;
    QString root;
    bool gui = false;

    // the folder's row; path and name before the change
    quint32 folderID = 0;
    QString globalID;
    QString path;
    QString name;
    bool trashed = false;
    QDateTime created;
    QString creatorID;
    quint32 currentVersionInFSID = 0;

    // its place after the change
    QString newPath;
    QString newName;
    bool targetParentTrashed = false;
    quint32 targetParentID = 0;

    bool sourceTooLong = false;
    bool targetTooLong = false;
    int lengthChange = 0;
    QString sourceParentAbsolute;
    QString targetParentAbsolute;
    QString sourceAbsolute;
    QString targetAbsolute;
    // set once the folder stands at its new place on disk, so that a failed
    // database step can put it back
    bool changedOnDisk = false;
    // set once the database holds the change: a later failure is no reason
    // to apply the event again
    bool appliedInDB = false;

    QString safePath(bool in) const { return exchangePath(root, in, globalID); }

    // The preamble every folder change starts with; false when the handler
    // is not to go on.
    bool enter(CFSJobSynchronizer* job, CEventsFile* changeEvent, TKind changeKind, const char* startLine,
               const char* endLine)
    {
        if (!job->enterHandler(changeEvent, startLine, endLine))
            return false;
        kind = changeKind;
        finishedLine = endLine;
        event = changeEvent;
        gui = event->getCreatorType() == AEvent::eCreatorUserInterface;
        spaceID = event->getSpaceID();
        globalSpaceID = event->getGlobalSpaceID();
        globalID = event->getFileId();
        root = job->spaceRootPath(spaceID);
        KL_DEBUG << "SpaceID:" << spaceID << "GlobalFileID:" << quoted(globalID);
        return true;
    }

    // From here on the local path and name stand for the sender's. False:
    // the event names no folder here and is ended.
    bool readRow(CFSJobSynchronizer* job)
    {
        CDBFileEntryInfo row;
        if (!job->readEventRow(event, globalID, eFolderRow, row))
            return false;
        folderID = row.m_ID.toUInt();
        path = row.m_Path.toString();
        name = row.m_Name.toString();
        trashed = IncomingFolders::isTrashedRow(row);
        created = IncomingFolders::createdOf(row);
        creatorID = QString::fromLatin1(row.m_CreatorID.toByteArray());
        currentVersionInFSID = row.m_CurrentVersionInFSID.toUInt();
        return true;
    }
};

bool CFSJobSynchronizer::nameFitsTheDatabase(AEvent* event, const QString& rootPath, const QString& path,
                                             const QString& name)
{
    // The database takes no new name from another member beyond the
    // path-length rule, for folders neither. Refused here, before the disk
    // is touched, the change cannot leave the disk ahead of the database.
    if (!CPathOperations::isPathTooLong(rootPath, path, name, false))
        return true;
    refuseEvent(event, QStringLiteral("name too long for this device: %1 bytes").arg(name.toLocal8Bit().size()));
    return false;
}

// ---- folder creation -------------------------------------------------------------------------

bool CFSJobSynchronizer::processCreateDirectoryEvent(CEventFolderCreated* event)
{
    if (!enterHandler(event, "processing CEventFolderCreated ...", "finished CEventFolderCreated ..."))
        return false;

    const bool gui = event->getCreatorType() == AEvent::eCreatorUserInterface;
    const quint32 spaceID = event->getSpaceID();
    const QString globalSpaceID = event->getGlobalSpaceID();
    const QString globalID = event->getFileId();
    const QString parentGlobalID = event->getParentId();
    CEventFileInfo* info = event->getFileInfo();
    QString path = info->getFilePath();
    QString name = info->getFileName();
    const QDateTime timeStamp = info->getFileTimeStamp();
    const QString root = spaceRootPath(spaceID);
    CDBFileSystemAPI* db = getDBFileSystemAPI();
    auto cleanUp = [&](bool release) { cleanUpEventIn(event, true, release); };

    // The parent as this device knows it: a local rename of it since the
    // member made the folder must not put the folder elsewhere.
    bool parentTrashed = false;
    CDBFileEntryInfo parent;
    if (gui) {
        KL_DEBUG << "SpaceID:" << spaceID << "localParentFileID:" << event->getParentLocalID();
        KL_DEBUG << "Path:" << quoted(path) << "Name:" << quoted(name);
        if (!db->getFileEntryByLocalID(spaceID, event->getParentLocalID(), parent)
            || !IncomingFolders::isDirectoryRow(parent)) {
            KL_CRITICAL << "parent not found in db, unable to force dir ...";
            cleanUp(true);
            return false;
        }
        event->setParentId(QString::fromLatin1(parent.m_GlobalID.toByteArray()));
        path = IncomingFolders::fullPath(parent.m_Path.toString(), parent.m_Name.toString());
        info->setFilePath(path);
        parentTrashed = IncomingFolders::isTrashedRow(parent);
    } else {
        KL_DEBUG << "SpaceID:" << spaceID << "GlobalFileID:" << quoted(globalID);
        KL_DEBUG << "Path:" << quoted(path) << "Name:" << quoted(name);
        if (db->getFileEntryByGlobalID(spaceID, parentGlobalID.toLatin1(), parent)) {
            if (!IncomingFolders::isDirectoryRow(parent)) {
                KL_CRITICAL << "parent is no directory" << quoted(parentGlobalID);
                cleanUp(true);
                return false;
            }
            path = IncomingFolders::fullPath(parent.m_Path.toString(), parent.m_Name.toString());
            info->setFilePath(path);
            parentTrashed = IncomingFolders::isTrashedRow(parent);
        } else {
            KL_WARNING << "trying to force parent directory" << quoted(parentGlobalID);
            if (!forceCreateDirectory(spaceID, globalSpaceID, path, parentGlobalID.toLatin1())) {
                KL_CRITICAL << "failed to force parent directory" << parentGlobalID;
                cleanUp(true);
                return false;
            }
        }
    }

    QString absolute = CPathOperations::combineDirPath(root, path, false) + name;
    bool madeOnDisk = false;
    // A folder on disk without its row would read as the user's own new
    // folder to the scanner, and be published as one.
    auto takeBackNewFolder = [&]() {
        if (madeOnDisk && !getFSOperations()->deleteDirectory(absolute, false)) {
            KL_CRITICAL << "could not take back the new directory" << absolute;
        }
        madeOnDisk = false;
    };
    try {
        if (!gui) {
            quint32 knownID = 0;
            bool isFolder = false;
            bool isTrashed = false;
            if (db->globalFileIDExists(spaceID, globalID.toLatin1(), knownID, isFolder, isTrashed, false)) {
                // The echo of a folder this device made, or a repeat.
                if (!db->decNameConfirmed(spaceID, knownID)) {
                    KL_CRITICAL << "error decrementing NameConfirmed counter..." << knownID << absolute;
                }
                emitHistoryOf(event);
                cleanUp(true);
                return true;
            }
        }

        bool clash = false;
        if (!checkAndHandleNameClash(spaceID, root, event->getCreatorDeviceId(), timeStamp, path, name, clash, gui)) {
            KL_CRITICAL << "error handling name clash ..." << absolute;
            cleanUp(true);
            return false;
        }
        if (clash) {
            absolute = CPathOperations::combineDirPath(root, path, false) + name;
            KL_DEBUG << "found and handled name clash ..." << absolute;
            info->setFileName(name);
        }

        if (!nameFitsTheDatabase(event, root, path, name))
            return false;
        const bool tooLong = CPathOperations::isPathTooLong(root, path, name, true);
        if (CSyncFolderDecisions::makesFolderOnDisk(tooLong, parentTrashed)) {
            bool made = false;
            try {
                made = writesInsideSpace(root, absolute)
                       && getFSOperations()->safeCreateDirectory(absolute, exchangePath(root, true, globalID),
                                                                 timeStamp, QDateTime(), QDateTime(), nullptr, false);
            } catch (Exceptions::FileSystemException* exception) {
                // The disk says why in an exception where it could not make
                // the folder; either way the member's folder must come later,
                // not be lost.
                KL_CRITICAL << exception->what();
                delete exception;
            }
            if (!made) {
                KL_CRITICAL << "failed to create directory/path in filesystem" << absolute;
                delayFileEvent(event, path, name, CBlobConverter::TConvertError(10), true, false);
                return false;
            }
            madeOnDisk = true;
        }

        quint32 dirID = 0;
        if (!db->createDirectory(event, dirID)) {
            KL_CRITICAL << "failed to create directory in db";
            takeBackNewFolder();
            cleanUp(true);
            return false;
        }
        // From here on the folder has its row; nothing may take it away.
        madeOnDisk = false;
        if (!CSyncFolderDecisions::makesFolderOnDisk(tooLong, parentTrashed)) {
            if (!db->setCurrentVersionInFS(spaceID, dirID, 0)) {
                KL_CRITICAL << "failed to reset currentVersionInFS flag in db for directory" << absolute;
                cleanUp(true);
                return false;
            }
        } else {
            quint64 fsID = 0;
            if (!getFSOperations()->getFSID(absolute, fsID)) {
                KL_CRITICAL << "failed to get FSID for file" << globalID;
                leaveRowWaiting(event);
                return false;
            }
            if (!db->setFSID(spaceID, globalID.toLatin1(), fsID)) {
                KL_CRITICAL << "failed to update FSID for file" << globalID;
                leaveRowWaiting(event);
                return false;
            }
        }
    } catch (CException* exception) {
        KL_CRITICAL << (exception ? exception->what() : "catched exception with null pointer");
        takeBackNewFolder();
        cleanUp(true);
        throw;
    }

    if (!gui) {
        emitHistoryOf(event);
        emit refreshDBPathInfo(spaceID, path);
    }
    cleanUp(!gui);
    KL_DEBUG << "finished CEventFolderCreated ...";
    return true;
}

// ---- the walk shared by rename, move and move-and-rename -----------------------------------

template <class TBody>
bool CFSJobSynchronizer::guardFolderChange(TFolderWalk& walk, TBody&& body)
{
    AEvent* event = walk.event;
    auto scanRoot = [&]() { generateScanJob(walk.spaceID, walk.globalSpaceID.toLatin1(), walk.root, walk.root, true); };
    try {
        return body();
    } catch (Exceptions::FileExists* exception) {
        KL_CRITICAL << exception->what();
        KL_CRITICAL << "file with target filename found in fs!";
        delete exception;
        scanRoot();
    } catch (Exceptions::DirectoryExists* exception) {
        KL_CRITICAL << exception->what();
        KL_CRITICAL << "directory with target filename found in fs!";
        delete exception;
        scanRoot();
    } catch (Exceptions::DoesNotExist* exception) {
        KL_CRITICAL << exception->what();
        KL_CRITICAL << "file/dir not found in fs!";
        delete exception;
        scanRoot();
    } catch (Exceptions::FileSystemException* exception) {
        KL_CRITICAL << walk.sourceAbsolute << exception->what();
        delete exception;
        // A disk step that could not be carried out is retried later, as
        // one that reported failure: dropping it would lose the member's
        // change for this device.
        if (!walk.changedOnDisk && !walk.appliedInDB)
            return failFolderOnDisk(walk, CBlobConverter::TConvertError(17));
    } catch (CException* exception) {
        KL_CRITICAL << (exception ? exception->what() : "catched exception with null pointer");
        delete exception;
    }
    cleanUpEventIn(event, true, true);
    return false;
}

bool CFSJobSynchronizer::failFolderOnDisk(TFolderWalk& walk, CBlobConverter::TConvertError error)
{
    if (walk.gui) {
        emit refreshDBPathInfo(walk.spaceID, walk.path);
        cleanUpEventIn(walk.event, true, true);
        return false;
    }
    delayFileEvent(walk.event, walk.path, walk.name, error, true, false);
    return false;
}

bool CFSJobSynchronizer::runFolderWalk(TFolderWalk& walk)
{
    CDBFileSystemAPI* db = getDBFileSystemAPI();
    CFSOperations* fs = getFSOperations();
    AEvent* event = walk.event;
    auto cleanUp = [&]() { cleanUpEventIn(event, true, true); };

    if (walk.trashed) {
        // The trash lives in the database only: nothing of it is on disk.
        if (!applyFolderChangeInDB(walk)) {
            cleanUp();
            return false;
        }
        if (walk.kind != TFolderWalk::eRename && !walk.targetParentTrashed)
            return bringBackMovedFolder(walk);
        return finishFolderWalk(walk, true);
    }

    QString parentPath;
    QString parentName;
    if (!recordParentFolder(walk.event, walk.path, parentPath, parentName)) {
        cleanUp();
        return false;
    }

    walk.sourceParentAbsolute = CPathOperations::combineDirPath(walk.root, walk.path, false);
    walk.targetParentAbsolute = CPathOperations::combineDirPath(walk.root, walk.newPath, false);
    walk.sourceAbsolute = walk.sourceParentAbsolute + walk.name;
    walk.targetAbsolute = walk.targetParentAbsolute + walk.newName;
    if (walk.kind == TFolderWalk::eRename) {
        KL_DEBUG << "absoluteParentPathAndName:" << walk.sourceParentAbsolute;
    } else {
        KL_DEBUG << "absoluteSourceParentPathAndName" << walk.sourceParentAbsolute;
        KL_DEBUG << "absoluteTargetParentPathAndName" << walk.targetParentAbsolute;
    }

    // A move into a folder in the trash takes the folder off the disk: the
    // target is not there to receive it.
    CSyncMoveOptions::TDirectoryActions actions;
    if (!checkDirMoveAndRenameOptions(walk.spaceID, walk.currentVersionInFSID, walk.trashed,
                                      walk.targetParentTrashed, walk.lengthChange, walk.sourceTooLong,
                                      walk.targetTooLong, actions)) {
        KL_CRITICAL << "failed to checkFileMoveAndRenameOptions";
        leaveRowWaiting(event);
        return false;
    }

    if (!walk.sourceTooLong && !fs->directoryExists(walk.sourceParentAbsolute)) {
        KL_CRITICAL << "parent path does not exist in fs";
        generateScanJob(walk.spaceID, walk.globalSpaceID.toLatin1(), walk.root, walk.root, true);
        return failFolderOnDisk(walk, CBlobConverter::TConvertError(13));
    }

    QList<TPathAndName> tooLongFolders;
    QList<TPathAndName> tooLongFiles;
    QStringList createdFiles;
    QStringList modifiedFiles;
    auto contentCheck = [&]() {
        const bool ok = checkFSDirContentPaths(walk.spaceID, walk.root, walk.sourceAbsolute, walk.targetAbsolute,
                                               tooLongFolders, tooLongFiles, createdFiles, modifiedFiles);
        if (ok && (!createdFiles.isEmpty() || !modifiedFiles.isEmpty()))
            klThrowAssert("filesCreated.isEmpty() && filesModified.isEmpty()", __FILE__, __LINE__);
        if (!ok && createdFiles.isEmpty() && modifiedFiles.isEmpty())
            klThrowAssert("!filesCreated.isEmpty() || !filesModified.isEmpty()", __FILE__, __LINE__);
        if (!ok && walk.kind == TFolderWalk::eMove)
            KL_DEBUG << createdFiles << modifiedFiles;
        return ok;
    };

    bool localWorkKept = false;
    if (!walk.sourceTooLong && actions.deleteInFS && fs->directoryExists(walk.sourceAbsolute)) {
        if (walk.targetParentTrashed) {
            // Everything below goes, not only what would be too long. What
            // exists nowhere but here stays on disk as a deletion keeps it,
            // no longer recorded: the rows still follow the members into the
            // trash, and the scan takes the kept work up as new.
            KL_DEBUG << "deleting directory ..." << walk.sourceAbsolute;
            if (!removeFolderFromDisk(walk.spaceID, walk.root, walk.sourceAbsolute, walk.safePath(false), true)) {
                KL_CRITICAL << "could not delete directory in fs!" << walk.sourceAbsolute;
                return failFolderOnDisk(walk, CBlobConverter::TConvertError(2));
            }
            localWorkKept = fs->directoryExists(walk.sourceAbsolute);
        } else {
            if (!contentCheck()) {
                cleanUp();
                return false;
            }
            KL_DEBUG << "targetPathAndName after rename too long:" << walk.sourceAbsolute << walk.targetAbsolute;
            KL_DEBUG << "deleting directory ..." << walk.sourceAbsolute;
            if (!fs->safeCleanDirectory(walk.sourceAbsolute, walk.safePath(false), true)
                || !fs->safeDeleteDirectory(walk.sourceAbsolute, walk.safePath(false), true)) {
                KL_CRITICAL << "failed to delete directory, targetPathAndName after rename too long"
                            << walk.sourceAbsolute << walk.targetAbsolute;
                cleanUp();
                return false;
            }
        }
        if (!db->resetCurrentVersionInFSForDir(walk.spaceID, walk.path, walk.name)) {
            KL_CRITICAL << "failed to reset currentVersionInFSIDs";
            cleanUp();
            return false;
        }
    }

    if (actions.createInFS && !walk.targetTooLong) {
        if (!writesInsideSpace(walk.root, walk.targetAbsolute)
            || !fs->safeCreateDirectory(walk.targetAbsolute, walk.safePath(true), walk.created, walk.created,
                                        walk.created, nullptr, false)) {
            KL_CRITICAL << "failed to create directory/path in filesystem" << walk.targetAbsolute;
            cleanUp();
            return false;
        }
        if (!db->setCurrentVersionInFS(walk.spaceID, walk.folderID, IncomingFolders::kDirectoryOnDisk)) {
            KL_CRITICAL << "failed to reset currentVersionInFS flag in db for file" << walk.targetAbsolute;
            cleanUp();
            return false;
        }
        quint64 fsID = 0;
        if (!fs->getFSID(walk.targetAbsolute, fsID)) {
            KL_CRITICAL << "failed to get FSID for file" << walk.globalID;
            leaveRowWaiting(event);
            return false;
        }
        if (!db->setFSID(walk.spaceID, walk.globalID.toLatin1(), fsID)) {
            KL_CRITICAL << "failed to update FSID for file" << walk.globalID;
            leaveRowWaiting(event);
            return false;
        }
    }

    if (actions.renameInFS && fs->directoryExists(walk.sourceAbsolute)) {
        if (walk.lengthChange == 1 && !contentCheck()) {
            cleanUp();
            return false;
        }
        for (const TPathAndName& folder : qAsConst(tooLongFolders)) {
            const QString absolute = CPathOperations::combineDirPath(walk.root, folder.first, false) + folder.second;
            if (!fs->directoryExists(absolute))
                continue;
            if (!fs->safeCleanDirectory(absolute, walk.safePath(false), true)
                || !fs->safeDeleteDirectory(absolute, walk.safePath(false), true)) {
                KL_CRITICAL << "could not delete directory in fs!" << absolute;
                return failFolderOnDisk(walk, CBlobConverter::TConvertError(2));
            }
            if (!db->resetCurrentVersionInFSForDir(walk.spaceID, folder.first, folder.second)) {
                KL_CRITICAL << "failed to reset currentverionInFSIDs ...";
            }
        }
        for (const TPathAndName& file : qAsConst(tooLongFiles)) {
            const QString absolute = CPathOperations::combineDirPath(walk.root, file.first, false) + file.second;
            if (fs->fileExists(absolute) && !fs->safeDeleteFile(absolute, walk.safePath(false), true)) {
                KL_CRITICAL << "could not delete file in fs -> delay!" << absolute;
                delayFileEvent(event, walk.path, walk.name, CBlobConverter::TConvertError(2), true, false);
                return false;
            }
            if (!db->resetCurrentVersionInFSForDir(walk.spaceID, file.first, file.second)) {
                KL_CRITICAL << "failed to reset currentverionInFSIDs ...";
            }
        }
        const QString safeName = walk.sourceParentAbsolute + QLatin1Char('~');
        const bool done =
            writesInsideSpace(walk.root, walk.sourceAbsolute) && writesInsideSpace(walk.root, walk.targetAbsolute)
            && (walk.kind == TFolderWalk::eRename
                    ? fs->safeRenameDirectory(walk.sourceAbsolute, walk.targetAbsolute, safeName)
                    : fs->safeMoveDirectory(walk.sourceAbsolute, walk.targetAbsolute, safeName, false));
        if (!done) {
            KL_CRITICAL << "could not rename directory in fs!";
            return failFolderOnDisk(walk, CBlobConverter::TConvertError(17));
        }
        walk.changedOnDisk = true;
    }

    bool result = applyFolderChangeInDB(walk);
    walk.changedOnDisk = false;
    if (!result) {
        cleanUp();
        return false;
    }
    walk.appliedInDB = true;
    if (CSyncFolderDecisions::putsBackContent(walk.trashed, actions, walk.targetTooLong, walk.lengthChange)) {
        bool keepRow = false;
        if (!putBackFolderContent(walk, keepRow)) {
            if (keepRow) {
                leaveRowWaiting(event);
                return false;
            }
            cleanUp();
            return false;
        }
    }
    if (localWorkKept)
        generateScanJob(walk.spaceID, walk.globalSpaceID.toLatin1(), walk.root, walk.root, false);
    return finishFolderWalk(walk, result);
}

// The database took the folder out of the trash with the content trashed
// together with it: the disk gets the folder, its sub-folders, placeholders
// and the contents (from the archive, or downloaded anew).
bool CFSJobSynchronizer::bringBackMovedFolder(TFolderWalk& walk)
{
    CDBFileSystemAPI* db = getDBFileSystemAPI();
    CFSOperations* fs = getFSOperations();
    walk.targetParentAbsolute = CPathOperations::combineDirPath(walk.root, walk.newPath, false);
    walk.targetAbsolute = walk.targetParentAbsolute + walk.newName;
    if (walk.targetTooLong)
        return finishFolderWalk(walk, true);
    auto failed = [&](const char* what) {
        KL_CRITICAL << what << walk.targetAbsolute;
        // The rows are live now; the scan sets the disk right from them.
        generateScanJob(walk.spaceID, walk.globalSpaceID.toLatin1(), walk.root, walk.root, true);
        cleanUpEventIn(walk.event, true, true);
        return false;
    };
    if (!fs->directoryExists(walk.targetAbsolute)
        && !forceParentDirInFS(walk.spaceID, walk.folderID, walk.root, walk.targetAbsolute))
        return failed("failed to create directory/path in filesystem");
    if (!db->setCurrentVersionInFS(walk.spaceID, walk.folderID, IncomingFolders::kDirectoryOnDisk))
        return failed("failed to reset currentVersionInFS flag in db for file");
    bool keepRow = false;
    if (!putBackFolderContent(walk, keepRow)) {
        if (keepRow) {
            leaveRowWaiting(walk.event);
            return false;
        }
        return failed("failed to put back the folder's content");
    }
    return finishFolderWalk(walk, true);
}

bool CFSJobSynchronizer::applyFolderChangeInDB(TFolderWalk& walk)
{
    CDBFileSystemAPI* db = getDBFileSystemAPI();
    bool result = false;
    try {
        switch (walk.kind) {
        case TFolderWalk::eRename:
            result = db->renameDirectory(static_cast<CEventFolderRenamed*>(walk.event));
            if (!result)
                KL_CRITICAL << "could not rename directory in db!";
            break;
        case TFolderWalk::eMove:
            result = db->moveDirectory(static_cast<CEventFolderMoved*>(walk.event));
            if (!result)
                KL_CRITICAL << "could not move directory in db!";
            break;
        case TFolderWalk::eMoveAndRename:
            result = db->moveAndRenameDirectory(static_cast<CEventFolderMovedAndRenamed*>(walk.event));
            if (!result)
                KL_CRITICAL << "could not moveAndRename directory in db!";
            break;
        }
    } catch (...) {
        // The disk must not keep a change the database refused: the scanner
        // would read it as the user's own deletion and new folder.
        if (walk.changedOnDisk) {
            const QString safeName = walk.sourceParentAbsolute + QLatin1Char('~');
            try {
                if (!getFSOperations()->safeMoveDirectory(walk.targetAbsolute, walk.sourceAbsolute, safeName, false))
                    KL_CRITICAL << "could not undo the change on disk" << walk.targetAbsolute << walk.sourceAbsolute;
            } catch (CException* exception) {
                KL_CRITICAL << "could not undo the change on disk" << exception->what();
                delete exception;
            }
            walk.changedOnDisk = false;
        }
        throw;
    }
    if (!result && walk.changedOnDisk) {
        const QString safeName = walk.sourceParentAbsolute + QLatin1Char('~');
        if (!getFSOperations()->safeMoveDirectory(walk.targetAbsolute, walk.sourceAbsolute, safeName, false))
            KL_CRITICAL << "could not undo the change on disk" << walk.targetAbsolute << walk.sourceAbsolute;
        walk.changedOnDisk = false;
    }
    return result;
}

bool CFSJobSynchronizer::putBackFolderContent(TFolderWalk& walk, bool& keepRow)
{
    CDBFileSystemAPI* db = getDBFileSystemAPI();
    CFSOperations* fs = getFSOperations();
    QList<CKLFileInfo> folders;
    QList<CKLFileInfo> files;
    if (!db->getNonCurrentDirContentInFS(walk.spaceID, IncomingFolders::fullPath(walk.newPath, walk.newName), folders,
                                         files)) {
        KL_CRITICAL << "could not read the content kept off the disk" << walk.targetAbsolute;
        // The folder has its new place; what is still off the disk stays so.
        keepRow = false;
        return true;
    }
    for (const CKLFileInfo& folder : qAsConst(folders)) {
        if (CPathOperations::isPathTooLong(walk.root, folder.m_Path, folder.m_Name, true))
            continue;
        const QString absolute = CPathOperations::combineDirPath(walk.root, folder.m_Path, false) + folder.m_Name;
        KL_DEBUG << absolute;
        // A folder that is there already (made by hand, or left over) is
        // taken as it is.
        if (!fs->directoryExists(absolute)
            && (!writesInsideSpace(walk.root, absolute)
                || !fs->safeCreateDirectory(absolute, walk.safePath(true), folder.m_Created, folder.m_Created,
                                            folder.m_Created, nullptr, true))) {
            KL_CRITICAL << "failed to create directory/path in filesystem" << absolute;
            return false;
        }
        if (!db->setCurrentVersionInFS(walk.spaceID, folder.m_FileID, IncomingFolders::kDirectoryOnDisk)) {
            KL_CRITICAL << "failed to reset currentVersionInFS flag in db for file" << absolute;
            return false;
        }
        quint64 fsID = 0;
        if (!fs->getFSID(absolute, fsID)) {
            KL_CRITICAL << "failed to get FSID for file" << absolute;
            keepRow = true;
            return false;
        }
        if (!db->setFSID(walk.spaceID, folder.m_FileID, fsID)) {
            KL_CRITICAL << "failed to update FSID for file" << absolute;
            keepRow = true;
            return false;
        }
    }
    for (const CKLFileInfo& file : qAsConst(files)) {
        if (CPathOperations::isPathTooLong(walk.root, file.m_Path, file.m_Name, false))
            continue;
        const QString absolute = CPathOperations::combineDirPath(walk.root, file.m_Path, false) + file.m_Name;
        if (!CPathOperations::isPathTooLong(walk.root, file.m_Path, CSyncPlaceholder::nameFor(file.m_Name),
                                            false)) {
            bool made = false;
            if (!createPlaceholderFile(walk.root, CSyncPlaceholder::nameFor(absolute), file.m_Created, file.m_Modified, made)) {
                KL_CRITICAL << "failed to create .korvalune 0byte file" << absolute;
                return false;
            }
        }
        CDBVersionEntry version;
        const bool archived = db->getVersionEntryByLocalID(walk.spaceID, file.m_VersionID, version)
                              && (version.m_Flags.toUInt() & IncomingFolders::kVersionArchived) != 0;
        if (archived)
            createDownloadFinishedEventAndDelay(walk.globalSpaceID, file.m_VersionID, walk.spaceID);
        else
            startReDownloadBlob(walk.spaceID, file.m_FileID, file.m_Name);
    }
    return true;
}

bool CFSJobSynchronizer::finishFolderWalk(TFolderWalk& walk, bool result)
{
    if (!walk.gui) {
        emitHistoryOf(walk.event);
        emit refreshDBPathInfo(walk.spaceID, walk.path);
    }
    cleanUpEventIn(walk.event, true, !(walk.gui && result));
    KL_DEBUG << walk.finishedLine;
    return result;
}

// ---- the three preambles ---------------------------------------------------------------------

bool CFSJobSynchronizer::processRenameDirectoryEvent(CEventFolderRenamed* event)
{
    TFolderWalk walk;
    if (!walk.enter(this, event, TFolderWalk::eRename, "processing CEventFolderRenamed ...",
                    "finished CEventFolderRenamed ..."))
        return false;
    walk.newName = event->getNewFileName();
    KL_DEBUG << "Path:" << quoted(event->getFileInfo()->getFilePath())
             << "Name:" << quoted(event->getFileInfo()->getFileName()) << "NewName:" << quoted(walk.newName);

    return guardFolderChange(walk, [&]() {
        if (!walk.readRow(this))
            return false;
        walk.newPath = walk.path;
        if (walk.name == walk.newName)
            return folderAlreadyInPlace(walk);

        if (!walk.trashed && !CNameEquality::same(walk.name, walk.newName)) {
            bool clash = false;
            if (!checkAndHandleNameClash(walk.spaceID, walk.root, walk.creatorID, walk.created, walk.path,
                                         walk.newName, clash, walk.gui)) {
                KL_CRITICAL << "error handling name clash ..." << walk.path << walk.name << walk.newName;
                cleanUpEventIn(event, true, true);
                return false;
            }
            if (clash) {
                KL_DEBUG << "found and handled name clash ..." << walk.path << walk.name << walk.newName;
                event->setNewFileName(walk.newName);
            }
        }
        if (!nameFitsTheDatabase(event, walk.root, walk.path, walk.newName))
            return false;
        event->getFileInfo()->setFilePath(walk.path);
        event->getFileInfo()->setFileName(walk.name);
        walk.sourceTooLong = CPathOperations::isPathTooLong(walk.root, walk.path, walk.name, true);
        walk.targetTooLong = CPathOperations::isPathTooLong(walk.root, walk.path, walk.newName, true);
        walk.lengthChange = CPathOperations::compareLocal8BitLength(walk.newName, walk.name);
        return runFolderWalk(walk);
    });
}

bool CFSJobSynchronizer::folderAlreadyInPlace(TFolderWalk& walk)
{
    // The user asked for nothing: there is nothing to publish.
    if (walk.gui) {
        cleanUpEventIn(walk.event, true, true);
        return false;
    }
    if (isThisDevice(walk.event->getCreatorDeviceId()))
        getDBFileSystemAPI()->decNameConfirmed(walk.spaceID, walk.folderID);
    if (!walk.trashed)
        emitHistoryOf(walk.event);
    emit refreshDBPathInfo(walk.spaceID, walk.path);
    cleanUpEventIn(walk.event, true, true);
    return true;
}

// The target parent of a move: its row, and the folder's new path below it.
// False (event ended) when there is none or the folder would go below itself.
bool CFSJobSynchronizer::findFolderMoveTarget(TFolderWalk& walk, const QString& targetParentGlobalID)
{
    CDBFileEntryInfo target;
    if (!getDBFileSystemAPI()->getFileEntryByGlobalID(walk.spaceID, targetParentGlobalID.toLatin1(), target)) {
        KL_CRITICAL << "no target parent file informaton found in db!";
        cleanUpEventIn(walk.event, true, true);
        return false;
    }
    if (!IncomingFolders::isDirectoryRow(target)) {
        KL_CRITICAL << "directory is file?";
        cleanUpEventIn(walk.event, true, true);
        return false;
    }
    walk.newPath = IncomingFolders::fullPath(target.m_Path.toString(), target.m_Name.toString());
    walk.targetParentTrashed = IncomingFolders::isTrashedRow(target);
    walk.targetParentID = target.m_ID.toUInt();
    if (CSyncFolderDecisions::isInsideOwnSubtree(IncomingFolders::fullPath(walk.path, walk.name), walk.newPath)) {
        // Neither disk nor database can hold a folder inside itself; the row
        // stays, marked skipped, for the user to see what was refused.
        refuseEvent(walk.event, QStringLiteral("folder cannot be moved into its own subfolder %1").arg(walk.newPath));
        return false;
    }
    return true;
}

bool CFSJobSynchronizer::processMoveDirectoryEvent(CEventFolderMoved* event)
{
    TFolderWalk walk;
    if (!walk.enter(this, event, TFolderWalk::eMove, "processing CEventFolderMoved ...",
                    "finished CEventFolderMoved ..."))
        return false;
    KL_DEBUG << walk.spaceID << quoted(walk.globalID) << quoted(event->getParentId())
             << quoted(event->getTargetParentFileId());
    KL_DEBUG << "Path:" << quoted(event->getFileInfo()->getFilePath())
             << "Name:" << quoted(event->getFileInfo()->getFileName()) << "NewPath:" << quoted(event->getNewPath());

    return guardFolderChange(walk, [&]() {
        if (!walk.readRow(this))
            return false;
        walk.newName = walk.name;
        if (!findFolderMoveTarget(walk, event->getTargetParentFileId()))
            return false;
        if (walk.path == walk.newPath)
            return folderAlreadyInPlace(walk);

        // A trashed folder moved into a live one comes back there: its name
        // must be free as any other's.
        if (!walk.trashed || !walk.targetParentTrashed) {
            bool clash = false;
            QString name = walk.name;
            if (!checkAndHandleNameClash(walk.spaceID, walk.root, walk.creatorID, walk.created, walk.newPath, name,
                                         clash, walk.gui)) {
                KL_CRITICAL << "error handling name clash ..." << walk.path << walk.newPath << walk.name;
                cleanUpEventIn(event, true, true);
                return false;
            }
            if (clash) {
                KL_DEBUG << "found and handled name clash ..." << walk.path << walk.newPath << walk.name;
                CEventFolderMovedAndRenamed* converted = createFolderMovedAndRenamedEvent(event, name);
                if (!converted) {
                    KL_CRITICAL << "failed to create move and rename event for nameclash-handling";
                    cleanUpEventIn(event, true, true);
                    return false;
                }
                KL_DEBUG << "calling moveandrename processing";
                if (converted->getCreatorType() == AEvent::eCreatorUserInterface) {
                    const bool applied = processGuiMoveAndRenameDirectoryEvent(converted);
                    KL_DEBUG << "processGuiMoveAndRenameDirectoryEvent(newEvent)" << applied;
                } else {
                    const bool applied = processMoveAndRenameDirectoryEvent(converted);
                    KL_DEBUG << "processMoveAndRenameDirectoryEvent(newEvent)" << applied;
                }
                // The converted event settles the row both share.
                cleanUpEventIn(event, false, true);
                return false;
            }
        }
        event->getFileInfo()->setFilePath(walk.path);
        event->getFileInfo()->setFileName(walk.name);
        event->setTargetParentLocalID(walk.targetParentID);
        event->setNewPath(walk.newPath);
        walk.sourceTooLong = CPathOperations::isPathTooLong(walk.root, walk.path, walk.name, true);
        walk.targetTooLong = CPathOperations::isPathTooLong(walk.root, walk.newPath, walk.name, true);
        walk.lengthChange = CPathOperations::compareLocal8BitLength(walk.newPath, walk.path);
        return runFolderWalk(walk);
    });
}

bool CFSJobSynchronizer::processMoveAndRenameDirectoryEvent(CEventFolderMovedAndRenamed* event)
{
    TFolderWalk walk;
    if (!walk.enter(this, event, TFolderWalk::eMoveAndRename, "processing CEventFolderMovedAndRenamed ...",
                    "finished CEventFolderMovedAndRenamed ..."))
        return false;
    walk.newName = event->getNewName();
    KL_DEBUG << walk.spaceID << quoted(walk.globalID) << quoted(event->getParentId())
             << quoted(event->getTargetParentFileId());
    KL_DEBUG << "Path:" << quoted(event->getFileInfo()->getFilePath())
             << "Name:" << quoted(event->getFileInfo()->getFileName()) << "NewPath:" << quoted(event->getNewPath())
             << "NewName:" << quoted(walk.newName);

    return guardFolderChange(walk, [&]() {
        if (!walk.readRow(this))
            return false;
        if (!findFolderMoveTarget(walk, event->getTargetParentFileId()))
            return false;
        if (walk.path == walk.newPath && walk.name == walk.newName)
            return folderAlreadyInPlace(walk);

        if (!walk.trashed || !walk.targetParentTrashed) {
            bool clash = false;
            if (!checkAndHandleNameClash(walk.spaceID, walk.root, walk.creatorID, walk.created, walk.newPath,
                                         walk.newName, clash, walk.gui)) {
                KL_CRITICAL << "error handling name clash ..." << walk.path << walk.newPath << walk.name
                            << walk.newName;
                cleanUpEventIn(event, true, true);
                return false;
            }
            if (clash) {
                KL_DEBUG << "found and handled name clash ..." << walk.path << walk.newPath << walk.name
                         << walk.newName;
                event->setNewName(walk.newName);
            }
        }
        if (!nameFitsTheDatabase(event, walk.root, walk.newPath, walk.newName))
            return false;
        event->getFileInfo()->setFilePath(walk.path);
        event->getFileInfo()->setFileName(walk.name);
        event->setTargetParentLocalID(walk.targetParentID);
        event->setNewPath(walk.newPath);
        walk.sourceTooLong = CPathOperations::isPathTooLong(walk.root, walk.path, walk.name, true);
        walk.targetTooLong = CPathOperations::isPathTooLong(walk.root, walk.newPath, walk.newName, true);
        walk.lengthChange =
            CPathOperations::compareLocal8BitLength(walk.newPath + walk.newName, walk.path + walk.name);
        return runFolderWalk(walk);
    });
}
