#include "dbapi/CDBFileSystemAPI.h"
#include "dbapi/CDBFileSystemAPIPrivate.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFirstFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderCreated.h"
#include "dbapi/CDBFileEntryInfo.h"
#include "dbapi/CDBFileSystemRecords.h"
#include "dbapi/CDBVersionEntry.h"
#include "fsapi/CPathOperations.h"
#include "threading/logging/createLogStream.h"

using namespace FileSystemRecords;

// ---- shared steps of incoming entries ----------------------------------------------------------

void CDBFileSystemAPI::findIncomingParent(const char* origin, quint32 spaceID, const QByteArray& parentGlobalID,
                                          const QString& eventPath, const char* notDirectoryDetails,
                                          quint32& parentID, bool& parentTrashed, QString& targetPath)
{
    bool isFolder = false;
    QString parentPath;
    QString parentName;
    if (!globalFileIDExistsEx(spaceID, parentGlobalID, parentID, isFolder, parentTrashed, parentPath, parentName,
                              true)) {
        KL_CRITICAL << "GlobalParentNotFoundInDB: spaceID, globalParentID" << spaceID << parentGlobalID;
        raiseFileSystemFailure(origin, __LINE__, failureText("Error: Path %1 does not exists. [%2]", eventPath),
                               "Path does not exist in Database");
    }
    if (!isFolder)
        raiseFileSystemFailure(origin, __LINE__,
                               failureText("Error: Directory %1%2 is a file. [%3]", parentPath, parentName),
                               notDirectoryDetails);
    targetPath = CPathOperations::buildPath(parentPath, parentName, QString(), false, true);
}

void CDBFileSystemAPI::refuseKnownGlobalID(const char* origin, quint32 spaceID, const QByteArray& globalID,
                                           const QString& path, const QString& name)
{
    quint32 id = 0;
    bool isFolder = false;
    bool isTrashed = false;
    if (!globalFileIDExists(spaceID, globalID, id, isFolder, isTrashed, true))
        return;
    if (isFolder)
        raiseDirectoryExists(origin, __LINE__, path, name);
    raiseFileSystemFailure(origin, __LINE__, failureText("Error: File %1%2 already exists. [%3]", path, name),
                           "File already exists in Database");
}

void CDBFileSystemAPI::refuseOccupiedPlace(const char* origin, quint32 spaceID, const QString& path,
                                           const QString& name)
{
    quint32 id = 0;
    bool isDirectory = false;
    if (!pathExists(spaceID, path, name, id, isDirectory, true))
        return;
    if (isDirectory)
        raiseDirectoryExists(origin, __LINE__, path, name);
    raiseFileSystemFailure(origin, __LINE__, failureText("Error: File %1%2 already exists. [%3]", path, name),
                           "File already exists in Database");
}

void CDBFileSystemAPI::logPlaceDifference(const char* what, const QByteArray& globalID,
                                          const QByteArray& parentGlobalID, const QString& targetPath,
                                          const QString& eventPath) const
{
    KL_CRITICAL << what << "GlobalFileID:" << globalID << "ParentGlobalFileID:" << parentGlobalID
                << "TargetPath(parentDirPath):" << targetPath << "Path(from event):" << eventPath
                << " ---------------------------------------------- ";
}

// ---- directories -------------------------------------------------------------------------------

bool CDBFileSystemAPI::insertLocalDirectory(quint32 spaceID, const QString& path, const QString& name, quint64 fsID,
                                            const QByteArray& creatorID, const QDateTime& created, quint32 parentID,
                                            QList<AEvent*>& events)
{
    CDBFileEntryInfo row;
    row.m_SpaceID = spaceID;
    row.m_CreatorID = creatorID;
    row.m_Name = text(name);
    row.m_Path = text(path);
    row.m_FSID = fsID;
    row.m_Created = msecs(created);
    row.m_Flags = fileFlags(true, false, false);
    row.m_NameConfirmed = 1u;
    row.m_CurrentVersionInFSID = kDirectoryOnDisk;
    quint32 dirID = 0;
    insertFileEntry(row, dirID);
    checkSingleEntryAfterInsert("createDirectory", spaceID, path, name, true, dirID);

    auto* event = newArchiverEvent<CEventFolderCreated>(creatorID, spaceID, dirID, parentID);
    auto* info = new CEventFileInfo();
    info->setFilePath(text(path));
    info->setFileName(text(name));
    info->setFileTimeStamp(created);
    event->setFileInfo(info);
    return queueOutgoingEvent(spaceID, event, events);
}

