#include "dbapi/CDBFileSystemAPI.h"
#include "dbapi/CDBFileSystemAPIPrivate.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreatedResolvingConflict.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionMakeCurrent.h"
#include "dbapi/CDBFileSystemRecords.h"
#include "dbapi/CDBParentVersionEntry.h"
#include "dbapi/CDBVersionEntry.h"
#include "threading/logging/createLogStream.h"

using namespace FileSystemRecords;

namespace
{
CDBParentVersionEntry parentLink(quint32 spaceID, quint32 fileID, quint32 versionID, quint32 parentID,
                                 quint32 displayParentID, quint32 clonedID)
{
    CDBParentVersionEntry link;
    link.m_SpaceID = spaceID;
    link.m_FileID = fileID;
    link.m_VersionID = versionID;
    link.m_ParentID = parentID;
    link.m_DisplayParentID = displayParentID;
    link.m_Flags = 0u;
    link.m_ClonedVersionID = clonedID;
    return link;
}

// The facts an incoming version event carries about its content.
void fillIncomingVersion(CDBVersionEntry& version, const AEvent* event, const CEventFileInfo& content, bool archived)
{
    version.m_CreatorID = event->getCreatorDeviceId().toLatin1();
    version.m_Created = msecs(content.getModificationTimeStamp());
    version.m_Size = content.getFileSize();
    version.m_ArchiveSize = content.getArchiveSizeInBytes();
    version.m_Flags = versionFlags(false, content.isCompressed(), archived, false);
    version.m_AddedToSpace = msecs(event->getEventTimeStamp());
    version.m_Fingerprint = content.getFingerPrintMD5();
    if (archived)
        version.m_ArchiveTime = QDateTime::currentDateTimeUtc();
}
} // namespace

// ---- shared steps --------------------------------------------------------------------------------

void CDBFileSystemAPI::checkLocalVersionFile(const char* origin, quint32 spaceID, quint32 fileID, QString& path,
                                             QString& name)
{
    QByteArray creatorID;
    QDateTime created;
    QByteArray globalID;
    quint32 currentVersionID = 0;
    quint32 currentVersionInFSID = 0;
    getFileEntryInfoByID(spaceID, fileID, path, name, creatorID, created, globalID, currentVersionID,
                         currentVersionInFSID, true);
    localDirectoryID(origin, spaceID, path);
}

quint32 CDBFileSystemAPI::insertCheckedVersion(const char* origin, CDBVersionEntry& version, quint32 spaceID,
                                               quint32 fileID)
{
    version.m_SpaceID = spaceID;
    version.m_FileID = fileID;
    quint32 versionID = 0;
    insertVersionEntry(version, versionID);
    checkSingleVersionNumber(origin, spaceID, fileID);
    return versionID;
}

template <class TResolveIDs>
void CDBFileSystemAPI::maintainAndResolveConflict(quint32 spaceID, quint32 fileID, const char* setWarning,
                                                  const char* unsetWarning, TResolveIDs&& resolveIDs,
                                                  bool& lastResult)
{
    QList<quint32> parallel;
    const bool conflicted = getConflictedVersions(spaceID, fileID, parallel, false);
    const bool marked = isFileConflicted(spaceID, fileID, true);
    if (conflicted) {
        if (!marked && !setConflicted(spaceID, fileID))
            KL_WARNING << setWarning << spaceID << fileID;
        lastResult = resolveConflict(spaceID, fileID, resolveIDs());
    } else if (marked && !unsetConflicted(spaceID, fileID)) {
        KL_WARNING << unsetWarning << spaceID << fileID;
    }
}

QList<quint32> CDBFileSystemAPI::knownVersionIDs(const char* origin, quint32 spaceID, const QStringList& globalIDs,
                                                 const QString& path, const QString& name)
{
    QList<quint32> ids;
    for (const QString& globalID : globalIDs) {
        quint32 id = 0;
        if (!globalVersionIDExists(spaceID, globalID.toLatin1(), id, true))
            raiseFileSystemFailure(origin, __LINE__,
                                   failureText("Error: Previous file version %1%2 does not exists. [%3]", path, name),
                                   "The specified previous version does not exist in Database");
        ids.append(id);
    }
    return ids;
}

