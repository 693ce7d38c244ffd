#include "dbapi/CDBFileSystemAPI.h"
#include "dbapi/CDBFileSystemAPIPrivate.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRecoveredFromTrash.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileUndeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderDeleted.h"
#include "dbapi/CDBFileSystemRecords.h"
#include "fsapi/CPathOperations.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

using namespace FileSystemRecords;

namespace
{
using FileSystemRecords::placeInfo;

QList<QVariant> idList(quint32 first, const QList<quint32>& rest)
{
    QList<QVariant> ids{first};
    for (const quint32 id : rest)
        ids.append(id);
    return ids;
}
} // namespace

// ---- local trash ---------------------------------------------------------------------------------

bool CDBFileSystemAPI::trashFile(quint32 spaceID, const QString& path, const QString& name,
                                 const QDateTime& trashTime, const QByteArray& creatorID, QList<AEvent*>& events)
{
    return runArchiverChange(events, [&]() {
        const quint32 parentID = localDirectoryID("trashFile", spaceID, path);
        quint32 fileID = existingFileID("trashFile", spaceID, path, name);
        trashFileEntry(fileID, trashTime);

        auto* event = newArchiverEvent<CEventFileDeleted>(creatorID, spaceID, fileID, parentID);
        event->setDeleteTimeStamp(trashTime);
        event->setFileInfo(placeInfo(path, name));
        return queueOutgoingEvent(spaceID, event, events);
    });
}

bool CDBFileSystemAPI::trashDirectory(quint32 spaceID, const QString& path, const QString& name,
                                      const QDateTime& trashTime, const QByteArray& creatorID,
                                      QList<AEvent*>& events)
{
    return runArchiverChange(events, [&]() {
        const quint32 parentID = localDirectoryID("trashDirectory", spaceID, path);
        quint32 directoryID = existingDirectoryID("trashDirectory", spaceID, path, name);
        QString directoryPath = path + name;
        CPathOperations::addSeparators(directoryPath, false);
        QList<quint32> contentIDs;
        if (getExistingDirContentIDs(spaceID, directoryPath, false, contentIDs))
            trashFileEntries(idList(directoryID, contentIDs), trashTime);
        else
            trashFileEntry(directoryID, trashTime);

        auto* event = newArchiverEvent<CEventFolderDeleted>(creatorID, spaceID, directoryID, parentID);
        event->setDeleteTimeStamp(trashTime);
        event->addLocalFileIDs(contentIDs);
        event->setFileInfo(placeInfo(path, name));
        return queueOutgoingEvent(spaceID, event, events);
    });
}

// ---- incoming trash ------------------------------------------------------------------------------

bool CDBFileSystemAPI::trashFile(const CEventFileDeleted* event)
{
    if (!event)
        klThrowAssert("event", __FILE__, __LINE__);
    return runInTransaction(m_Connection, [&]() {
        const quint32 spaceID = event->getSpaceID();
        const CEventFileInfo& info = infoOf(event);
        const QString eventPath = info.getFilePath();
        const QString eventName = info.getFileName();
        incomingDirectory("trashFile", spaceID, event->getParentId(), eventPath);
        TGlobalRow file;
        if (!findGlobalRow(spaceID, event->getFileId(), file))
            raiseFileSystemFailure("trashFile", __LINE__,
                                   failureText("Error: File %1%2 does not exists. [%3]", eventPath, eventName),
                                   "File does not exist in Database");
        if (file.isTrashed)
            return false;
        return trashFileEntry(file.id, event->getDeleteTimeStamp());
    });
}

bool CDBFileSystemAPI::trashDirectory(const CEventFolderDeleted* event)
{
    if (!event)
        klThrowAssert("event", __FILE__, __LINE__);
    return runInTransaction(m_Connection, [&]() {
        const quint32 spaceID = event->getSpaceID();
        const CEventFileInfo& info = infoOf(event);
        const QString eventPath = info.getFilePath();
        const QString eventName = info.getFileName();
        const QDateTime trashTime = event->getDeleteTimeStamp();
        const TGlobalRow parent = incomingDirectory("trashDirectory", spaceID, event->getParentId(), eventPath);
        TGlobalRow directory;
        if (!findGlobalRow(spaceID, event->getFileId(), directory))
            raiseFileSystemFailure("trashDirectory", __LINE__,
                                   failureText("Error: File %1%2 does not exists. [%3]", eventPath, eventName),
                                   "File does not exist in Database");
        const QString parentPath = parent.fullPath();
        if (parentPath != directory.path)
            KL_CRITICAL << " ---- Attempt to trash Directory ------------- " << "GlobalFileID:" << event->getFileId()
                        << "ParentGlobalFileID:" << event->getParentId() << "SourcePath(parentDirPath):" << parentPath
                        << "Path(from event):" << directory.path << " ---------------------------------------------- ";
        bool result = false;
        if (!directory.isTrashed) {
            const QString contentPath = CPathOperations::buildPath(parentPath, directory.name, QString(), false, true);
            QList<quint32> contentIDs;
            if (getExistingDirContentIDs(spaceID, contentPath, true, contentIDs))
                result = trashFileEntries(idList(directory.id, contentIDs), trashTime);
            else
                result = trashFileEntry(directory.id, trashTime);
        } else {
            KL_CRITICAL;
        }
        // What the sender knew to be inside, wherever it stands here now.
        for (const QString& globalID : event->getGlobalFileIds()) {
            quint32 id = 0;
            bool isFolder = false;
            bool isTrashed = false;
            if (globalFileIDExists(spaceID, globalID.toLatin1(), id, isFolder, isTrashed, true) && !isTrashed)
                result = trashFileEntry(id, trashTime);
        }
        return result;
    });
}