bool CDBFileSystemAPI::createDirectory(quint32 spaceID, const QString& path, const QString& name, quint64 fsID,
                                       const QByteArray& creatorID, const QDateTime& created,
                                       QList<AEvent*>& events, bool force)
{
    return runArchiverChange(events, [&]() {
        quint32 existingID = 0;
        if (directoryExists(spaceID, path, name, existingID, true))
            raiseDirectoryExists("createDirectory", __LINE__, path, name);
        QString parentPath;
        QString parentName;
        splitDirectoryPath("createDirectory", path, parentPath, parentName);
        quint32 parentID = 0;
        if (!directoryExists(spaceID, parentPath, parentName, parentID, true)) {
            const QString missing = failureText("Error creating path %1%2. [%3]", path, name);
            if (!force)
                raiseFileSystemFailure("createDirectory", __LINE__, missing, "Path does not exist in Database");
            KL_WARNING << "forcing creation in" << parentPath << "for:" << parentName;
            QStringList levelPaths;
            QStringList levelNames;
            if (!CPathOperations::generateScatteredPathHierarchy(path, levelPaths, levelNames, false, true))
                raiseFileSystemFailure("createDirectory", __LINE__, failureText("Error splitting path %1. [%2]", path),
                                       nullptr);
            for (int level = 0; level < levelNames.size(); ++level) {
                quint32 levelID = 0;
                if (directoryExists(spaceID, levelPaths.at(level), levelNames.at(level), levelID, true))
                    continue;
                if (!createDirectoryHelper(spaceID, levelPaths.at(level), levelNames.at(level), creatorID, created,
                                           events))
                    raiseFileSystemFailure(
                        "createDirectory", __LINE__,
                        failureText("Error creating path %1%2. [%3]", levelPaths.at(level), levelNames.at(level)),
                        "Path does not exist in Database");
            }
            if (!directoryExists(spaceID, parentPath, parentName, parentID, true))
                raiseFileSystemFailure("createDirectory", __LINE__, missing, "Path does not exist in Database");
        }
        return insertLocalDirectory(spaceID, path, name, fsID, creatorID, created, parentID, events);
    });
}

bool CDBFileSystemAPI::createDirectoryHelper(quint32 spaceID, const QString& path, const QString& name,
                                             const QByteArray& creatorID, const QDateTime& created,
                                             QList<AEvent*>& events)
{
    try {
        // The root row comes with the space; a missing one is never made up here.
        if (path.isEmpty() && name == QLatin1String("/"))
            raiseFileSystemFailure("createDirectoryHelper", __LINE__,
                                   failureText("Error: Space root for space with localID %1 does not exist. [%2]",
                                               QString::number(spaceID)),
                                   "Space Root does not exist in Database");
        QString parentPath;
        QString parentName;
        splitDirectoryPath("createDirectoryHelper", path, parentPath, parentName);
        quint32 parentID = 0;
        if (!directoryExists(spaceID, parentPath, parentName, parentID, true))
            raiseFileSystemFailure("createDirectoryHelper", __LINE__,
                                   failureText("Error creating path %1%2. [%3]", path, name),
                                   "Path does not exist in Database");
        return insertLocalDirectory(spaceID, path, name, 0, creatorID, created, parentID, events);
    } catch (...) {
        releaseEvents(events);
        throw;
    }
}