QList<quint32> CDBFileSystemAPI::displayParents(const char* origin, quint32 spaceID, quint32 fileID,
                                                quint32 clonedID, qint32 clonedNo, const QString& path,
                                                const QString& name)
{
    // A first or local version has no parent worth showing.
    if (clonedNo <= 1)
        return {0u};
    quint32 clonedOfCloned = 0;
    QList<quint32> parentIDs;
    QList<quint32> displayParentIDs;
    if (!getParentVersionEntryInfoByVersionID(spaceID, fileID, clonedID, clonedOfCloned, parentIDs, displayParentIDs))
        raiseFileSystemFailure(origin, __LINE__,
                               failureText("Error: Previous file version %1%2 does not exists. [%3]", path, name),
                               "The specified previous version does not exist in Database");
    return displayParentIDs;
}

// ---- versions that resolve a conflict ------------------------------------------------------------

void CDBFileSystemAPI::findIncomingVersionFile(const char* origin, quint32 spaceID, const QByteArray& fileGlobalID,
                                               const QByteArray& versionGlobalID, const CEventFileInfo& info,
                                               TGlobalRow& file, quint32& versionID)
{
    quint32 currentVersionID = 0;
    quint32 currentVersionInFSID = 0;
    if (!globalFileIDExistsEx(spaceID, fileGlobalID, file.id, file.isDirectory, file.isTrashed, file.path, file.name,
                              currentVersionID, currentVersionInFSID, true))
        raiseFileSystemFailure(origin, __LINE__,
                               failureText("Error: File %1%2 does not exists. [%3]", info.getFilePath(),
                                           info.getFileName()),
                               "File does not exist in Database");
    if (file.isDirectory)
        raiseFileSystemFailure(origin, __LINE__,
                               failureText("Error: File %1%2 is a directory. [%3]", file.path, file.name),
                               "The specified File is a Directory in Database");
    if (globalVersionIDExists(spaceID, versionGlobalID, versionID, true))
        raiseExistingVersion(origin, versionID, currentVersionID, currentVersionInFSID, file.path, file.name);
}

bool CDBFileSystemAPI::createFileVersionResolvingConflict(
    quint32 spaceID, quint32 fileID, const QList<quint32>& parentVersionIDs, const QList<quint32>& conflictedVersionIDs,
    quint32 clonedVersionID, const QByteArray& creatorID, const QDateTime& modificationTimeStamp, qint64 size,
    bool compressed, const QDateTime& addedToSpace, QByteArray& fingerprint, quint32& versionID)
{
    return runInTransaction(m_Connection, [&]() {
        QString path;
        QString name;
        checkLocalVersionFile("createFileVersionResolvingConflict", spaceID, fileID, path, name);
        getFingerprintByID(spaceID, clonedVersionID, fingerprint);
        CDBVersionEntry version;
        version.m_CreatorID = creatorID;
        version.m_Created = msecs(modificationTimeStamp);
        version.m_Size = size;
        version.m_VersionNo = nextLocalVersionNo(spaceID, fileID);
        version.m_Flags = versionFlags(false, compressed, false, false);
        version.m_AddedToSpace = msecs(addedToSpace);
        version.m_Fingerprint = fingerprint;
        versionID = insertCheckedVersion("createFileVersionResolvingConflict", version, spaceID, fileID);
        for (const quint32 parentID : parentVersionIDs) {
            quint32 linkID = 0;
            insertParentVersionEntry(parentLink(spaceID, fileID, versionID, parentID, parentID, clonedVersionID),
                                     linkID);
        }
        bool unused = false;
        maintainAndResolveConflict(spaceID, fileID, "failed to set conflicted", "failed to unset conflicted",
                                   [&]() { return conflictedVersionIDs; }, unused);
        return setCurrentVersion(spaceID, fileID, versionID);
    });
}

