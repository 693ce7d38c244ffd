#include "dbapi/CDBFileSystemAPI.h"
#include "dbapi/CDBFileSystemAPIPrivate.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"
#include "dbapi/CDBFileSystemRecords.h"
#include "dbapi/CDBParentVersionEntry.h"
#include "dbapi/CDBVersionEntry.h"
#include "threading/logging/createLogStream.h"

using namespace FileSystemRecords;

// ---- version rules shared by every new version ---------------------------------------------------

qint32 CDBFileSystemAPI::nextLocalVersionNo(quint32 spaceID, quint32 fileID)
{
    quint32 lastID = 0;
    qint32 lastNo = 0;
    QDateTime created;
    qint64 size = 0;
    getLastVersion(spaceID, fileID, lastID, lastNo, created, size);
    // A local number continues the count of all versions, with a minus: -(M + 1).
    return lastNo >= 0 ? -(lastNo + 1) : lastNo - 1;
}

qint32 CDBFileSystemAPI::nextSynchronizedVersionNo(quint32 spaceID, const QByteArray& fileGlobalID)
{
    quint32 lastID = 0;
    qint32 lastNo = 0;
    QDateTime created;
    qint64 size = 0;
    getLastSynchronizedVersion(spaceID, fileGlobalID, lastID, lastNo, created, size);
    const qint32 versionNo = lastNo + 1;
    KL_DEBUG << "VersionNo" << versionNo;
    return versionNo;
}

void CDBFileSystemAPI::updateConflictMark(quint32 spaceID, quint32 fileID, bool lockingList, bool& conflicted,
                                          bool& lastResult)
{
    QList<quint32> parallel;
    getConflictedVersions(spaceID, fileID, parallel, !lockingList);
    conflicted = !parallel.isEmpty();
    const bool marked = isFileConflicted(spaceID, fileID, true);
    if (conflicted && !marked)
        lastResult = setConflicted(spaceID, fileID);
    else if (!conflicted && marked)
        lastResult = unsetConflicted(spaceID, fileID);
}

// ---- new versions ------------------------------------------------------------------------------

bool CDBFileSystemAPI::createFileVersion(quint32 spaceID, const QString& path, const QString& name, qint64 fsID,
                                         const QByteArray& creatorID, const QDateTime& modificationTimeStamp,
                                         qint64 size, QList<AEvent*>& events, bool& conflicted)
{
    return runArchiverChange(events, [&]() {
        quint32 fileID = existingFileID("createFileVersion", spaceID, path, name);
        QString rowPath;
        QString rowName;
        QByteArray rowCreator;
        QDateTime fileCreated;
        QByteArray fileGlobalID;
        quint32 currentVersionID = 0;
        quint32 previousVersionID = 0;
        getFileEntryInfoByID(spaceID, fileID, rowPath, rowName, rowCreator, fileCreated, fileGlobalID,
                             currentVersionID, previousVersionID, true);
        QString parentPath;
        QString parentName;
        splitDirectoryPath("createFileVersion", path, parentPath, parentName);
        quint32 parentID = 0;
        if (!directoryExists(spaceID, parentPath, parentName, parentID, true))
            raiseFileSystemFailure("createFileVersion", __LINE__,
                                   failureText("Error: Path %1 does not exists. [%2]", path),
                                   "Path does not exist in Database");

        quint32 onDiskID = 0;
        qint64 onDiskSize = 0;
        QDateTime onDiskCreated;
        QByteArray onDiskCreator;
        QByteArray onDiskGlobalID;
        QByteArray onDiskFingerprint;
        if (getCurrentVersionInFSEntryInfo(spaceID, fileID, onDiskID, onDiskSize, onDiskCreated, onDiskCreator,
                                           onDiskGlobalID, onDiskFingerprint)
            && onDiskSize == size && onDiskCreated.toMSecsSinceEpoch() == modificationTimeStamp.toMSecsSinceEpoch()) {
            setFSID(spaceID, fileID, quint64(fsID));
            raiseFileSystemFailure("createFileVersion", __LINE__,
                                   failureText("Error: File version %1%2 already exists. [%3]", path, name),
                                   "The specified Version already exists in Database");
        }

        const qint32 versionNo = nextLocalVersionNo(spaceID, fileID);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        CDBVersionEntry version;
        version.m_SpaceID = spaceID;
        version.m_FileID = fileID;
        version.m_CreatorID = creatorID;
        version.m_Created = msecs(modificationTimeStamp);
        version.m_Size = size;
        version.m_VersionNo = versionNo;
        version.m_Flags = versionFlags(false, true, false, false);
        version.m_AddedToSpace = msecs(now);
        quint32 versionID = 0;
        insertVersionEntry(version, versionID);
        setFSID(spaceID, fileID, quint64(fsID));
        checkSingleVersionNumber("createFileVersion", spaceID, fileID);

        CDBParentVersionEntry link;
        link.m_SpaceID = spaceID;
        link.m_FileID = fileID;
        link.m_VersionID = versionID;
        link.m_ParentID = previousVersionID;
        link.m_DisplayParentID = previousVersionID;
        link.m_Flags = 0u;
        quint32 linkID = 0;
        bool lastResult = insertParentVersionEntry(link, linkID);
        updateConflictMark(spaceID, fileID, false, conflicted, lastResult);
        setCurrentVersion(spaceID, fileID, versionID);
        const bool marked = setCurrentVersionInFS(spaceID, fileID, versionID);

        auto* event = newArchiverEvent<CEventVersionCreated>(creatorID, spaceID, versionID, parentID);
        event->setEventTimeStamp(now);
        event->setRelatedFileLocalID(fileID);
        event->setPrevVersionLocalID(previousVersionID);
        event->setFileInfo(versionInfo(path, name, fileCreated, modificationTimeStamp, size));
        event->setEventID(0);
        events.append(event);
        return marked;
    });
}