bool CDBFileSystemAPI::createDirectory(const CEventFolderCreated* event, quint32& dirID)
{
    if (!event)
        klThrowAssert("event", __FILE__, __LINE__);
    return runInTransaction(m_Connection, [&]() {
        const quint32 spaceID = incomingSpaceID(event);
        const CEventFileInfo& info = infoOf(event);
        const QString eventPath = info.getFilePath();
        const QString name = info.getFileName();
        const QByteArray globalID = event->getFileId().toLatin1();
        const QByteArray parentGlobalID = event->getParentId().toLatin1();
        quint32 parentID = 0;
        bool parentTrashed = false;
        QString targetPath;
        findIncomingParent("createDirectory", spaceID, parentGlobalID, eventPath, "File already exists in Database",
                           parentID, parentTrashed, targetPath);
        refuseKnownGlobalID("createDirectory", spaceID, globalID, eventPath, name);
        if (targetPath != eventPath)
            logPlaceDifference(" ---- Attempt to create Directory ------------- ", globalID, parentGlobalID,
                               targetPath, eventPath);
        checkIncomingName("createDirectory", spaceID, targetPath, name);
        if (!parentTrashed)
            refuseOccupiedPlace("createDirectory", spaceID, targetPath, name);

        CDBFileEntryInfo row;
        row.m_SpaceID = spaceID;
        row.m_CreatorID = event->getCreatorDeviceId().toLatin1();
        row.m_Name = text(name);
        row.m_Path = text(targetPath);
        row.m_GlobalID = globalID;
        row.m_Created = msecs(info.getFileTimeStamp());
        if (parentTrashed)
            row.m_TrashTime = msecs(QDateTime::currentDateTimeUtc());
        row.m_Flags = fileFlags(true, parentTrashed, false);
        row.m_NameConfirmed = 0u;
        row.m_CurrentVersionInFSID = kDirectoryOnDisk;
        const bool inserted = insertFileEntry(row, dirID);
        if (!parentTrashed)
            checkSingleEntryAfterInsert("createDirectory", spaceID, targetPath, name, true, dirID);
        return inserted;
    });
}

// ---- files -------------------------------------------------------------------------------------

bool CDBFileSystemAPI::createFile(quint32 spaceID, const QString& path, const QString& name, quint64 fsID,
                                  const QByteArray& creatorID, const QDateTime& fileTimeStamp,
                                  const QDateTime& modificationTimeStamp, qint64 size, QList<AEvent*>& events,
                                  bool force)
{
    return runArchiverChange(events, [&]() {
        quint32 fileID = 0;
        if (fileExists(spaceID, path, name, fileID, true))
            raiseFileSystemFailure("createFile", __LINE__,
                                   failureText("Error: File %1%2 already exists. [%3]", path, name),
                                   "File already exists in Database");
        QString parentPath;
        QString parentName;
        splitDirectoryPath("createFile", path, parentPath, parentName);
        quint32 parentID = 0;
        if (!directoryExists(spaceID, parentPath, parentName, parentID, true)) {
            const QString missing = failureText("Error creating path %1%2. [%3]", path, name);
            if (!force)
                raiseFileSystemFailure("createFile", __LINE__, missing, "Path does not exist in Database");
            KL_WARNING << "forcing creation in" << parentPath << "for:" << parentName;
            if (!createDirectory(spaceID, parentPath, parentName, 0, creatorID, fileTimeStamp, events, true)
                || !directoryExists(spaceID, parentPath, parentName, parentID, true))
                raiseFileSystemFailure("createFile", __LINE__, missing, "Path does not exist in Database");
        }

        CDBFileEntryInfo row;
        row.m_SpaceID = spaceID;
        row.m_CreatorID = creatorID;
        row.m_Name = text(name);
        row.m_Path = text(path);
        row.m_FSID = fsID;
        row.m_Created = msecs(fileTimeStamp);
        row.m_Flags = fileFlags(false, false, false);
        row.m_NameConfirmed = 1u;
        insertFileEntry(row, fileID);
        checkSingleEntryAfterInsert("createFile", spaceID, path, name, false, fileID);

        const QDateTime now = QDateTime::currentDateTimeUtc();
        CDBVersionEntry version;
        version.m_SpaceID = spaceID;
        version.m_FileID = fileID;
        version.m_CreatorID = creatorID;
        version.m_Created = msecs(modificationTimeStamp);
        version.m_Size = size;
        version.m_VersionNo = qint32(-1);
        version.m_Flags = versionFlags(false, true, false, false);
        version.m_AddedToSpace = msecs(now);
        quint32 versionID = 0;
        insertVersionEntry(version, versionID);
        setCurrentVersion(spaceID, fileID, versionID);
        const bool marked = setCurrentVersionInFS(spaceID, fileID, versionID);

        auto* event = newArchiverEvent<CEventFirstFileCreated>(creatorID, spaceID, fileID, parentID);
        event->setEventTimeStamp(now);
        event->setRelatedVersionLocalID(versionID);
        event->setFileInfo(versionInfo(path, name, fileTimeStamp, modificationTimeStamp, size));
        event->setEventID(0);
        events.append(event);
        return marked;
    });
}

