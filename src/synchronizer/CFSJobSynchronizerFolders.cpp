#include "synchronizer/CFSJobSynchronizer.h"

#include <QDir>
#include <QFileInfo>

#include "IniFile/CGlobalData.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderCreated.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "fsapi/CFSOperations.h"
#include "fsapi/CPathOperations.h"
#include "misc/CSafePathComponent.h"
#include "threading/exceptions/CException.h"
#include "threading/logging/createLogStream.h"

QString CFSJobSynchronizer::exchangePath(const QString& rootPath, bool in, const QString& id)
{
    return CPathOperations::combineDirPath(
               rootPath, in ? CGlobalData::getSpaceExchangeInFolder() : CGlobalData::getSpaceExchangeOutFolder(),
               false)
           + id;
}

bool CFSJobSynchronizer::isFolderInsideSpace(const QString& rootPath, const QString& folder)
{
    const QString cleaned = QDir::cleanPath(folder);
    return cleaned == QDir::cleanPath(rootPath) || CSafePathComponent::isInside(rootPath, cleaned);
}

bool CFSJobSynchronizer::writesInsideSpace(const QString& rootPath, const QString& absolutePath)
{
    // A folder the user linked into the space from elsewhere would take the
    // write out of the space, onto content no member shares.
    if (isFolderInsideSpace(rootPath, QFileInfo(QDir::cleanPath(absolutePath)).path()))
        return true;
    KL_CRITICAL << "refusing to write through a link out of the space" << rootPath << absolutePath;
    return false;
}

bool CFSJobSynchronizer::checkAndHandleNameClash(quint32 spaceID, const QString& rootPath,
                                                 const QString& creatorDeviceID, const QDateTime& time,
                                                 const QString& path, QString& name, bool& clashFound,
                                                 bool renameIncoming)
{
    const QString folder = CPathOperations::toSlashSeparators(CPathOperations::combineDirPath(rootPath, path, false),
                                                              true);
    const QString target = folder + name;
    // The meta folder is never a clash to settle: renaming it would take the
    // exchange folders and the content in flight with it.
    if (CSyncEventEntryCheck::namesMetaFolder(path, name)) {
        KL_CRITICAL << "name clash with the space's meta folder refused" << target;
        return false;
    }
    CDBFileSystemAPI* db = getDBFileSystemAPI();

    auto renameIncomingItem = [&](const QString& deviceID) {
        QString userName;
        bool found = false;
        try {
            found = db->getUserNameByGlobalDeviceID(spaceID, deviceID.toLatin1(), userName);
        } catch (CException* exception) {
            delete exception;
        }
        if (!found) {
            KL_CRITICAL << "failed to get username by creatorID" << deviceID;
            return false;
        }
        name = CPathOperations::createNameCollisionName(name, time, userName);
        return true;
    };

    quint32 fileID = 0;
    bool isDirectory = false;
    if (db->pathExists(spaceID, path, name, fileID, isDirectory, false)) {
        emit nameCollisionDetected(spaceID, path, name);
        KL_WARNING << "name collision detected ..." << target;
        clashFound = true;
        quint32 counter = 0;
        if (renameIncoming || db->isNameConfirmed(spaceID, fileID, counter))
            return renameIncomingItem(creatorDeviceID);

        // The local entry gives way: its own creator and creation time go
        // into its new name.
        QString entryPath;
        QString entryName;
        QByteArray entryCreator;
        QDateTime created;
        QByteArray globalID;
        quint32 currentVersionID = 0;
        quint32 currentVersionInFSID = 0;
        if (!db->getFileEntryInfoByID(spaceID, fileID, entryPath, entryName, entryCreator, created, globalID,
                                      currentVersionID, currentVersionInFSID, false)) {
            KL_CRITICAL << "failed to get file entry infos for fileID:" << fileID;
            return false;
        }
        QString userName;
        bool found = false;
        try {
            found = db->getUserNameByGlobalDeviceID(spaceID, entryCreator, userName);
        } catch (CException* exception) {
            delete exception;
        }
        if (!found) {
            KL_CRITICAL << "failed to get username by creatorID" << entryCreator;
            return false;
        }
        const QString newName = CPathOperations::createNameCollisionName(entryName, created, userName);
        const QString oldAbsolute = folder + entryName;
        const QString newAbsolute = folder + newName;
        const QString globalText = QString::fromLatin1(globalID);
        if (!CSafePathComponent::isSafe(globalText)) {
            KL_CRITICAL << "global file id is no plain path component:" << globalText;
            return false;
        }
        const QString safePath = exchangePath(rootPath, true, globalText);

        // The disk first: a row renamed while the disk kept the old name
        // would read as one deletion and one new file to the scanner.
        const bool onDisk = QFileInfo::exists(oldAbsolute) || QFileInfo(oldAbsolute).isSymLink();
        CFSOperations* fs = getFSOperations();
        if (onDisk) {
            const bool renamed = writesInsideSpace(rootPath, oldAbsolute)
                                 && (isDirectory ? fs->safeRenameDirectory(oldAbsolute, newAbsolute, safePath)
                                                 : fs->safeRenameFile(oldAbsolute, newAbsolute, safePath, false));
            if (!renamed) {
                KL_CRITICAL << (isDirectory ? "rename dir in fs to handle nameclash failed ..."
                                            : "rename file in fs to handle nameclash failed ...")
                            << oldAbsolute << newAbsolute;
                return false;
            }
        }
        try {
            if (isDirectory)
                db->renameDirectory(spaceID, path, entryName, newName);
            else
                db->renameFile(spaceID, path, entryName, newName);
        } catch (...) {
            if (onDisk) {
                const bool back = isDirectory ? fs->safeRenameDirectory(newAbsolute, oldAbsolute, safePath)
                                              : fs->safeRenameFile(newAbsolute, oldAbsolute, safePath, false);
                if (!back) {
                    KL_CRITICAL << "could not undo the rename on disk" << newAbsolute << oldAbsolute;
                }
            }
            throw;
        }
        return true;
    }

    const QFileInfo onDisk(target);
    if (!onDisk.exists() && !onDisk.isSymLink())
        return true;
    emit nameCollisionDetected(spaceID, path, name);
    KL_WARNING << "name collision detected ..." << target;
    clashFound = true;
    QDateTime created = onDisk.birthTime();
    if (!created.isValid())
        created = onDisk.metadataChangeTime();
    const QString newName = CPathOperations::createNameCollisionName(onDisk.fileName(), created.toUTC(),
                                                                     CGlobalData::instance()->getUserName());
    if (renameIncoming) {
        name = newName;
        return true;
    }
    const bool isDir = onDisk.isDir() && !onDisk.isSymLink();
    const bool renamed = writesInsideSpace(rootPath, target)
                         && (isDir ? getFSOperations()->renameDirectory(target, folder + newName)
                                   : getFSOperations()->renameFile(target, folder + newName, false));
    if (!renamed) {
        KL_CRITICAL << (isDir ? "rename dir in fs to handle nameclash failed ..."
                              : "rename file in fs to handle nameclash failed ...")
                    << target << folder + newName;
    }
    return renamed;
}