bool CDBFileSystemAPI::createFileVersion(const CEventVersionCreated* event, bool& conflicted, quint32& versionID)
{
    if (!event)
        klThrowAssert("event", __FILE__, __LINE__);
    return runInTransaction(m_Connection, [&]() {
        const quint32 spaceID = event->getSpaceID();
        static const CEventFileInfo noInfo;
        const CEventFileInfo& info = event->getFileInfo() ? *event->getFileInfo() : noInfo;
        const QByteArray fileGlobalID = event->getFileGlobalID().toLatin1();
        const QByteArray versionGlobalID = event->getFileId().toLatin1();
        const QByteArray previousGlobalID = event->getPrevVersionId().toLatin1();

        quint32 fileID = 0;
        bool isFolder = false;
        bool isTrashed = false;
        QString rowPath;
        QString rowName;
        quint32 currentVersionID = 0;
        quint32 currentVersionInFSID = 0;
        if (!globalFileIDExistsEx(spaceID, fileGlobalID, fileID, isFolder, isTrashed, rowPath, rowName,
                                  currentVersionID, currentVersionInFSID, true))
            raiseFileSystemFailure("createFileVersion", __LINE__,
                                   failureText("Error: File %1%2 does not exists. [%3]", info.getFilePath(),
                                               info.getFileName()),
                                   "File does not exist in Database");
        if (isFolder)
            raiseFileSystemFailure("createFileVersion", __LINE__,
                                   failureText("Error: File %1%2 is a directory. [%3]", rowPath, rowName),
                                   "The specified File is a Directory in Database");
        if (globalVersionIDExists(spaceID, versionGlobalID, versionID, true))
            raiseExistingVersion("createFileVersion", versionID, currentVersionID, currentVersionInFSID, rowPath,
                                 rowName);
        quint32 previousID = 0;
        if (!globalVersionIDExists(spaceID, previousGlobalID, previousID, true))
            raiseFileSystemFailure("createFileVersion", __LINE__,
                                   failureText("Error: Previous file version %1%2 does not exists. [%3]", rowPath,
                                               rowName),
                                   "The specified previous version does not exist in Database");

        const qint32 versionNo = nextSynchronizedVersionNo(spaceID, fileGlobalID);
        quint32 determinedID = 0;
        qint32 determinedNo = 0;
        determineCurrentVersionID(spaceID, fileID, determinedID, determinedNo);
        KL_DEBUG << "currentVersionID" << determinedID;
        KL_DEBUG << "determinedVersionNo" << determinedNo;

        const bool archived = event->isArchived();
        CDBVersionEntry version;
        version.m_SpaceID = spaceID;
        version.m_FileID = fileID;
        version.m_CreatorID = event->getCreatorDeviceId().toLatin1();
        version.m_GlobalID = versionGlobalID;
        version.m_Created = msecs(info.getModificationTimeStamp());
        version.m_Size = info.getFileSize();
        version.m_ArchiveSize = info.getArchiveSizeInBytes();
        version.m_VersionNo = versionNo;
        version.m_Flags = versionFlags(false, info.isCompressed(), archived, false);
        version.m_AddedToSpace = msecs(event->getEventTimeStamp());
        version.m_Fingerprint = info.getFingerPrintMD5();
        if (archived)
            version.m_ArchiveTime = QDateTime::currentDateTimeUtc();
        insertVersionEntry(version, versionID);
        KL_DEBUG << "versionID" << versionID;
        checkSingleVersionNumber("createFileVersion", spaceID, fileID);

        CDBParentVersionEntry link;
        link.m_SpaceID = spaceID;
        link.m_FileID = fileID;
        link.m_VersionID = versionID;
        link.m_ParentID = previousID;
        link.m_DisplayParentID = previousID;
        link.m_Flags = 0u;
        quint32 linkID = 0;
        bool lastResult = insertParentVersionEntry(link, linkID);
        updateConflictMark(spaceID, fileID, false, conflicted, lastResult);
        // A local version waiting for its confirmation stays current; the two stand as parallel versions.
        if (versionID != determinedID && determinedNo > 0)
            lastResult = setCurrentVersion(spaceID, fileID, versionID);
        return lastResult;
    });
}
