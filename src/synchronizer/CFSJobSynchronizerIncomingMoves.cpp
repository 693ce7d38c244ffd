#include "synchronizer/CFSJobSynchronizer.h"

#include <QFileInfo>
#include <cxxabi.h>
#include <exception>

#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"
#include "dbapi/CDBFileEntryInfo.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "dbapi/CDBVersionEntry.h"
#include "fsapi/CFSOperations.h"
#include "fsapi/CPathOperations.h"
#include "misc/CNameEquality.h"
#include "misc/dateTimeFromMSecs.h"
#include "synchronizer/CSyncFilePlacement.h"
#include "synchronizer/CSyncPlaceholder.h"
#include "threading/exceptions/CException.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
const char* classNameOf(int kind)
{
    switch (kind) {
    case 0:
        return "CEventFileRenamed";
    case 1:
        return "CEventFileMoved";
    default:
        return "CEventFileMovedAndRenamed";
    }
}
} // namespace

bool CFSJobSynchronizer::placeArchivedVersion(CEventsFile* event, quint32 fileID, const CDBVersionEntry& version,
                                              const QString& rootPath, const QString& path, const QString& name,
                                              const QDateTime& created, bool& delay,
                                              CBlobConverter::TConvertError& error)
{
    const quint32 versionFlags = version.m_Flags.toUInt();
    quint32 spaceID = event->getSpaceID();
    if ((versionFlags & 8u) == 0) {
        startReDownloadBlob(spaceID, fileID, name);
        return true;
    }
    const QString versionGlobalID = version.m_GlobalID.toString();
    QByteArray spaceKey;
    CExternalSpaceController::instance()->getSpaceKeyForSpace(spaceID, spaceKey);
    const bool compressed = (versionFlags & 4u) != 0;
    if (exchangeCurrentVersionInFS(spaceID, event->getGlobalSpaceID(), event->getFileId(), versionGlobalID,
                                   event->getCreatorDeviceId(), delay, error, rootPath, path, name, spaceKey,
                                   compressed, created, dateTimeFromMSecs(version.m_Created.toDouble()), QDateTime(),
                                   0, true))
        return true;
    KL_CRITICAL << "failed to exchange" << quoted(versionGlobalID);
    return false;
}

bool CFSJobSynchronizer::processRenameFileEvent(CEventFileRenamed* event)
{
    return relocateFile(event, eRelocateRename);
}

bool CFSJobSynchronizer::processMoveFileEvent(CEventFileMoved* event)
{
    return relocateFile(event, eRelocateMove);
}

bool CFSJobSynchronizer::processMoveAndRenameFileEvent(CEventFileMovedAndRenamed* event)
{
    return relocateFile(event, eRelocateMoveAndRename);
}

