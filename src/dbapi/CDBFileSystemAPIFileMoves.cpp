#include "dbapi/CDBFileSystemAPI.h"
#include "dbapi/CDBFileSystemAPIPrivate.h"

#include "IniFile/CGlobalData.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRenamed.h"
#include "dbapi/CDBFileEntryInfo.h"
#include "dbapi/CDBFileSystemRecords.h"
#include "fsapi/CPathOperations.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

using namespace FileSystemRecords;

namespace
{
using FileSystemRecords::placeInfo;
} // namespace

// ---- shared lookups ------------------------------------------------------------------------------

QString CDBFileSystemAPI::TGlobalRow::fullPath() const
{
    return CPathOperations::buildPath(path, name, QString(), false, true);
}

bool CDBFileSystemAPI::findGlobalRow(quint32 spaceID, const QString& globalID, TGlobalRow& row)
{
    return globalFileIDExistsEx(spaceID, globalID.toLatin1(), row.id, row.isDirectory, row.isTrashed, row.path,
                                row.name, true);
}

CDBFileSystemAPI::TGlobalRow CDBFileSystemAPI::incomingDirectory(const char* origin, quint32 spaceID,
                                                                 const QString& globalID,
                                                                 const QString& missingPath)
{
    TGlobalRow row;
    if (!findGlobalRow(spaceID, globalID, row))
        raiseFileSystemFailure(origin, __LINE__, failureText("Error: Path %1 does not exists. [%2]", missingPath),
                               "Path does not exist in Database");
    if (!row.isDirectory)
        raiseFileSystemFailure(origin, __LINE__,
                               failureText("Error: Directory %1%2 is a file. [%3]", row.path, row.name),
                               "The specified Directory is a File in Database");
    return row;
}

quint32 CDBFileSystemAPI::localDirectoryID(const char* origin, quint32 spaceID, const QString& directoryPath)
{
    QString parentPath;
    QString ownName;
    splitDirectoryPath(origin, directoryPath, parentPath, ownName);
    quint32 id = 0;
    if (!directoryExists(spaceID, parentPath, ownName, id, true))
        raiseFileSystemFailure(origin, __LINE__, failureText("Error: Path %1 does not exists. [%2]", directoryPath),
                               "Path does not exist in Database");
    return id;
}

bool CDBFileSystemAPI::followNameConfirmation(const AEvent* event, quint32 spaceID, quint32 fileID, bool& result)
{
    if (event->getCreatorType() == AEvent::eCreatorUserInterface) {
        result = incNameConfirmed(spaceID, fileID);
        return false;
    }
    const CGlobalData* global = CGlobalData::instance();
    if (global && !global->getGlobalDeviceID().isEmpty() && event->getCreatorDeviceId() == global->getGlobalDeviceID()) {
        result = decNameConfirmed(spaceID, fileID);
        return false;
    }
    return true;
}

quint32 CDBFileSystemAPI::existingFileID(const char* origin, quint32 spaceID, const QString& path, const QString& name)
{
    quint32 fileID = 0;
    if (!fileExists(spaceID, path, name, fileID, true))
        raiseFileSystemFailure(origin, __LINE__, failureText("Error: File %1%2 does not exists. [%3]", path, name),
                               "File does not exist in Database");
    return fileID;
}

quint32 CDBFileSystemAPI::existingDirectoryID(const char* origin, quint32 spaceID, const QString& path,
                                              const QString& name)
{
    quint32 directoryID = 0;
    if (!directoryExists(spaceID, path, name, directoryID, true))
        raiseFileSystemFailure(origin, __LINE__,
                               failureText("Error: Directory %1%2 does not exists. [%3]", path, name),
                               "Directory does not exist in Database");
    return directoryID;
}

// ---- local moves and renames ---------------------------------------------------------------------