bool CDBFileSystemAPI::createFile(const CEventFirstFileCreated* event, quint32& fileID)
{
    if (!event)
        klThrowAssert("event", __FILE__, __LINE__);
    return runInTransaction(m_Connection, [&]() {
        const quint32 spaceID = incomingSpaceID(event);
        const CEventFileInfo& info = infoOf(event);
        const QString eventPath = info.getFilePath();
        const QString name = info.getFileName();
        const QByteArray fileGlobalID = event->getFileGlobalID().toLatin1();
        const QByteArray versionGlobalID = event->getFileId().toLatin1();
        const QByteArray parentGlobalID = event->getParentId().toLatin1();
        quint32 parentID = 0;
        bool parentTrashed = false;
        QString targetPath;
        findIncomingParent("createFile", spaceID, parentGlobalID, eventPath,
                           "The specified Directory is a File in Database", parentID, parentTrashed, targetPath);
        refuseKnownGlobalID("createFile", spaceID, fileGlobalID, eventPath, name);
        if (targetPath != eventPath)
            logPlaceDifference(" ---- Attempt to create File ------------- ", fileGlobalID, parentGlobalID,
                               targetPath, eventPath);
        checkIncomingName("createFile", spaceID, targetPath, name);
        if (!parentTrashed)
            refuseOccupiedPlace("createFile", spaceID, targetPath, name);

        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QByteArray creatorID = event->getCreatorDeviceId().toLatin1();
        CDBFileEntryInfo row;
        row.m_SpaceID = spaceID;
        row.m_CreatorID = creatorID;
        row.m_Name = text(name);
        row.m_Path = text(targetPath);
        row.m_GlobalID = fileGlobalID;
        row.m_Created = msecs(info.getFileTimeStamp());
        if (parentTrashed)
            row.m_TrashTime = msecs(now);
        row.m_Flags = fileFlags(false, parentTrashed, false);
        row.m_NameConfirmed = 0u;
        insertFileEntry(row, fileID);
        if (!parentTrashed)
            checkSingleEntryAfterInsert("createFile", spaceID, targetPath, name, false, fileID);

        const bool archived = event->isArchived();
        CDBVersionEntry version;
        version.m_SpaceID = spaceID;
        version.m_FileID = fileID;
        version.m_CreatorID = creatorID;
        version.m_GlobalID = versionGlobalID;
        version.m_Created = msecs(info.getModificationTimeStamp());
        version.m_Size = info.getFileSize();
        version.m_ArchiveSize = info.getArchiveSizeInBytes();
        version.m_VersionNo = qint32(1);
        version.m_Flags = versionFlags(false, info.isCompressed(), archived, false);
        version.m_AddedToSpace = msecs(event->getEventTimeStamp());
        version.m_Fingerprint = info.getFingerPrintMD5();
        if (archived)
            version.m_ArchiveTime = now;
        quint32 versionID = 0;
        insertVersionEntry(version, versionID);
        return setCurrentVersion(spaceID, fileID, versionID);
    });
}
