#include "dbapi/CDBFileSystemAPI.h"
#include "dbapi/CDBFileSystemAPIPrivate.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderRenamed.h"
#include "dbapi/CDBFileEntryInfo.h"
#include "dbapi/CDBFileSystemRecords.h"
#include "dbapi/CDBLikePattern.h"
#include "fsapi/CPathOperations.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

using namespace FileSystemRecords;

namespace
{
QString fullPath(const QString& path, const QString& name)
{
    return CPathOperations::buildPath(path, name, QString(), false, true);
}
} // namespace

bool CDBFileSystemAPI::placeDirectoryRow(TDirectoryChange change, quint32 spaceID, quint32 id, const QString& path,
                                         const QString& name)
{
    switch (change) {
    case eMoveDirectory:
        return moveFileEntry(rowKey(spaceID, id), place(spaceID, path, name), true);
    case eRenameDirectory:
        return renameFileEntry(rowKey(spaceID, id), place(spaceID, path, name), true);
    default:
        return moveAndRenameFileEntry(rowKey(spaceID, id), place(spaceID, path, name), true);
    }
}

void CDBFileSystemAPI::rewriteListedRows(quint32 spaceID, const QStringList& globalIDs, bool trashedOnly,
                                         const QString& oldDirectoryPath, const QString& newDirectoryPath,
                                         bool& result)
{
    for (const QString& globalID : globalIDs) {
        TGlobalRow row;
        if (!findGlobalRow(spaceID, globalID, row) || (trashedOnly && !row.isTrashed))
            continue;
        // Only the beginning is the directory's place: an ancestor of the same
        // name further up keeps its own name.
        const int matched = CDBLikePattern::matchedLength(row.path, oldDirectoryPath);
        if (matched < 0) {
            KL_CRITICAL << "path component not found !!!" << quoted(row.path) << quoted(oldDirectoryPath);
            continue;
        }
        const QString newPath = newDirectoryPath + row.path.mid(matched);
        result = moveFileEntry(rowKey(spaceID, row.id), place(spaceID, newPath, row.name), true);
    }
}

bool CDBFileSystemAPI::changeLocalDirectory(const char* origin, TDirectoryChange change, quint32 spaceID,
                                            const QString& sourcePath, const QString& sourceName,
                                            const QString& targetPath, const QString& targetName,
                                            const QByteArray& creatorID, QList<AEvent*>& events)
{
    return runArchiverChange(events, [&]() {
        const quint32 sourceParentID = localDirectoryID(origin, spaceID, sourcePath);
        const quint32 targetParentID =
            change == eRenameDirectory ? sourceParentID : localDirectoryID(origin, spaceID, targetPath);
        quint32 directoryID = existingDirectoryID(origin, spaceID, sourcePath, sourceName);
        quint32 occupantID = 0;
        // Only a rename in place may meet the directory itself, under a name that differs in letter case.
        if (directoryExists(spaceID, targetPath, targetName, occupantID, true)
            && !(change == eRenameDirectory && sameToTheDatabase(sourceName, targetName)))
            raiseDirectoryExists(origin, __LINE__, targetPath, targetName);

        const QString oldDirPath = fullPath(sourcePath, sourceName);
        QStringList contentPaths;
        QList<quint32> contentIDs;
        const bool found = getExistingDirContentPaths(spaceID, oldDirPath, true, contentPaths);
        if (found && !getExistingDirContentIDs(spaceID, oldDirPath, true, contentIDs))
            KL_CRITICAL << "Error getting dir content ids:" << quoted(sourcePath);
        placeDirectoryRow(change, spaceID, directoryID, targetPath, targetName);
        incNameConfirmed(spaceID, directoryID);
        if (found) {
            if (contentPaths.isEmpty())
                klThrowAssert("!contentPaths.isEmpty()", __FILE__, __LINE__);
            updateDirContentPaths(spaceID, oldDirPath, fullPath(targetPath, targetName));
        }

        CEventsFile* event = nullptr;
        if (change == eRenameDirectory) {
            auto* renamed = new CEventFolderRenamed();
            renamed->setNewFileName(targetName);
            renamed->addLocalFileIDs(contentIDs);
            event = renamed;
        } else {
            CEventFolderMoved* moved = nullptr;
            if (change == eMoveDirectory) {
                moved = new CEventFolderMoved();
            } else {
                auto* movedAndRenamed = new CEventFolderMovedAndRenamed();
                movedAndRenamed->setNewName(targetName);
                moved = movedAndRenamed;
            }
            moved->setNewPath(targetPath);
            moved->setTargetParentLocalID(targetParentID);
            moved->addLocalFileIDs(contentIDs);
            event = moved;
        }
        setArchiverFields(event, creatorID, spaceID, directoryID, sourceParentID);
        event->setFileInfo(placeInfo(sourcePath, sourceName));
        return queueOutgoingEvent(spaceID, event, events);
    });
}