bool CFSJobSynchronizer::forceParentDirInFS(quint32 spaceID, quint32 fileID, const QString& rootPath,
                                            const QString& absolutePath)
{
    QString absolute = absolutePath;
    while (absolute.size() > 1 && absolute.endsWith(QLatin1Char('/')))
        absolute.chop(1);
    const QString relative = CPathOperations::makeSpaceRelativePath(rootPath, absolute, false, true);
    QString parent;
    QString name;
    if (!CPathOperations::splitPath(relative, parent, name, false, true)) {
        KL_CRITICAL << "failed to split pathAndName" << absolute;
        return false;
    }
    if (!CSafePathComponent::isInside(rootPath, absolute)) {
        KL_CRITICAL << "folder to force lies outside the space" << absolute;
        return false;
    }
    if (CPathOperations::isPathTooLong(rootPath, parent, name, true))
        return false;
    CDBFileSystemAPI* db = getDBFileSystemAPI();
    QDateTime created;
    if (!db->getTimeStampsForDir(spaceID, fileID, created)) {
        KL_CRITICAL << "could not retrieve timestamps" << absolute;
        return false;
    }
    const QString safePath = exchangePath(rootPath, true, QString::number(fileID));
    try {
        if (!getFSOperations()->safeCreateDirectory(absolute, safePath, created, QDateTime(), QDateTime(), nullptr,
                                                    false)) {
            KL_CRITICAL << "failed to create directory/path in filesystem" << absolute;
            return false;
        }
        quint64 fsID = 0;
        if (!getFSOperations()->getFSID(absolute, fsID)) {
            KL_CRITICAL << "failed to get FSID for dir" << absolute;
            return false;
        }
        if (!db->setFSID(spaceID, fileID, fsID)) {
            KL_CRITICAL << "failed to update FSID for dir" << absolute;
            return false;
        }
        return true;
    } catch (CException* exception) {
        KL_CRITICAL << absolute << exception->what();
        delete exception;
    }
    return false;
}