quint32 CDBFileSystemAPI::moveLocalFile(const char* origin, quint32 spaceID, const QString& sourcePath,
                                        const QString& sourceName, const QString& targetPath,
                                        const QString& targetName, bool renaming, quint32& sourceDirID,
                                        quint32& targetDirID)
{
    sourceDirID = localDirectoryID(origin, spaceID, sourcePath);
    targetDirID = localDirectoryID(origin, spaceID, targetPath);
    quint32 fileID = existingFileID(origin, spaceID, sourcePath, sourceName);
    quint32 occupantID = 0;
    if (fileExists(spaceID, targetPath, targetName, occupantID, true))
        raiseFileSystemFailure(origin, __LINE__,
                               failureText("Error: File %1%2 already exists. [%3]", targetPath, targetName),
                               "File already exists in Database");
    if (renaming)
        moveAndRenameFileEntry(rowKey(spaceID, fileID), place(spaceID, targetPath, targetName), true);
    else
        moveFileEntry(rowKey(spaceID, fileID), place(spaceID, targetPath, targetName), true);
    return fileID;
}

bool CDBFileSystemAPI::moveFile(quint32 spaceID, const QString& sourcePath, const QString& targetPath,
                                const QString& name, const QByteArray& creatorID, QList<AEvent*>& events)
{
    return runArchiverChange(events, [&]() {
        quint32 sourceDirID = 0;
        quint32 targetDirID = 0;
        const quint32 fileID = moveLocalFile("moveFile", spaceID, sourcePath, name, targetPath, name, false,
                                             sourceDirID, targetDirID);
        incNameConfirmed(spaceID, fileID);

        auto* event = newArchiverEvent<CEventFileMoved>(creatorID, spaceID, fileID, sourceDirID);
        event->setNewPath(targetPath);
        event->setTargetParentLocalID(targetDirID);
        event->setFileInfo(placeInfo(sourcePath, name));
        return queueOutgoingEvent(spaceID, event, events);
    });
}

quint32 CDBFileSystemAPI::renameLocalFile(const char* origin, quint32 spaceID, const QString& path,
                                          const QString& sourceName, const QString& targetName,
                                          quint32& directoryID, bool& renamed)
{
    directoryID = localDirectoryID(origin, spaceID, path);
    quint32 fileID = existingFileID(origin, spaceID, path, sourceName);
    quint32 occupantID = 0;
    // A change of letter case only finds the file itself under the new name.
    if (fileExists(spaceID, path, targetName, occupantID, true) && !sameToTheDatabase(sourceName, targetName))
        raiseFileSystemFailure(origin, __LINE__,
                               failureText("Error: File %1%2 already exists. [%3]", path, targetName),
                               "File already exists in Database");
    renamed = renameFileEntry(rowKey(spaceID, fileID), place(spaceID, path, targetName), true);
    return fileID;
}

bool CDBFileSystemAPI::renameFile(quint32 spaceID, const QString& path, const QString& sourceName,
                                  const QString& targetName, const QByteArray& creatorID, QList<AEvent*>& events)
{
    return runArchiverChange(events, [&]() {
        quint32 directoryID = 0;
        bool renamed = false;
        const quint32 fileID = renameLocalFile("renameFile", spaceID, path, sourceName, targetName, directoryID,
                                               renamed);
        incNameConfirmed(spaceID, fileID);

        auto* event = newArchiverEvent<CEventFileRenamed>(creatorID, spaceID, fileID, directoryID);
        event->setNewFileName(targetName);
        event->setFileInfo(placeInfo(path, sourceName));
        return queueOutgoingEvent(spaceID, event, events);
    });
}