// ---- out of the trash ----------------------------------------------------------------------------

bool CDBFileSystemAPI::bringBackFile(const char* origin, quint32 spaceID, const TGlobalRow& file,
                                     const QString& targetPath, const QString& targetName, bool targetTrashed)
{
    // A live entry at the place would stand beside the file under one name,
    // and every later lookup there would find two rows.
    if (!targetTrashed)
        refuseOccupiedPlace(origin, spaceID, targetPath, targetName);
    const bool otherPath = targetPath != file.path;
    const bool otherName = targetName != file.name;
    if (otherPath && otherName)
        moveAndRenameFileEntry(rowKey(spaceID, file.id), place(spaceID, targetPath, targetName), true);
    else if (otherPath)
        moveFileEntry(rowKey(spaceID, file.id), place(spaceID, targetPath, file.name), true);
    else if (otherName)
        renameFileEntry(rowKey(spaceID, file.id), place(spaceID, file.path, targetName), true);
    return untrashFileEntry(file.id);
}

bool CDBFileSystemAPI::untrashFile(const CEventFileUndeleted* event)
{
    if (!event)
        klThrowAssert("event", __FILE__, __LINE__);
    return runInTransaction(m_Connection, [&]() {
        const quint32 spaceID = event->getSpaceID();
        const CEventFileInfo& info = infoOf(event);
        const QString eventPath = info.getFilePath();
        const QString eventName = info.getFileName();
        const TGlobalRow target =
            incomingDirectory("untrashFile", spaceID, event->getTargetParentFileId(), event->getNewPath());
        const QString targetPath = target.fullPath();
        TGlobalRow file;
        if (!findGlobalRow(spaceID, event->getFileId(), file))
            raiseFileSystemFailure("untrashFile", __LINE__,
                                   failureText("Error: File %1%2 does not exists. [%3]", eventPath, eventName),
                                   "File does not exist in Database");
        bool result = false;
        if (file.isTrashed) {
            checkIncomingName("untrashFile", spaceID, targetPath, event->getNewName());
            result = bringBackFile("untrashFile", spaceID, file, targetPath, event->getNewName(), target.isTrashed);
        }
        followNameConfirmation(event, spaceID, file.id, result);
        return result;
    });
}

bool CDBFileSystemAPI::recoverFile(const CEventFileRecoveredFromTrash* event)
{
    if (!event)
        klThrowAssert("event", __FILE__, __LINE__);
    return runInTransaction(m_Connection, [&]() {
        const quint32 spaceID = event->getSpaceID();
        const CEventFileInfo& info = infoOf(event);
        QString targetPath = info.getFilePath();
        const QString targetName = info.getFileName();
        const QStringList directories = event->getGlobalFileIDs();
        bool result = false;
        bool targetTrashed = false;
        if (directories.isEmpty()) {
            // Without a list the place is the event's text: it must be a live
            // directory of this space, never a path made up by the sender.
            localDirectoryID("recoverFile", spaceID, targetPath);
        }
        for (int i = directories.size() - 1; i >= 0; --i) {
            const TGlobalRow directory = incomingDirectory("recoverFile", spaceID, directories.at(i), targetPath);
            if (directory.isTrashed)
                result = untrashFileEntry(directory.id)
                         && setCurrentVersionInFS(spaceID, directory.id, kDirectoryOnDisk);
            targetPath = directory.fullPath();
        }
        TGlobalRow file;
        if (!findGlobalRow(spaceID, event->getFileId(), file))
            raiseFileSystemFailure("recoverFile", __LINE__,
                                   failureText("Error: File %1%2 does not exists. [%3]", info.getFilePath(),
                                               targetName),
                                   "File does not exist in Database");
        if (file.isTrashed) {
            checkIncomingName("recoverFile", spaceID, targetPath, targetName);
            result = bringBackFile("recoverFile", spaceID, file, targetPath, targetName, targetTrashed);
        }
        followNameConfirmation(event, spaceID, file.id, result);
        return result;
    });
}