bool CFSJobSynchronizer::forceCreateDirectory(quint32 spaceID, const QString& globalSpaceID, const QString& path,
                                              const QByteArray& globalFileID)
{
    QString parentPath;
    QString name;
    if (!CPathOperations::splitPath(path, parentPath, name, false, true)) {
        KL_CRITICAL << "could not split path to force!" << path;
        return false;
    }
    QString grandParent;
    QString parentName;
    quint32 parentID = 0;
    const bool parentIsRoot = parentPath == QLatin1String("/");
    if (!parentIsRoot && !CPathOperations::splitPath(parentPath, grandParent, parentName, false, true)) {
        KL_CRITICAL << "could not split path for parent!" << parentPath;
        return false;
    }
    CDBFileSystemAPI* db = getDBFileSystemAPI();
    QByteArray parentGlobalID;
    if (parentIsRoot) {
        if (!db->getRootFileEntryInfo(spaceID, parentID, parentGlobalID, false)) {
            KL_CRITICAL << "parent directory of directory to force does not exist:" << parentPath;
            return false;
        }
    } else if (!db->directoryExists(spaceID, grandParent, parentName, parentID, false)) {
        KL_CRITICAL << "parent directory of directory to force does not exist:" << parentPath;
        return false;
    }

    auto* event = new CEventFolderCreated();
    bool stored = false;
    try {
        if (!parentIsRoot)
            db->getGlobalFileIDByID(spaceID, parentID, parentGlobalID);
        event->setUserId(CGlobalData::instance()->getGlobalDeviceID());
        event->setSpaceID(spaceID);
        event->setGlobalSpaceID(globalSpaceID);
        event->setFileId(QString::fromLatin1(globalFileID));
        event->setParentId(QString::fromLatin1(parentGlobalID));
        auto* info = new CEventFileInfo();
        info->setFilePath(parentPath);
        info->setFileName(name);
        info->setFileTimeStamp(QDateTime::currentDateTimeUtc());
        event->setFileInfo(info);
        event->setCreatorType(AEvent::eCreatorSynchronizer);

        QByteArray bytes;
        ASerializeFactory().serializeToByteArray(event, &bytes);
        quint32 syncState = 0;
        CExternalSpaceController::instance()->getSpaceSyncStateForSpace(spaceID, syncState);
        quint32 rowID = 0;
        if (!db->insertEventIn(spaceID, bytes, rowID, syncState == 1 ? 2 : 0, event->getCreatorDeviceId().toLatin1(),
                               1)) {
            KL_CRITICAL << "failed to insert event in";
            IGuardedEmit::releaseConnection(event);
            return false;
        }
        stored = true;
        // The row must be deletable when the event is done, whatever the sync
        // state: with id 0 it would be applied again at every start.
        event->setEventID(rowID);
        if (syncState == 1)
            emit eventInStarted(event->getClassType());
    } catch (CException* exception) {
        KL_CRITICAL << exception->what();
        delete exception;
        cleanUpEventIn(event, stored, true);
        return false;
    }
    return processCreateDirectoryEvent(event);
}

bool CFSJobSynchronizer::checkFileMoveAndRenameOptions(quint32 spaceID, quint32 currentVersionInFSID,
                                                       int lengthComparison, bool isSourceZeroByteFilePathTooLong,
                                                       bool isTargetZeroByteFilePathTooLong, bool& isSourcePathTooLong,
                                                       bool& isTargetPathTooLong, bool trashed, bool trashedByGlobalID,
                                                       CSyncMoveOptions::TFileActions& actions)
{
    quint32 downloadContent = 0;
    if (!CExternalSpaceController::instance()->getDownloadContentForSpace(spaceID, downloadContent)) {
        KL_CRITICAL << "failed to get download content status";
        return false;
    }
    KL_DEBUG << "SpaceID:" << spaceID;
    return CSyncMoveOptions::decideFile(currentVersionInFSID, lengthComparison, isSourceZeroByteFilePathTooLong,
                                        isTargetZeroByteFilePathTooLong, isSourcePathTooLong, isTargetPathTooLong,
                                        trashed, trashedByGlobalID, downloadContent, actions);
}

bool CFSJobSynchronizer::checkDirMoveAndRenameOptions(quint32 spaceID, quint32 currentVersionInFSID, bool trashed,
                                                      bool secondTrashed, int lengthComparison,
                                                      bool& isSourcePathTooLong, bool& isTargetPathTooLong,
                                                      CSyncMoveOptions::TDirectoryActions& actions)
{
    KL_DEBUG << "SpaceID:" << spaceID;
    return CSyncMoveOptions::decideDirectory(currentVersionInFSID, trashed, secondTrashed, lengthComparison,
                                             isSourcePathTooLong, isTargetPathTooLong, actions);
}