bool CDBFileSystemAPI::createFileVersionResolvingConflict(const CEventVersionCreatedResolvingConflict* event,
                                                          quint32& versionID)
{
    if (!event)
        klThrowAssert("event", __FILE__, __LINE__);
    return runInTransaction(m_Connection, [&]() {
        const char* origin = "createFileVersionResolvingConflict";
        const quint32 spaceID = event->getSpaceID();
        const CEventFileInfo& info = infoOf(event);
        auto* mutableEvent = const_cast<CEventVersionCreatedResolvingConflict*>(event);
        TGlobalRow file;
        findIncomingVersionFile(origin, spaceID, event->getFileGlobalID().toLatin1(), event->getFileId().toLatin1(),
                                info, file, versionID);
        CDBVersionEntry version;
        version.m_GlobalID = event->getFileId().toLatin1();
        version.m_VersionNo = nextSynchronizedVersionNo(spaceID, event->getFileGlobalID().toLatin1());
        quint32 determinedID = 0;
        qint32 determinedNo = 0;
        determineCurrentVersionID(spaceID, file.id, determinedID, determinedNo);
        KL_DEBUG << "currentVersionID" << determinedID;
        KL_DEBUG << "determinedVersionNo" << determinedNo;
        fillIncomingVersion(version, event, info, event->isArchived());
        versionID = insertCheckedVersion(origin, version, spaceID, file.id);
        bool lastResult = true;
        const quint32 clonedID = knownVersionIDs(origin, spaceID, {event->getClonedVersionId()}, file.path,
                                                 file.name).first();
        for (const QString& parentGlobalID : mutableEvent->getParentGlobalVersionIDs()) {
            const quint32 parentID = knownVersionIDs(origin, spaceID, {parentGlobalID}, file.path, file.name).first();
            quint32 linkID = 0;
            lastResult = insertParentVersionEntry(
                parentLink(spaceID, file.id, versionID, parentID, parentID, clonedID), linkID);
        }
        maintainAndResolveConflict(
            spaceID, file.id, "failed to set conflicted", "failed to unset conflicted",
            [&]() {
                return knownVersionIDs(origin, spaceID, mutableEvent->getConflictedGlobalVersionIDs(), file.path,
                                       file.name);
            },
            lastResult);
        if (versionID != determinedID && determinedNo > 0)
            lastResult = setCurrentVersion(spaceID, file.id, versionID);
        return lastResult;
    });
}

// ---- versions made current -----------------------------------------------------------------------

bool CDBFileSystemAPI::createFileVersionMakeCurrent(quint32 spaceID, quint32 fileID, quint32 clonedVersionID,
                                                    const QByteArray& creatorID,
                                                    const QDateTime& modificationTimeStamp, qint64 size,
                                                    bool compressed, const QList<quint32>& versionIDs,
                                                    const QDateTime& addedToSpace, QByteArray& fingerprint,
                                                    quint32& lastVersionID, quint32& versionID)
{
    return runInTransaction(m_Connection, [&]() {
        const char* origin = "createFileVersionMakeCurrent";
        QString path;
        QString name;
        checkLocalVersionFile(origin, spaceID, fileID, path, name);
        getFingerprintByID(spaceID, clonedVersionID, fingerprint);
        qint32 lastNo = 0;
        QDateTime lastCreated;
        qint64 lastSize = 0;
        getLastVersion(spaceID, fileID, lastVersionID, lastNo, lastCreated, lastSize);
        CDBVersionEntry version;
        version.m_CreatorID = creatorID;
        version.m_Created = msecs(modificationTimeStamp);
        version.m_Size = size;
        version.m_VersionNo = lastNo >= 0 ? -(lastNo + 1) : lastNo - 1;
        version.m_Flags = versionFlags(false, compressed, false, false);
        version.m_AddedToSpace = msecs(addedToSpace);
        version.m_Fingerprint = fingerprint;
        versionID = insertCheckedVersion(origin, version, spaceID, fileID);
        CDBVersionEntry cloned;
        if (!getVersionEntryByLocalID(spaceID, clonedVersionID, cloned))
            raiseFileSystemFailure(origin, __LINE__,
                                   failureText("Error: Previous file version %1%2 does not exists. [%3]", path, name),
                                   "The specified previous version does not exist in Database");
        for (const quint32 displayParentID :
             displayParents(origin, spaceID, fileID, clonedVersionID, cloned.m_VersionNo.toInt(), path, name)) {
            quint32 linkID = 0;
            insertParentVersionEntry(
                parentLink(spaceID, fileID, versionID, lastVersionID, displayParentID, clonedVersionID), linkID);
        }
        bool unused = false;
        maintainAndResolveConflict(spaceID, fileID, "failed to set conflicted for file",
                                   "failed to unset conflicted for file", [&]() { return versionIDs; }, unused);
        return setCurrentVersion(spaceID, fileID, versionID);
    });
}