bool CDBFileSystemAPI::bringBackMovedDirectory(quint32 spaceID, const QString& directoryGlobalID, quint32 directoryID,
                                               const QStringList& listedGlobalIDs)
{
    CDBFileEntryInfo directory;
    if (!getFileEntryByGlobalID(spaceID, directoryGlobalID.toLatin1(), directory))
        return false;
    // What went into the trash with the directory shares its trash time;
    // what was deleted on its own before stays where it is.
    const double trashTime = directory.m_TrashTime.toDouble();
    for (const QString& globalID : listedGlobalIDs) {
        CDBFileEntryInfo row;
        if (!getFileEntryByGlobalID(spaceID, globalID.toLatin1(), row) || (row.m_Flags.toUInt() & 2u) == 0)
            continue;
        if (row.m_TrashTime.isNull() || row.m_TrashTime.toDouble() != trashTime)
            continue;
        if (!untrashFileEntry(row.m_ID.toUInt()))
            return false;
    }
    return untrashFileEntry(directoryID);
}

bool CDBFileSystemAPI::changeIncomingDirectory(const char* origin, TDirectoryChange change,
                                               const CEventsFile* event, const QString& targetParentGlobalID,
                                               const QString& eventNewPath, const QString& newName,
                                               const QStringList& listedGlobalIDs)
{
    const quint32 spaceID = event->getSpaceID();
    const CEventFileInfo& info = infoOf(event);
    const QString eventPath = info.getFilePath();
    const QString eventName = info.getFileName();
    const TGlobalRow parent = incomingDirectory(origin, spaceID, event->getParentId(), eventPath);
    TGlobalRow directory;
    if (!findGlobalRow(spaceID, event->getFileId(), directory))
        raiseFileSystemFailure(origin, __LINE__,
                               failureText("Error: File %1%2 does not exists. [%3]", eventPath, eventName),
                               "File does not exist in Database");
    const bool moves = change != eRenameDirectory;
    QString targetPath;
    bool targetTrashed = false;
    if (moves) {
        const TGlobalRow target = incomingDirectory(origin, spaceID, targetParentGlobalID, directory.path);
        targetPath = target.fullPath();
        targetTrashed = target.isTrashed;
        if (targetPath != eventNewPath) {
            KL_CRITICAL << "TargetPath in DB:" << quoted(targetPath);
            KL_CRITICAL << "TargetPath from Event:" << quoted(eventNewPath);
        }
    } else {
        targetPath = parent.fullPath();
        targetTrashed = parent.isTrashed;
        if (directory.path != targetPath) {
            KL_CRITICAL << " ---- Attempt to rename Directory ------------- " << "GlobalFileID:"
                        << quoted(event->getFileId()) << "ParentGlobalFileID:" << quoted(event->getParentId())
                        << "SourcePath(parentDirPath):" << targetPath << "Path(from event):" << directory.path
                        << " ---------------------------------------------- ";
            // The sender saw the directory under another parent (a local move
            // crossed its rename). The disk has it where the row says, so the
            // rename, its place check and the content all belong there.
            targetPath = directory.path;
            QString ownParentPath;
            QString ownParentName;
            splitDirectoryPath(origin, directory.path, ownParentPath, ownParentName);
            quint32 ownParentID = 0;
            targetTrashed = !directoryExists(spaceID, ownParentPath, ownParentName, ownParentID, true);
        }
    }
    const bool renames = change != eMoveDirectory;
    const QString name = renames ? newName : directory.name;
    if (renames)
        checkIncomingName(origin, spaceID, targetPath, name);
    if (!targetTrashed) {
        quint32 occupantID = 0;
        bool occupantIsDirectory = false;
        if (pathExists(spaceID, targetPath, name, occupantID, occupantIsDirectory, true)
            && !(change == eRenameDirectory && sameToTheDatabase(directory.name, name))) {
            if (occupantIsDirectory)
                raiseDirectoryExists(origin, __LINE__, targetPath, name);
            raiseFileSystemFailure(origin, __LINE__, failureText("Error: File %1%2 already exists. [%3]", targetPath, name),
                                   "File already exists in Database");
        }
    }
    // The directory's own rows are found below its own place, not below
    // whatever the parent's path says.
    const QString oldDirPath = directory.fullPath();
    const QString newDirPath = fullPath(targetPath, name);
    const QString rowPath = moves ? targetPath : directory.path;
    bool result = false;
    if (directory.isTrashed) {
        result = placeDirectoryRow(change, spaceID, directory.id, rowPath, name);
        followNameConfirmation(event, spaceID, directory.id, result);
        rewriteListedRows(spaceID, listedGlobalIDs, false, oldDirPath, newDirPath, result);
        // The sender moved a directory it has live: one that is in the trash
        // here only because it crossed a deletion comes back with it.
        if (moves && !targetTrashed)
            result = bringBackMovedDirectory(spaceID, event->getFileId(), directory.id, listedGlobalIDs) && result;
        return result;
    }
    QStringList contentPaths;
    QList<quint32> contentIDs;
    const bool found = getExistingDirContentPaths(spaceID, oldDirPath, true, contentPaths);
    if (found) {
        KL_DEBUG << contentPaths;
        if (!getExistingDirContentIDs(spaceID, oldDirPath, true, contentIDs))
            KL_CRITICAL << "Error getting dir content ids:" << quoted(directory.path);
        KL_DEBUG << contentIDs;
    }
    result = placeDirectoryRow(change, spaceID, directory.id, rowPath, name);
    followNameConfirmation(event, spaceID, directory.id, result);
    const bool intoTrash = moves && targetTrashed;
    const QDateTime trashTime = QDateTime::currentDateTimeUtc();
    if (intoTrash) {
        KL_CRITICAL << "Directory" << quoted(directory.path) << quoted(directory.name) << "is not deleted, target path"
                    << quoted(targetPath) << "is deleted ! --> trashing dir";
        result = trashFileEntry(directory.id, trashTime);
    }
    if (found) {
        if (contentPaths.isEmpty())
            klThrowAssert("!contentPaths.isEmpty()", __FILE__, __LINE__);
        result = updateDirContentPaths(spaceID, oldDirPath, newDirPath);
    }
    if (intoTrash && !contentIDs.isEmpty()) {
        QList<QVariant> ids;
        for (const quint32 id : qAsConst(contentIDs))
            ids.append(id);
        result = trashFileEntries(ids, trashTime);
    }
    rewriteListedRows(spaceID, listedGlobalIDs, true, oldDirPath, newDirPath, result);
    return result;
}