bool CFSJobSynchronizer::relocateFile(AEvent* anyEvent, TFileRelocation kind)
{
    const char* className = classNameOf(kind);
    KL_DEBUG << "processing" << className << "...";
    auto* event = dynamic_cast<CEventsFile*>(anyEvent);
    auto* rename = dynamic_cast<CEventFileRenamed*>(anyEvent);
    auto* move = dynamic_cast<CEventFileMoved*>(anyEvent);
    auto* moveAndRename = dynamic_cast<CEventFileMovedAndRenamed*>(anyEvent);
    const bool wrongClass = (kind == eRelocateRename && !rename) || (kind == eRelocateMove && !move)
                            || (kind == eRelocateMoveAndRename && !moveAndRename);
    if (!event || wrongClass) {
        if (anyEvent)
            cleanUpEventIn(anyEvent, true, true);
        KL_DEBUG << "finished" << className << "...";
        return false;
    }
    if (!acceptEvent(event))
        return false;

    const bool gui = event->getCreatorType() == AEvent::eCreatorUserInterface;
    const quint32 spaceID = event->getSpaceID();
    const QString globalSpaceID = event->getGlobalSpaceID();
    const QString fileGlobalID = event->getFileId();
    const QString rootPath = spaceRootPath(spaceID);
    CEventFileInfo* info = event->getFileInfo();

    auto cleanUp = [&]() { cleanUpEventIn(event, true, true); };
    auto scan = [&]() { generateScanJob(spaceID, globalSpaceID.toLatin1(), rootPath, rootPath, true); };

    try {
        KL_DEBUG << "SpaceID:" << spaceID << "GlobalFileID:" << quoted(fileGlobalID);
        if (rename)
            KL_DEBUG << "Path:" << quoted(info->getFilePath()) << "Name:" << quoted(info->getFileName())
                     << "NewName:" << quoted(rename->getNewFileName());
        else if (moveAndRename)
            KL_DEBUG << "Path:" << quoted(info->getFilePath()) << "Name:" << quoted(info->getFileName())
                     << "NewPath:" << quoted(move->getNewPath()) << "NewName:" << quoted(moveAndRename->getNewName());
        else
            KL_DEBUG << "Path:" << quoted(info->getFilePath()) << "Name:" << quoted(info->getFileName())
                     << "NewPath:" << quoted(move->getNewPath());

        CDBFileSystemAPI* db = getDBFileSystemAPI();
        CDBFileEntryInfo row;
        if (!readEventRow(event, fileGlobalID, eFileRow, row))
            return false;
        const QString oldPath = row.m_Path.toString();
        const QString oldName = row.m_Name.toString();
        const quint32 flags = row.m_Flags.toUInt();
        const bool trashed = (flags & 2u) != 0;
        const quint32 fileID = row.m_ID.toUInt();
        const quint32 currentVersionID = row.m_CurrentVersionID.toUInt();
        const quint32 currentVersionInFSID = row.m_CurrentVersionInFSID.toUInt();
        const QDateTime created = dateTimeFromMSecs(row.m_Created.toDouble());
        const QString creatorID = QString::fromLatin1(row.m_CreatorID.toByteArray());

        // Where the file goes: a rename stays in its folder, a move goes to
        // the folder as the database has it now, whatever the sender's path.
        QString newPath = oldPath;
        QString newName = oldName;
        quint32 targetID = 0;
        bool targetTrashed = false;
        if (kind != eRelocateRename) {
            bool isFolder = false;
            QString targetRowPath;
            QString targetRowName;
            if (!db->globalFileIDExistsEx(spaceID, move->getTargetParentFileId().toLatin1(), targetID, isFolder,
                                          targetTrashed, targetRowPath, targetRowName, false)) {
                KL_CRITICAL << "no target parent file informaton found in db!";
                cleanUp();
                return false;
            }
            if (!isFolder) {
                KL_CRITICAL << "directory is file?";
                cleanUp();
                return false;
            }
            newPath = CPathOperations::buildPath(targetRowPath, targetRowName, QString(), false, true);
        }
        if (rename)
            newName = rename->getNewFileName();
        else if (moveAndRename)
            newName = moveAndRename->getNewName();

        const bool inPlace = kind == eRelocateMove ? newPath == oldPath
                                                   : CSyncFilePlacement::isInPlace(oldPath, oldName, newPath, newName);
        if (inPlace) {
            if (gui) {
                cleanUp();
                return false;
            }
            if (madeByThisDevice(event->getCreatorDeviceId()))
                db->decNameConfirmed(spaceID, fileID);
            if (!trashed)
                emitHistoryOf(event);
            cleanUp();
            return true;
        }

        // The database keeps no name this disk could not hold: refused before
        // anything changes, the event cannot succeed later either.
        const auto nameTooLong = [&]() {
            return kind != eRelocateMove && CPathOperations::isPathTooLong(rootPath, newPath, newName, false);
        };
        if (nameTooLong()) {
            refuseEvent(event, QStringLiteral("new name is longer than this disk allows"));
            return false;
        }

        // A change of letter case or normalisation alone finds the file itself
        // under the new name.
        const bool clashCheck = !trashed && (kind != eRelocateRename || !CNameEquality::same(oldName, newName));
        if (clashCheck) {
            QString name = newName;
            bool clashFound = false;
            if (!checkAndHandleNameClash(spaceID, rootPath, creatorID, created, newPath, name, clashFound, gui)) {
                KL_CRITICAL << "error handling name clash ..." << quoted(oldPath) << quoted(newPath) << quoted(oldName)
                            << quoted(newName);
                cleanUp();
                return false;
            }
            if (clashFound) {
                KL_DEBUG << "found and handled name clash ..." << quoted(oldPath) << quoted(newPath)
                         << quoted(oldName) << quoted(name);
                if (kind == eRelocateMove) {
                    // The move goes on as a move-and-rename in the same row.
                    CEventFileMovedAndRenamed* converted = createFileMovedAndRenamedEvent(move, name);
                    if (!converted) {
                        cleanUp();
                        KL_CRITICAL << "failed to create move and rename event for nameclash-handling";
                        return false;
                    }
                    KL_DEBUG << "calling moveandrename processing";
                    if (gui) {
                        const bool handled = processGuiMoveAndRenameFileEvent(converted);
                        KL_DEBUG << "processGuiMoveAndRenameFileEvent(newEvent)" << handled;
                    } else {
                        const bool handled = processMoveAndRenameFileEvent(converted);
                        KL_DEBUG << "processMoveAndRenameFileEvent(newEvent)" << handled;
                    }
                    cleanUpEventIn(event, false, true);
                    return false;
                }
                newName = name;
                if (nameTooLong()) {
                    refuseEvent(event, QStringLiteral("conflict name is longer than this disk allows"));
                    return false;
                }
                if (rename)
                    rename->setNewFileName(name);
                else
                    moveAndRename->setNewName(name);
            }
        }

        info->setFilePath(oldPath);
        info->setFileName(oldName);
        if (move) {
            move->setNewPath(newPath);
            move->setTargetParentLocalID(targetID);
        }

        bool targetCreated = false;
        bool localWorkKept = false;
        // A trashed file has no copy on disk; a trashed rename only renames the row.
        if (!(kind == eRelocateRename && trashed)) {
            const QString sourceFolder = CPathOperations::combineDirPath(rootPath, oldPath, false);
            const QString targetFolder = CPathOperations::combineDirPath(rootPath, newPath, false);
            KL_DEBUG << "absoluteSourcePath:" << quoted(sourceFolder) << "absoluteTargetPath:" << quoted(targetFolder);
            const CSyncFilePlacement::TLengths lengths =
                CSyncFilePlacement::measure(rootPath, oldPath, oldName, newPath, newName);
            bool sourceTooLong = lengths.sourceTooLong;
            bool targetTooLong = lengths.targetTooLong;
            CSyncMoveOptions::TFileActions actions;
            actions.renameInFS = true;
            actions.resetCurrentVersionInFS = true;
            if (!checkFileMoveAndRenameOptions(spaceID, currentVersionInFSID, lengths.comparison,
                                               lengths.sourcePlaceholderTooLong, lengths.targetPlaceholderTooLong,
                                               sourceTooLong, targetTooLong, trashed, targetTrashed, actions)) {
                KL_CRITICAL << "failed to checkFileMoveAndRenameOptions";
                leaveRowWaiting(event);
                return false;
            }
            const CSyncFilePlacement::TDiskSteps steps = CSyncFilePlacement::diskSteps(
                actions, targetTooLong, lengths.targetPlaceholderTooLong, trashed, targetTrashed);
            QString oldDiskPath = sourceFolder + oldName;
            QString newDiskPath = targetFolder + newName;
            if (currentVersionInFSID == 0) {
                oldDiskPath = CSyncPlaceholder::nameFor(oldDiskPath);
                newDiskPath = CSyncPlaceholder::nameFor(newDiskPath);
            }
            const QString exchangeOut = exchangePath(rootPath, false, fileGlobalID);
            const QString exchangeIn = exchangePath(rootPath, true, fileGlobalID);
            CFSOperations* fs = getFSOperations();

            if (!trashed) {
                QString parentPath;
                QString parentName;
                if (!recordParentFolder(event, oldPath, parentPath, parentName)) {
                    cleanUp();
                    return false;
                }
                if (!sourceTooLong && !fs->directoryExists(sourceFolder)) {
                    KL_CRITICAL << "parent path does not exist in fs";
                    scan();
                    if (gui) {
                        emit refreshDBPathInfo(spaceID, oldPath);
                        cleanUp();
                    } else {
                        delayFileEvent(event, oldPath, oldName, CBlobConverter::TConvertError(9), true, false);
                    }
                    return false;
                }
            }

            if (kind != eRelocateRename && !targetTrashed && !targetTooLong && !fs->directoryExists(targetFolder)) {
                KL_CRITICAL << "target parent path does not exist in fs";
                KL_WARNING << "try to force target parent dir in fs ...";
                if (!forceParentDirInFS(spaceID, targetID, rootPath, targetFolder)) {
                    KL_CRITICAL << "failed to force parent dir in fs";
                    if (gui)
                        emit refreshDBPathInfo(spaceID, oldPath);
                    scan();
                    cleanUp();
                    return false;
                }
                targetCreated = true;
            }

            CDBVersionEntry version;
            if (!db->getVersionEntryByLocalID(spaceID, currentVersionID, version)) {
                KL_CRITICAL << "failed to get version entry info ..." << currentVersionID;
                leaveRowWaiting(event);
                return false;
            }
            const QDateTime versionCreated = dateTimeFromMSecs(version.m_Created.toDouble());

            if (steps.createPlaceholder) {
                bool made = false;
                if (!createPlaceholderFile(rootPath, newDiskPath, created, versionCreated, made)) {
                    KL_CRITICAL << "failed to create .korvalune 0byte file" << quoted(newDiskPath);
                    cleanUp();
                    return false;
                }
            }
            bool delay = false;
            CBlobConverter::TConvertError error = CBlobConverter::TConvertError(0);
            if (steps.exchange
                && !placeArchivedVersion(event, fileID, version, rootPath, newPath, newName, created, delay, error)) {
                if (delay)
                    delayBlobExchange(event, oldPath, oldName, error, true);
                else
                    leaveRowWaiting(event);
                return false;
            }
            if (steps.remove && fs->fileExists(oldDiskPath)) {
                KL_DEBUG << "targetPathAndName after rename too long:" << quoted(oldDiskPath) << quoted(newDiskPath);
                // Changes made here since the last sync exist nowhere else: the
                // file stays, unrecorded, and the scan takes it up as new.
                if (currentVersionInFSID != 0 && holdsLocalWork(spaceID, fileID, oldDiskPath)) {
                    KL_WARNING << "local changes kept on disk, file not removed:" << quoted(oldDiskPath);
                    localWorkKept = true;
                } else {
                    KL_DEBUG << "deleting file ..." << quoted(oldDiskPath);
                    const bool deleted = steps.useExchangeFolder ? fs->safeDeleteFile(oldDiskPath, exchangeOut, false)
                                                                 : fs->deleteFile(oldDiskPath, false);
                    if (!deleted) {
                        KL_CRITICAL << "failed to delete file, targetPathAndName after rename too long"
                                    << quoted(oldDiskPath);
                        cleanUp();
                        return false;
                    }
                }
            }
            if (steps.move && fs->fileExists(oldDiskPath)) {
                bool moved = false;
                if (!writesInsideSpace(rootPath, oldDiskPath) || !writesInsideSpace(rootPath, newDiskPath))
                    moved = false;
                else if (kind == eRelocateRename)
                    moved = steps.useExchangeFolder ? fs->safeRenameFile(oldDiskPath, newDiskPath, exchangeIn, false)
                                                    : fs->renameFile(oldDiskPath, newDiskPath, false);
                else
                    moved = steps.useExchangeFolder
                                ? fs->safeMoveFile(oldDiskPath, newDiskPath, exchangeOut, false, false)
                                : fs->moveFile(oldDiskPath, newDiskPath, false, false);
                if (!moved) {
                    KL_CRITICAL << "could not rename file in fs!";
                    if (gui) {
                        emit refreshDBPathInfo(spaceID, oldPath);
                        if (kind != eRelocateRename)
                            emit refreshDBPathInfo(spaceID, newPath);
                        cleanUp();
                    } else {
                        delayFileEvent(event, oldPath, oldName, CBlobConverter::TConvertError(17), true, false);
                    }
                    return false;
                }
            }
            if (steps.reset && !db->setCurrentVersionInFS(spaceID, fileID, 0)) {
                KL_CRITICAL << "failed to reset currentVersionInFS flag in db for file" << quoted(newDiskPath);
                cleanUp();
                return false;
            }
        }

        bool trashChanged = false;
        bool changed = false;
        const char* dbFailure = nullptr;
        switch (kind) {
        case eRelocateRename:
            changed = db->renameFile(rename);
            dbFailure = "could not rename file in db!";
            break;
        case eRelocateMove:
            changed = db->moveFile(move, trashChanged);
            dbFailure = "could not move file in db!";
            break;
        case eRelocateMoveAndRename:
            changed = db->moveAndRenameFile(moveAndRename, trashChanged);
            dbFailure = "could not move and rename file in db!";
            break;
        }
        if (!changed) {
            KL_CRITICAL << dbFailure;
            scan();
            cleanUp();
            return false;
        }

        if (!trashed) {
            if (!gui) {
                emitHistoryOf(event);
                if (targetCreated)
                    emit refreshDBPathInfo(spaceID, CPathOperations::parentPath(newPath, false, true));
            }
            emit refreshDBPathInfo(spaceID, oldPath);
            if (kind != eRelocateRename)
                emit refreshDBPathInfo(spaceID, newPath);
        }
        if (localWorkKept)
            scan();
        cleanUpEventIn(event, true, !gui);
        KL_DEBUG << "finished" << className << "...";
        return true;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (CException* exception) {
        if (exception) {
            KL_CRITICAL << exception->what();
            delete exception;
        }
    } catch (std::exception& exception) {
        KL_CRITICAL << exception.what();
    } catch (...) {
        KL_CRITICAL << "Unkown exception";
        cleanUp();
        return false;
    }
    // A database or disk error may pass: the row waits for a later start.
    scan();
    leaveRowWaiting(event);
    return false;
}