bool CDBFileSystemAPI::moveAndRenameFile(quint32 spaceID, const QString& sourcePath, const QString& sourceName,
                                         const QString& targetPath, const QString& targetName,
                                         const QByteArray& creatorID, QList<AEvent*>& events)
{
    return runArchiverChange(events, [&]() {
        KL_DEBUG << "SourcePath:" << quoted(sourcePath);
        KL_DEBUG << "SourceName:" << quoted(sourceName);
        KL_DEBUG << "TargetPath:" << quoted(targetPath);
        KL_DEBUG << "TargetName:" << quoted(targetName);
        quint32 sourceDirID = 0;
        quint32 targetDirID = 0;
        const quint32 fileID = moveLocalFile("moveAndRenameFile", spaceID, sourcePath, sourceName, targetPath,
                                             targetName, true, sourceDirID, targetDirID);
        incNameConfirmed(spaceID, fileID);

        auto* event = newArchiverEvent<CEventFileMovedAndRenamed>(creatorID, spaceID, fileID, sourceDirID);
        event->setNewPath(targetPath);
        event->setTargetParentLocalID(targetDirID);
        event->setNewName(targetName);
        event->setFileInfo(placeInfo(sourcePath, sourceName));
        return queueOutgoingEvent(spaceID, event, events);
    });
}

// ---- incoming moves and renames ------------------------------------------------------------------

bool CDBFileSystemAPI::moveIncomingFile(const char* origin, const CEventFileMoved* event, const QString* newName,
                                        bool& trashChanged)
{
    const quint32 spaceID = event->getSpaceID();
    const CEventFileInfo& info = infoOf(event);
    const QString eventPath = info.getFilePath();
    const QString eventName = info.getFileName();
    incomingDirectory(origin, spaceID, event->getParentId(), eventPath);
    TGlobalRow file;
    if (!findGlobalRow(spaceID, event->getFileId(), file))
        raiseFileSystemFailure(origin, __LINE__,
                               failureText("Error: File %1%2 does not exists. [%3]", eventPath, eventName),
                               "File does not exist in Database");
    const TGlobalRow target = incomingDirectory(origin, spaceID, event->getTargetParentFileId(), file.path);
    const QString targetPath = target.fullPath();
    if (targetPath != event->getNewPath()) {
        KL_CRITICAL << "TargetPath in DB:" << quoted(targetPath);
        KL_CRITICAL << "TargetPath from Event:" << quoted(event->getNewPath());
    }
    const QString name = newName ? *newName : file.name;
    if (newName)
        checkIncomingName(origin, spaceID, targetPath, name);
    if (!target.isTrashed)
        refuseOccupiedPlace(origin, spaceID, targetPath, name);
    bool result = newName ? moveAndRenameFileEntry(rowKey(spaceID, file.id), place(spaceID, targetPath, name), true)
                          : moveFileEntry(rowKey(spaceID, file.id), place(spaceID, targetPath, name), true);
    followNameConfirmation(event, spaceID, file.id, result);
    if (file.isTrashed && !target.isTrashed) {
        KL_CRITICAL << "File" << quoted(file.path) << quoted(file.name) << "is deleted, target path" << quoted(targetPath)
                    << "is not deleted ! --> untrashing file";
        result = trashChanged = untrashFileEntry(file.id);
    } else if (!file.isTrashed && target.isTrashed) {
        KL_CRITICAL << "File" << quoted(file.path) << quoted(file.name) << "is not deleted, target path"
                    << quoted(targetPath) << "is deleted ! --> trashing file";
        result = trashChanged = trashFileEntry(file.id, QDateTime::currentDateTimeUtc());
    }
    return result;
}

bool CDBFileSystemAPI::moveFile(const CEventFileMoved* event, bool& trashChanged)
{
    if (!event)
        klThrowAssert("event", __FILE__, __LINE__);
    return runInTransaction(m_Connection, [&]() { return moveIncomingFile("moveFile", event, nullptr, trashChanged); });
}

bool CDBFileSystemAPI::moveAndRenameFile(const CEventFileMovedAndRenamed* event, bool& trashChanged)
{
    if (!event)
        klThrowAssert("event", __FILE__, __LINE__);
    return runInTransaction(m_Connection, [&]() {
        const QString newName = event->getNewName();
        return moveIncomingFile("moveAndRenameFile", event, &newName, trashChanged);
    });
}