bool CDBFileSystemAPI::createFileVersionMakeCurrent(const CEventVersionMakeCurrent* event, quint32& versionID)
{
    if (!event)
        klThrowAssert("event", __FILE__, __LINE__);
    return runInTransaction(m_Connection, [&]() {
        const char* origin = "createFileVersionMakeCurrent";
        const quint32 spaceID = event->getSpaceID();
        const CEventFileInfo& info = infoOf(event);
        auto* mutableEvent = const_cast<CEventVersionMakeCurrent*>(event);
        const QByteArray fileGlobalID = event->getFileGlobalID().toLatin1();
        TGlobalRow file;
        findIncomingVersionFile(origin, spaceID, fileGlobalID, event->getFileId().toLatin1(), info, file, versionID);
        // The event names no previous version of its own: the file's latest
        // synchronized version is the one the request was made on.
        quint32 previousID = 0;
        qint32 previousNo = 0;
        QDateTime previousCreated;
        qint64 previousSize = 0;
        getLastSynchronizedVersion(spaceID, fileGlobalID, previousID, previousNo, previousCreated, previousSize);
        KL_DEBUG << "VersionNo" << previousNo + 1;
        quint32 determinedID = 0;
        qint32 determinedNo = 0;
        determineCurrentVersionID(spaceID, file.id, determinedID, determinedNo);
        KL_DEBUG << "currentVersionID" << determinedID;
        KL_DEBUG << "determinedVersionNo" << determinedNo;
        CDBVersionEntry version;
        version.m_GlobalID = event->getFileId().toLatin1();
        version.m_VersionNo = previousNo + 1;
        fillIncomingVersion(version, event, info, event->isArchived());
        versionID = insertCheckedVersion(origin, version, spaceID, file.id);
        quint32 clonedID = 0;
        qint32 clonedNo = 0;
        if (!globalVersionIDExistsEx(spaceID, event->getClonedVersionId().toLatin1(), clonedID, clonedNo, true))
            raiseFileSystemFailure(origin, __LINE__,
                                   failureText("Error: Previous file version %1%2 does not exists. [%3]", file.path,
                                               file.name),
                                   "The specified previous version does not exist in Database");
        bool lastResult = true;
        for (const quint32 displayParentID :
             displayParents(origin, spaceID, file.id, clonedID, clonedNo, file.path, file.name)) {
            quint32 linkID = 0;
            lastResult = insertParentVersionEntry(
                parentLink(spaceID, file.id, versionID, previousID, displayParentID, clonedID), linkID);
        }
        maintainAndResolveConflict(
            spaceID, file.id, "failed to set conflicted for file", "failed to unset conflicted for file",
            [&]() {
                return knownVersionIDs(origin, spaceID, mutableEvent->getGlobalVersionIDs(), file.path, file.name);
            },
            lastResult);
        if (versionID != determinedID && determinedNo > 0)
            lastResult = setCurrentVersion(spaceID, file.id, versionID);
        return lastResult;
    });
}