bool CDBFileSystemAPI::moveDirectory(quint32 spaceID, const QString& sourcePath, const QString& targetPath,
                                     const QString& name, const QByteArray& creatorID, QList<AEvent*>& events)
{
    return changeLocalDirectory("moveDirectory", eMoveDirectory, spaceID, sourcePath, name, targetPath, name,
                                creatorID, events);
}

bool CDBFileSystemAPI::renameDirectory(quint32 spaceID, const QString& path, const QString& sourceName,
                                       const QString& targetName, const QByteArray& creatorID,
                                       QList<AEvent*>& events)
{
    return changeLocalDirectory("renameDirectory", eRenameDirectory, spaceID, path, sourceName, path, targetName,
                                creatorID, events);
}

bool CDBFileSystemAPI::moveAndRenameDirectory(quint32 spaceID, const QString& sourcePath, const QString& sourceName,
                                              const QString& targetPath, const QString& targetName,
                                              const QByteArray& creatorID, QList<AEvent*>& events)
{
    return changeLocalDirectory("moveAndRenameDirectory", eMoveAndRenameDirectory, spaceID, sourcePath, sourceName,
                                targetPath, targetName, creatorID, events);
}

bool CDBFileSystemAPI::moveDirectory(const CEventFolderMoved* event)
{
    if (!event)
        klThrowAssert("event", __FILE__, __LINE__);
    return runInTransaction(m_Connection, [&]() {
        return changeIncomingDirectory("moveDirectory", eMoveDirectory, event, event->getTargetParentFileId(),
                                       event->getNewPath(), QString(), event->getGlobalFileIDs());
    });
}

bool CDBFileSystemAPI::renameDirectory(const CEventFolderRenamed* event)
{
    if (!event)
        klThrowAssert("event", __FILE__, __LINE__);
    return runInTransaction(m_Connection, [&]() {
        return changeIncomingDirectory("renameDirectory", eRenameDirectory, event, QString(), QString(),
                                       event->getNewFileName(), event->getGlobalFileIDs());
    });
}

bool CDBFileSystemAPI::moveAndRenameDirectory(const CEventFolderMovedAndRenamed* event)
{
    if (!event)
        klThrowAssert("event", __FILE__, __LINE__);
    return runInTransaction(m_Connection, [&]() {
        return changeIncomingDirectory("moveAndRenameDirectory", eMoveAndRenameDirectory, event,
                                       event->getTargetParentFileId(), event->getNewPath(), event->getNewName(),
                                       event->getGlobalFileIDs());
    });
}