bool CDBFileSystemAPI::renameFile(const CEventFileRenamed* event)
{
    if (!event)
        klThrowAssert("event", __FILE__, __LINE__);
    return runInTransaction(m_Connection, [&]() {
        const quint32 spaceID = event->getSpaceID();
        const CEventFileInfo& info = infoOf(event);
        const QString eventPath = info.getFilePath();
        const QString eventName = info.getFileName();
        const TGlobalRow directory = incomingDirectory("renameFile", spaceID, event->getParentId(), eventPath);
        TGlobalRow file;
        if (!findGlobalRow(spaceID, event->getFileId(), file))
            raiseFileSystemFailure("renameFile", __LINE__,
                                   failureText("Error: File %1%2 does not exists. [%3]", eventPath, eventName),
                                   "File does not exist in Database");
        const QString newName = event->getNewFileName();
        const QString dirPath = directory.fullPath();
        checkIncomingName("renameFile", spaceID, dirPath, newName);
        if (!directory.isTrashed) {
            if (dirPath != eventPath)
                KL_CRITICAL << " ---- Attempt to rename File ------------- " << "GlobalFileID:" << event->getFileId()
                            << "ParentGlobalFileID:" << event->getParentId() << "SourcePath(parentDirPath):"
                            << dirPath << "Path(from event):" << eventPath
                            << " ---------------------------------------------- ";
            quint32 occupantID = 0;
            bool occupantIsDirectory = false;
            if (pathExists(spaceID, dirPath, newName, occupantID, occupantIsDirectory, true)
                && !sameToTheDatabase(file.name, newName)) {
                if (occupantIsDirectory)
                    raiseDirectoryExists("renameFile", __LINE__, dirPath, newName);
                raiseFileSystemFailure("renameFile", __LINE__,
                                       failureText("Error: File %1%2 already exists. [%3]", dirPath, newName),
                                       "File already exists in Database");
            }
        }
        bool result = renameFileEntry(rowKey(spaceID, file.id), place(spaceID, file.path, newName), true);
        followNameConfirmation(event, spaceID, file.id, result);
        return result;
    });
}

// ---- name clashes --------------------------------------------------------------------------------

bool CDBFileSystemAPI::renameFile(quint32 spaceID, const QString& path, const QString& sourceName,
                                  const QString& targetName)
{
    return runInTransaction(m_Connection, [&]() {
        quint32 directoryID = 0;
        bool renamed = false;
        renameLocalFile("renameFile", spaceID, path, sourceName, targetName, directoryID, renamed);
        return renamed;
    });
}

bool CDBFileSystemAPI::renameDirectory(quint32 spaceID, const QString& path, const QString& sourceName,
                                       const QString& targetName)
{
    return runInTransaction(m_Connection, [&]() {
        localDirectoryID("renameDirectory", spaceID, path);
        quint32 directoryID = existingDirectoryID("renameDirectory", spaceID, path, sourceName);
        quint32 occupantID = 0;
        if (directoryExists(spaceID, path, targetName, occupantID, true) && !sameToTheDatabase(sourceName, targetName))
            raiseDirectoryExists("renameDirectory", __LINE__, path, targetName);
        const QString oldDirPath = CPathOperations::buildPath(path, sourceName, QString(), false, true);
        QStringList contentPaths;
        const bool found = getExistingDirContentPaths(spaceID, oldDirPath, true, contentPaths);
        if (found) {
            QList<quint32> contentIDs;
            if (!getExistingDirContentIDs(spaceID, oldDirPath, true, contentIDs))
                KL_CRITICAL << "Error getting dir content ids:" << quoted(path);
        }
        bool result = renameFileEntry(rowKey(spaceID, directoryID), place(spaceID, path, targetName), true);
        if (!found)
            return result;
        if (contentPaths.isEmpty())
            klThrowAssert("!contentPaths.isEmpty()", __FILE__, __LINE__);
        const QString newDirPath = CPathOperations::buildPath(path, targetName, QString(), false, true);
        result = updateDirContentPaths(spaceID, oldDirPath, newDirPath);
        return result;
    });
}
