// Other members' file contents and versions reproduced here: a downloaded
// content put in place, new versions, version meta values, new files (a
// placeholder first, the content when it is here), versions that bring an
// older content back and versions that resolve a conflict. An edit made on
// this device and not yet recorded is never written over: it stays on disk,
// the incoming version stays in the archive and the file is marked in
// conflict.

#include "synchronizer/CFSJobSynchronizer.h"

#include <QFileInfo>

#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventDownloadFinished.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFirstFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreatedResolvingConflict.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionMakeCurrent.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionNewMeta.h"
#include "archiveManager/CArchiveManager.h"
#include "dbapi/CDBFileEntryInfo.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "dbapi/CDBVersionEntry.h"
#include "dbapi/CDBVersionMetaEntry.h"
#include "dbapi/raiseDBExceptions.h"
#include "fsapi/CFSOperations.h"
#include "fsapi/CPathOperations.h"
#include "fsapi/FileSystemExceptions.h"
#include "synchronizer/CSyncContentDecision.h"
#include "synchronizer/CSyncPlaceholder.h"
#include "synchronizer/CSynchronizer.h"
#include "threading/exceptions/CException.h"
#include "threading/logging/createLogStream.h"

namespace IncomingFiles
{
constexpr quint32 kVersionDeleted = 2;
constexpr quint32 kVersionArchived = 8;
constexpr quint32 kFileTrashed = 2;

// A global id as the database keeps it: the text up to the first zero byte.
QString idText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.constData());
}

QDateTime fromMSecs(const QVariant& value)
{
    if (value.isNull())
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(qint64(value.toDouble()), Qt::UTC);
}

// Where a version's downloaded content lies in the space's archive.
QString archivedBlob(const QString& globalSpaceID, const QString& versionGlobalID)
{
    return CArchiveManager::getBlobPath(globalSpaceID, versionGlobalID, true, true) + versionGlobalID;
}

// A download can end before the event that announced its version is handled
// here: the end, finding no version yet, is dropped, and a version recorded
// as not archived would then wait for it for good (a placeholder, or the old
// content, left on disk). Content already in the archive is taken as brought
// by the event itself.
void takeContentThatCameFirst(CEventFileCreated* event, const QString& versionGlobalID)
{
    if (event->isArchived() || !QFileInfo(archivedBlob(event->getGlobalSpaceID(), versionGlobalID)).isFile())
        return;
    KL_DEBUG << "content arrived before its version:" << versionGlobalID;
    event->setArchived(true);
}
} // namespace IncomingFiles


// ---- shared by the handlers below ---------------------------------------------

bool CFSJobSynchronizer::spaceDataFor(quint32 spaceID, QString& rootPath, QByteArray& spaceKey)
{
    rootPath = spaceRootPath(spaceID);
    CExternalSpaceController::instance()->getSpaceKeyForSpace(spaceID, spaceKey);
    return !rootPath.isEmpty();
}

void CFSJobSynchronizer::recordConflict(quint32 spaceID, quint32 fileID, const QString& versionGlobalID,
                                        const QString& path, const QString& name, const QString& creatorDeviceID)
{
    try {
        CDBFileSystemAPI* db = getDBFileSystemAPI();
        if (fileID != 0 && !db->isFileConflicted(spaceID, fileID, false))
            db->setConflicted(spaceID, fileID);
    } catch (CException* exception) {
        // The report below still tells the user; the flag follows with the
        // next version of the file.
        KL_CRITICAL << "failed to set conflicted for file" << fileID << exception->what();
        delete exception;
    }
    emit conflictDetected(spaceID, path, name);
    createBlobErrorEvent(spaceID, versionGlobalID, path, name, creatorDeviceID, tr("conflicted."));
}

CFSJobSynchronizer::TContentResult CFSJobSynchronizer::putContentInPlace(const TContentTarget& target, bool& delay,
                                                                         CBlobConverter::TConvertError& error)
{
    delay = false;
    error = CBlobConverter::eNone;
    const QString filePath =
        CPathOperations::combineDirPath(target.rootPath, target.path, false) + target.name;
    QFileInfo onDisk(filePath);
    onDisk.setCaching(false);
    CSyncContentDecision::TFileOnDisk disk;
    disk.exists = onDisk.isFile();
    disk.size = disk.exists ? onDisk.size() : 0;
    disk.modified = disk.exists ? onDisk.lastModified().toUTC() : QDateTime();
    CSyncContentDecision::TRecordedVersion recorded;
    recorded.known = target.onDiskTime.isValid();
    recorded.size = target.onDiskSize;
    recorded.modified = target.onDiskTime;
    CSyncContentDecision::TRecordedVersion incoming;
    incoming.known = target.versionTime.isValid();
    incoming.size = target.versionSize;
    incoming.modified = target.versionTime;
    const bool readOnly = m_Synchronizer && m_Synchronizer->isReadOnlySpace(target.spaceID);
    if (CSyncContentDecision::hasLocalWork(disk, recorded, incoming, readOnly)) {
        KL_WARNING << "newer Version in FS found" << filePath << "- kept, conflict recorded for version"
                   << target.versionGlobalID;
        recordConflict(target.spaceID, target.fileID, target.versionGlobalID, target.path, target.name,
                       target.creatorDeviceID);
        return eContentLocalWorkKept;
    }
    quint32 spaceID = target.spaceID;
    const bool compressed = target.compressed;
    const qint64 onDiskSize = target.onDiskSize;
    if (!exchangeCurrentVersionInFS(spaceID, target.globalSpaceID, target.fileGlobalID, target.versionGlobalID,
                                    target.creatorDeviceID, delay, error, target.rootPath, target.path, target.name,
                                    target.spaceKey, compressed, target.created, target.versionTime,
                                    target.onDiskTime, onDiskSize, target.update))
        return eContentFailed;
    return eContentInPlace;
}

CFSJobSynchronizer::TContentTarget CFSJobSynchronizer::contentTargetOf(const CEventsFile* event,
                                                                      const QString& fileGlobalID, quint32 fileID,
                                                                      const QString& path, const QString& name)
{
    TContentTarget target;
    target.spaceID = event->getSpaceID();
    target.globalSpaceID = event->getGlobalSpaceID();
    target.fileID = fileID;
    target.fileGlobalID = fileGlobalID;
    target.versionGlobalID = event->getFileId();
    target.creatorDeviceID = event->getCreatorDeviceId();
    spaceDataFor(target.spaceID, target.rootPath, target.spaceKey);
    target.path = path;
    target.name = name;
    const CEventFileInfo* info = event->getFileInfo();
    target.compressed = info->isCompressed();
    target.created = info->getFileTimeStamp();
    target.versionTime = info->getModificationTimeStamp();
    target.versionSize = info->getFileSize();
    return target;
}

// ---- downloaded contents --------------------------------------------------------

bool CFSJobSynchronizer::processDownloadFinishedEvent(CEventDownloadFinished* event)
{
    if (!enterHandler(event, "processing CDownloadFinished ...", "finished CDownloadFinished ..."))
        return false;
    const quint32 spaceID = event->getSpaceID();
    const QString versionGlobalID = event->getVersionId();
    QString rootPath;
    QByteArray spaceKey;
    spaceDataFor(spaceID, rootPath, spaceKey);
    try {
        KL_DEBUG << "SpaceID:" << spaceID << "GlobalVersionID:" << versionGlobalID;
        CDBFileSystemAPI* db = getDBFileSystemAPI();
        CDBVersionEntry version;
        if (!db->getVersionEntryByGlobalID(spaceID, versionGlobalID.toLatin1(), version)) {
            KL_CRITICAL << "no version information found" << versionGlobalID;
            cleanUpEventIn(event, true, true);
            return false;
        }
        const quint32 versionFlags = version.m_Flags.toUInt();
        if (versionFlags & IncomingFiles::kVersionDeleted) {
            KL_CRITICAL << "Version is deleted!" << versionGlobalID;
            cleanUpEventIn(event, true, true);
            return false;
        }
        CDBFileEntryInfo file;
        const quint32 fileID = version.m_FileID.toUInt();
        if (!db->getFileEntryByLocalID(spaceID, fileID, file)) {
            KL_CRITICAL << "no file information found for globalID" << versionGlobalID;
            cleanUpEventIn(event, true, true);
            return false;
        }
        const QString path = file.m_Path.toString();
        const QString name = file.m_Name.toString();
        KL_DEBUG << "Path:" << path << "Name:" << name;
        const bool trashed = file.m_Flags.toUInt() & IncomingFiles::kFileTrashed;
        bool current = false;
        quint32 onDiskID = 0;
        qint64 onDiskSize = 0;
        QDateTime onDiskTime;
        if (!trashed) {
            KL_DEBUG << "currentVersionID:" << file.m_CurrentVersionID.toUInt();
            KL_DEBUG << "localVersionID:" << version.m_ID.toUInt();
            current = file.m_CurrentVersionID.toUInt() == version.m_ID.toUInt();
            if (current) {
                QByteArray creator;
                QByteArray globalID;
                QByteArray fingerprint;
                db->getCurrentVersionInFSEntryInfo(spaceID, fileID, onDiskID, onDiskSize, onDiskTime, creator,
                                                   globalID, fingerprint);
            }
        }
        if (event->getCreatorType() != AEvent::eCreatorSynchronizer)
            emitHistoryOf(event);

        if (!(versionFlags & IncomingFiles::kVersionArchived)) {
            const QString blob = IncomingFiles::archivedBlob(event->getGlobalSpaceID(), versionGlobalID);
            QFileInfo blobInfo(blob);
            if (!blobInfo.isFile()) {
                KL_CRITICAL << "blob not found in archive" << blob;
                cleanUpEventIn(event, true, true);
                return false;
            }
            if (!db->setArchived(spaceID, versionGlobalID.toLatin1(), blobInfo.size())) {
                KL_CRITICAL << "failed to update isArchived flag in db";
                cleanUpEventIn(event, true, true);
                return false;
            }
        }
        const QString folder = CPathOperations::combineDirPath(rootPath, path, false);
        KL_WARNING << "isCurrentVersion:" << current;
        KL_DEBUG << "absolutePath:" << folder;
        KL_DEBUG << "pathAndName:" << folder + name;
        const bool tooLong = CPathOperations::isPathTooLong(rootPath, path, name, false);
        // Content taken from the archive when its version's event came is on
        // disk already: writing it again would only cost a second decryption.
        const bool onDiskAlready = current && onDiskID == version.m_ID.toUInt();
        if (!trashed && !tooLong && !current) {
            KL_WARNING << "downloadFinished, db updated but not currentVersion => no change in FS" << name;
        } else if (onDiskAlready) {
            KL_DEBUG << "downloadFinished, content already in FS" << name;
        } else if (!trashed && !tooLong) {
            TContentTarget target;
            target.spaceID = spaceID;
            target.globalSpaceID = event->getGlobalSpaceID();
            target.fileID = fileID;
            target.fileGlobalID = IncomingFiles::idText(file.m_GlobalID.toByteArray());
            target.versionGlobalID = versionGlobalID;
            target.creatorDeviceID = event->getCreatorDeviceId();
            target.rootPath = rootPath;
            target.path = path;
            target.name = name;
            target.spaceKey = spaceKey;
            target.compressed = versionFlags & 4;
            target.created = IncomingFiles::fromMSecs(file.m_Created);
            target.versionTime = IncomingFiles::fromMSecs(version.m_Created);
            target.versionSize = version.m_Size.toLongLong();
            target.onDiskTime = onDiskTime;
            target.onDiskSize = onDiskSize;
            bool delay = false;
            CBlobConverter::TConvertError error = CBlobConverter::eNone;
            if (putContentInPlace(target, delay, error) == eContentFailed) {
                KL_CRITICAL << "failed to exchange -> delay" << versionGlobalID;
                if (delay)
                    delayBlobExchange(event, path, name, error, true);
                else
                    cleanUpEventIn(event, false, true);
                return false;
            }
        }
        emit refreshDBPathInfo(spaceID, path);
        emit doUpdateVersionsByPath(spaceID, path);
        cleanUpEventIn(event, true, true);
        KL_DEBUG << "finished CDownloadFinished ...";
        return true;
    } catch (CException* exception) {
        if (exception) {
            KL_CRITICAL << exception->what();
            // Nothing was read: the version may well be there.
            const bool unread = isDatabaseUnreachable(exception);
            delete exception;
            if (unread) {
                leaveRowWaiting(event);
                return false;
            }
        }
    } catch (std::exception& exception) {
        KL_CRITICAL << exception.what();
    }
    cleanUpEventIn(event, true, true);
    return false;
}

// ---- new files -------------------------------------------------------------------

bool CFSJobSynchronizer::processCreateFileEvent(CEventFirstFileCreated* event)
{
    if (!enterHandler(event, "processing CEventFirstFileCreated ...", "finished CEventFirstFileCreated ..."))
        return false;
    CEventFileInfo* info = event->getFileInfo();
    const quint32 spaceID = event->getSpaceID();
    const QString globalSpaceID = event->getGlobalSpaceID();
    const QString fileGlobalID = event->getFileGlobalID();
    const QString versionGlobalID = event->getFileId();
    const QString parentGlobalID = event->getParentId();
    const QString creator = event->getCreatorDeviceId();
    QString rootPath;
    QByteArray spaceKey;
    spaceDataFor(spaceID, rootPath, spaceKey);
    QString path = info->getFilePath();
    QString name = info->getFileName();
    KL_DEBUG << "SpaceID:" << spaceID << "GlobalFileID:" << fileGlobalID << "GlobalVersionID:" << versionGlobalID;
    KL_DEBUG << "Path:" << path << "Name:" << name;

    QString placeholder;
    bool placeholderMadeHere = false;
    // A placeholder made for a file that then could not be recorded would
    // block the next attempt for good.
    auto dropPlaceholder = [&] {
        if (!placeholderMadeHere)
            return;
        try {
            getFSOperations()->deleteFile(placeholder, false);
        } catch (Exceptions::FileSystemException* exception) {
            KL_CRITICAL << "failed to remove .korvalune 0byte file" << placeholder << exception->what();
            delete exception;
        }
        placeholderMadeHere = false;
    };
    try {
        CDBFileSystemAPI* db = getDBFileSystemAPI();
        CDBFileEntryInfo parent;
        if (db->getFileEntryByGlobalID(spaceID, parentGlobalID.toLatin1(), parent)) {
            path = CPathOperations::buildPath(parent.m_Path.toString(), parent.m_Name.toString(), QString(), false,
                                              true);
            info->setFilePath(path);
        } else {
            KL_WARNING << "trying to force parent directory" << parentGlobalID;
            if (!forceCreateDirectory(spaceID, globalSpaceID, path, parentGlobalID.toLatin1())) {
                KL_CRITICAL << "failed to force parent directory" << parentGlobalID << path;
                cleanUpEventIn(event, true, true);
                return false;
            }
        }
        const QString folder = CPathOperations::combineDirPath(rootPath, path, false);
        QString filePath = folder + name;

        quint32 knownVersionID = 0;
        if (db->globalVersionIDExists(spaceID, versionGlobalID.toLatin1(), knownVersionID, true)) {
            quint32 fileID = 0;
            quint32 versionID = 0;
            QByteArray knownFileGlobalID;
            db->getIDsByGlobalVersionID(spaceID, versionGlobalID.toLatin1(), fileID, versionID, knownFileGlobalID);
            if (!db->decNameConfirmed(spaceID, fileID))
                KL_CRITICAL << "error decrementing NameConfirmed counter..." << fileID << filePath;
            if (!db->setVersionNumber(spaceID, knownFileGlobalID, versionGlobalID.toLatin1()))
                KL_CRITICAL << "Failed to set versionNumber";
            emit refreshDBPathInfo(spaceID, path);
            cleanUpEventIn(event, true, true);
            return true;
        }

        bool clash = false;
        if (!checkAndHandleNameClash(spaceID, rootPath, creator, info->getFileTimeStamp(), path, name, clash,
                                     event->getCreatorType() == AEvent::eCreatorUserInterface)) {
            KL_CRITICAL << "error handling name clash ..." << filePath;
            cleanUpEventIn(event, true, true);
            return false;
        }
        if (clash) {
            filePath = folder + name;
            KL_DEBUG << "found and handled name clash ..." << filePath;
            info->setFileName(name);
        }

        const bool tooLong = CPathOperations::isPathTooLong(rootPath, path, name, false);
        const bool placeholderTooLong = CPathOperations::isPathTooLong(rootPath, path, CSyncPlaceholder::nameFor(name), false);
        placeholder = CSyncPlaceholder::nameFor(filePath);
        IncomingFiles::takeContentThatCameFirst(event, versionGlobalID);
        if (!placeholderTooLong
            && !createPlaceholderFile(rootPath, placeholder, info->getFileTimeStamp(), info->getModificationTimeStamp(),
                                      placeholderMadeHere)) {
            KL_CRITICAL << "failed to create .korvalune 0byte file" << filePath;
            cleanUpEventIn(event, true, true);
            return false;
        }

        quint32 fileID = 0;
        if (!db->createFile(event, fileID)) {
            KL_CRITICAL << "failed to create file in db";
            dropPlaceholder();
            cleanUpEventIn(event, true, true);
            return false;
        }
        placeholderMadeHere = false;
        if (!event->isArchived()) {
            emit refreshDBPathInfo(spaceID, path);
            cleanUpEventIn(event, true, true);
            KL_DEBUG << "finished CEventFirstFileCreated ...";
            return true;
        }
        createDownloadFinishedEvent(spaceID, versionGlobalID, path, name, creator);
        if (tooLong) {
            emit refreshDBPathInfo(spaceID, path);
            cleanUpEventIn(event, true, true);
            return true;
        }
        const TContentTarget target = contentTargetOf(event, fileGlobalID, fileID, path, name);
        bool delay = false;
        CBlobConverter::TConvertError error = CBlobConverter::eNone;
        if (putContentInPlace(target, delay, error) == eContentFailed) {
            KL_CRITICAL << "failed to exchange" << versionGlobalID;
            if (delay) {
                emit refreshDBPathInfo(spaceID, path);
                delayBlobExchange(event, path, name, error, true);
            } else {
                cleanUpEventIn(event, false, true);
            }
            return false;
        }
        emit refreshDBPathInfo(spaceID, path);
        cleanUpEventIn(event, true, true);
        KL_DEBUG << "finished CEventFirstFileCreated ...";
        return true;
    } catch (CException* exception) {
        if (exception) {
            KL_CRITICAL << exception->what();
            // Nothing was read: the parent may well be there.
            const bool unread = isDatabaseUnreachable(exception);
            delete exception;
            if (unread) {
                dropPlaceholder();
                leaveRowWaiting(event);
                return false;
            }
        }
    }
    dropPlaceholder();
    cleanUpEventIn(event, true, true);
    return false;
}

// ---- new versions ----------------------------------------------------------------

bool CFSJobSynchronizer::processCreateVersionEvent(CEventVersionCreated* event)
{
    if (!enterHandler(event, "processing CEventVersionCreated ...", "finished CEventVersionCreated ..."))
        return false;
    CEventFileInfo* info = event->getFileInfo();
    const quint32 spaceID = event->getSpaceID();
    const QString versionGlobalID = event->getFileId();
    const QString fileGlobalID = event->getFileGlobalID();
    const QString creator = event->getCreatorDeviceId();
    QString rootPath;
    QByteArray spaceKey;
    spaceDataFor(spaceID, rootPath, spaceKey);
    QString path = info->getFilePath();
    QString name = info->getFileName();
    QString filePath;
    KL_DEBUG << "SpaceID:" << spaceID << "GlobalFileID:" << fileGlobalID << "GlobalVersionID:" << versionGlobalID;
    KL_DEBUG << "Path:" << path << "Name:" << name;
    try {
        CDBFileSystemAPI* db = getDBFileSystemAPI();
        quint32 fileID = 0;
        bool isFolder = false;
        bool trashed = false;
        quint32 currentVersionID = 0;
        quint32 currentVersionInFSID = 0;
        if (!db->globalFileIDExistsEx(spaceID, fileGlobalID.toLatin1(), fileID, isFolder, trashed, path, name,
                                      currentVersionID, currentVersionInFSID, false)) {
            KL_CRITICAL << "no file information found in db -> regard as create new file!!";
            CEventFirstFileCreated* created = createFirstFileCreatedEvent(event);
            if (!created) {
                KL_CRITICAL << "failed to convert CEventVersionCreated to CEventFirstFileCreated.";
                cleanUpEventIn(event, true, true);
                return false;
            }
            // The row now holds the creation, which ends it.
            const bool result = processCreateFileEvent(created);
            cleanUpEventIn(event, false, true);
            return result;
        }
        info->setFilePath(path);
        info->setFileName(name);

        qint64 onDiskSize = 0;
        QDateTime onDiskTime;
        if (!trashed) {
            quint32 onDiskID = 0;
            QByteArray onDiskCreator;
            QByteArray onDiskGlobalID;
            QByteArray fingerprint;
            if (!db->getCurrentVersionInFSEntryInfo(spaceID, fileID, onDiskID, onDiskSize, onDiskTime, onDiskCreator,
                                                    onDiskGlobalID, fingerprint))
                KL_WARNING << "no currentVersionInFS information found" << path << name;
            QString parentPath;
            QString parentName;
            if (!recordParentFolder(event, path, parentPath, parentName)) {
                cleanUpEventIn(event, true, true);
                return false;
            }
        }

        quint32 versionID = 0;
        const bool known = db->globalVersionIDExists(spaceID, versionGlobalID.toLatin1(), versionID, true);
        bool current = false;
        bool conflicted = false;
        if (known) {
            if (!db->setVersionNumber(spaceID, fileGlobalID.toLatin1(), versionGlobalID.toLatin1()))
                KL_CRITICAL << "Failed to set versionNumber";
            if (trashed) {
                // Nothing waits for the row or the hold: the GUI never sends
                // versions of its own through this handler.
                cleanUpEventIn(event, true, true);
                return true;
            }
        } else {
            IncomingFiles::takeContentThatCameFirst(event, versionGlobalID);
            if (!db->createFileVersion(event, conflicted, versionID)) {
                KL_CRITICAL << "failed to create fileversion in db";
                cleanUpEventIn(event, true, true);
                return false;
            }
            if (trashed) {
                cleanUpEventIn(event, true, true);
                return true;
            }
            quint32 newCurrentID = 0;
            if (!db->getCurrentVersionID(spaceID, fileID, newCurrentID, false)) {
                KL_CRITICAL << "failed to get new currentVersion information for file";
                cleanUpEventIn(event, true, true);
                return false;
            }
            KL_DEBUG << "versionID:" << versionID << "currentVersionID:" << newCurrentID;
            current = versionID == newCurrentID;
        }

        const QString folder = CPathOperations::combineDirPath(rootPath, path, false);
        KL_DEBUG << "absoluteParentPathAndName:" << folder;
        filePath = folder + name;
        const bool tooLong = CPathOperations::isPathTooLong(rootPath, path, name, false);
        bool localWorkKept = false;
        if (event->isArchived() && current) {
            createDownloadFinishedEvent(spaceID, versionGlobalID, path, name, creator);
            if (!tooLong) {
                KL_DEBUG << "start exchange in file system" << "- fileID:" << fileID << "- versionID:" << versionID;
                TContentTarget target = contentTargetOf(event, fileGlobalID, fileID, path, name);
                target.onDiskTime = onDiskTime;
                target.onDiskSize = onDiskSize;
                bool delay = false;
                CBlobConverter::TConvertError error = CBlobConverter::eNone;
                const TContentResult result = putContentInPlace(target, delay, error);
                if (result == eContentFailed) {
                    KL_CRITICAL << "failed to exchange" << versionGlobalID;
                    if (delay)
                        delayBlobExchange(event, path, name, error, true);
                    else
                        cleanUpEventIn(event, false, true);
                    return false;
                }
                localWorkKept = result == eContentLocalWorkKept;
            }
        }

        if (known && madeByThisDevice(creator))
            checkAndHandleDownloadContentVersionCount(spaceID, fileID);
        if (conflicted) {
            if (!localWorkKept) {
                emit conflictDetected(spaceID, path, name);
                createBlobErrorEvent(spaceID, versionGlobalID, path, name, creator, tr("conflicted."));
            }
        } else if (!localWorkKept) {
            // Both sides of a conflict keep their contents in the archive.
            checkAndHandleDownloadContentOnlyCurrent(spaceID, fileID);
        }
        emit refreshDBPathInfo(spaceID, path);
        cleanUpEventIn(event, true, true);
        KL_DEBUG << "finished CEventVersionCreated ...";
        return true;
    } catch (Exceptions::FileSystemException* exception) {
        KL_CRITICAL << filePath << (exception ? exception->what() : "");
        delete exception;
        cleanUpEventIn(event, true, true);
        KL_DEBUG << "finished CEventVersionCreated ...";
        return false;
    } catch (CException* exception) {
        if (exception)
            KL_CRITICAL << exception->what();
        cleanUpEventIn(event, true, true);
        throw;
    }
}

// ---- version meta values -----------------------------------------------------------

bool CFSJobSynchronizer::processCreateVersionMeta(CEventVersionNewMeta* event)
{
    if (!enterHandler(event, "processing CEventVersionNewMeta ...", "finished CEventVersionNewMeta ..."))
        return false;
    const quint32 spaceID = event->getSpaceID();
    const QByteArray versionGlobalID = event->getFileId().toLatin1();
    const QByteArray metaID = event->getMetaId().toLatin1();
    try {
        KL_DEBUG << "SpaceID:" << spaceID << "GlobalVersionID:" << event->getFileId()
                 << "ParentGlobalFileID:" << event->getParentId();
        CDBFileSystemAPI* db = getDBFileSystemAPI();
        quint32 versionID = 0;
        if (!db->globalVersionIDExists(spaceID, versionGlobalID, versionID, false)) {
            KL_CRITICAL << "no version entry found:" << spaceID << event->getFileId();
            cleanUpEventIn(event, true, true);
            return false;
        }
        quint32 fileID = 0;
        QByteArray fileGlobalID;
        if (!db->getIDsByGlobalVersionID(spaceID, versionGlobalID, fileID, versionID, fileGlobalID)) {
            KL_CRITICAL << "failed to get ids for version:" << spaceID << event->getFileId();
            cleanUpEventIn(event, true, true);
            return false;
        }
        QString path;
        QString name;
        QByteArray fileCreator;
        QDateTime created;
        QByteArray globalID;
        quint32 currentVersionID = 0;
        quint32 currentVersionInFSID = 0;
        if (!db->getFileEntryInfoByID(spaceID, fileID, path, name, fileCreator, created, globalID, currentVersionID,
                                      currentVersionInFSID, false)) {
            KL_CRITICAL << "failed to get file entry info:" << spaceID << fileID;
            cleanUpEventIn(event, true, true);
            return false;
        }
        bool result = true;
        if (event->getValue().isEmpty()) {
            // Only the device that stored a value may take it away again.
            CDBVersionMetaEntry stored;
            const bool found = db->getVersionMetaEntryByGlobalID(metaID, stored);
            if (found && stored.m_SpaceID.toUInt() == spaceID
                && stored.m_CreatorID.toByteArray() != event->getCreatorDeviceId().toLatin1()) {
                KL_CRITICAL << "refusing to delete a meta value stored by another device:" << event->getMetaId()
                            << event->getCreatorDeviceId();
                result = false;
            } else {
                result = db->deleteVersionMetaEntryByGlobalID(spaceID, metaID);
            }
        } else if (!db->versionMetaEntryExists(metaID)) {
            CDBVersionMetaEntry entry;
            entry.m_SpaceID = spaceID;
            entry.m_VersionID = versionID;
            entry.m_FileID = fileID;
            entry.m_Type = event->getType().toLatin1();
            entry.m_Name = event->getName().toLatin1();
            entry.m_Value = event->getValue();
            entry.m_Created = double(event->getEventTimeStamp().toMSecsSinceEpoch());
            entry.m_CreatorID = event->getCreatorDeviceId().toLatin1();
            entry.m_GlobalID = metaID;
            quint32 newID = 0;
            result = db->insertVersionMetaEntry(entry, newID);
        }
        emitHistoryOf(event);
        emit doUpdateVersionsByPath(spaceID, path);
        cleanUpEventIn(event, true, true);
        KL_DEBUG << "finished CEventVersionNewMeta ...";
        return result;
    } catch (CException* exception) {
        if (exception)
            KL_CRITICAL << exception->what();
        cleanUpEventIn(event, true, true);
        throw;
    }
}

// ---- versions made from an older content: make-current and conflict resolution ---

bool CFSJobSynchronizer::createLocalClonedVersion(CEventVersionMakeCurrent* event, quint32 fileID,
                                                  const QDateTime& now, quint32& versionID)
{
    CEventFileInfo* info = event->getFileInfo();
    QByteArray fingerprint;
    quint32 lastVersionID = 0;
    if (!getDBFileSystemAPI()->createFileVersionMakeCurrent(
            event->getSpaceID(), fileID, event->getClonedVersionLocalID(), event->getCreatorDeviceId().toLatin1(),
            info->getModificationTimeStamp(), info->getFileSize(), info->isCompressed(), event->getVersionIDs(), now,
            fingerprint, lastVersionID, versionID))
        return false;
    // The event's stored form has no field for the previous version: the
    // version tree already records it.
    Q_UNUSED(lastVersionID);
    event->setEventTimeStamp(now);
    info->setFingerPrintMD5(fingerprint);
    return true;
}

bool CFSJobSynchronizer::createLocalClonedVersion(CEventVersionCreatedResolvingConflict* event, quint32 fileID,
                                                  const QDateTime& now, quint32& versionID)
{
    CEventFileInfo* info = event->getFileInfo();
    QByteArray fingerprint;
    if (!getDBFileSystemAPI()->createFileVersionResolvingConflict(
            event->getSpaceID(), fileID, event->getParentVersionIDs(), event->getConflictedVersionIDs(),
            event->getClonedVersionLocalID(), event->getCreatorDeviceId().toLatin1(),
            info->getModificationTimeStamp(), info->getFileSize(), info->isCompressed(), now, fingerprint,
            versionID))
        return false;
    event->setEventTimeStamp(now);
    info->setFingerPrintMD5(fingerprint);
    return true;
}

bool CFSJobSynchronizer::createIncomingClonedVersion(CEventVersionMakeCurrent* event, quint32& versionID)
{
    return getDBFileSystemAPI()->createFileVersionMakeCurrent(event, versionID);
}

bool CFSJobSynchronizer::createIncomingClonedVersion(CEventVersionCreatedResolvingConflict* event,
                                                     quint32& versionID)
{
    return getDBFileSystemAPI()->createFileVersionResolvingConflict(event, versionID);
}

template <class TEvent>
bool CFSJobSynchronizer::createFileFromClonedVersion(TEvent* event)
{
    const bool user = event->getCreatorType() == AEvent::eCreatorUserInterface;
    const quint32 spaceID = event->getSpaceID();
    auto* created = new CEventFirstFileCreated();
    created->setUserId(event->getUserId());
    created->setLocalID(event->getLocalID());
    created->setFileId(event->getFileId());
    created->setSpaceID(spaceID);
    created->setGlobalSpaceID(event->getGlobalSpaceID());
    created->setParentLocalID(event->getParentLocalID());
    created->setParentId(event->getParentId());
    created->setRelatedFileLocalID(event->getLocalFileID());
    created->setFileGlobalID(event->getFileGlobalID());
    created->setCreatorDeviceId(event->getCreatorDeviceId());
    created->setArchived(event->isArchived());
    created->setFileInfo(new CEventFileInfo(*event->getFileInfo()));

    QByteArray bytes;
    ASerializeFactory().serializeToByteArray(created, &bytes);
    quint32 syncState = 0;
    const bool stateKnown = CExternalSpaceController::instance()->getSpaceSyncStateForSpace(spaceID, syncState);
    quint32 rowID = 0;
    if (getDBFileSystemAPI()->insertEventIn(spaceID, bytes, rowID, stateKnown && syncState == 1 ? 2 : 0,
                                            created->getCreatorDeviceId().toLatin1(), 1)) {
        if ((stateKnown && syncState == 1) || !madeByThisDevice(created->getCreatorDeviceId()))
            emit eventInStarted(created->getClassType());
        // Without its row id the creation's clean-up would leave the row to
        // be applied again at every start.
        created->setEventID(rowID);
    } else {
        KL_CRITICAL << "failed to insert event in";
    }
    const bool result = processCreateFileEvent(created);
    // The user's action is copied by its caller after a true result.
    cleanUpEventIn(event, true, !(user && result));
    return result;
}

template <class TEvent>
bool CFSJobSynchronizer::applyClonedVersion(TEvent* event, quint32* localVersionID, const char* startLine,
                                            const char* endLine)
{
    if (!enterHandler(event, startLine, endLine))
        return false;
    quint32 unused = 0;
    quint32& newVersionID = localVersionID ? *localVersionID : unused;
    const bool user = event->getCreatorType() == AEvent::eCreatorUserInterface;
    const bool resolution = isResolution(event);
    CEventFileInfo* info = event->getFileInfo();
    const quint32 spaceID = event->getSpaceID();
    const QString versionGlobalID = event->getFileId();
    const QString fileGlobalID = event->getFileGlobalID();
    const QString clonedGlobalID = event->getClonedVersionId();
    const QString creator = event->getCreatorDeviceId();
    QString rootPath;
    QByteArray spaceKey;
    spaceDataFor(spaceID, rootPath, spaceKey);
    QString path = info->getFilePath();
    QString name = info->getFileName();
    KL_DEBUG << "SpaceID:" << spaceID << "GlobalFileID:" << fileGlobalID << "GlobalVersionID:" << versionGlobalID
             << "ClonedVersionGlobalID:" << clonedGlobalID;
    KL_DEBUG << "Path:" << path << "Name:" << name;
    QString filePath;
    bool result = false;
    try {
        CDBFileSystemAPI* db = getDBFileSystemAPI();
        quint32 fileID = 0;
        bool isFolder = false;
        bool trashed = false;
        quint32 currentVersionID = 0;
        quint32 currentVersionInFSID = 0;
        if (!db->globalFileIDExistsEx(spaceID, fileGlobalID.toLatin1(), fileID, isFolder, trashed, path, name,
                                      currentVersionID, currentVersionInFSID, false)) {
            KL_CRITICAL << "no file information found in db -> regard as create new file!!";
            return createFileFromClonedVersion(event);
        }
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (trashed) {
            if (user) {
                if (!createLocalClonedVersion(event, fileID, now, newVersionID)) {
                    KL_CRITICAL << "failed to create fileversion in db";
                    cleanUpEventIn(event, true, true);
                    return false;
                }
                cleanUpEventIn(event, true, false);
                return true;
            }
            if (db->globalVersionIDExists(spaceID, versionGlobalID.toLatin1(), newVersionID, true)) {
                if (!db->setVersionNumber(spaceID, fileGlobalID.toLatin1(), versionGlobalID.toLatin1()))
                    KL_CRITICAL << "Failed to set versionNumber";
                if (madeByThisDevice(creator))
                    checkAndHandleDownloadContentVersionCount(spaceID, fileID);
            } else if (!createIncomingClonedVersion(event, newVersionID)) {
                KL_CRITICAL << "failed to create fileversion in db";
                cleanUpEventIn(event, true, true);
                return false;
            }
            if (resolution)
                emitHistoryOf(event);
            const bool policy = checkAndHandleDownloadContentOnlyCurrent(spaceID, fileID);
            cleanUpEventIn(event, true, true);
            return policy;
        }

        QString parentPath;
        QString parentName;
        if (!recordParentFolder(event, path, parentPath, parentName)) {
            cleanUpEventIn(event, true, true);
            return false;
        }
        info->setFilePath(path);
        info->setFileName(name);
        const QString folder = CPathOperations::combineDirPath(rootPath, path, false);
        KL_DEBUG << "absoluteParentPathAndName:" << folder;
        filePath = folder + name;
        const bool tooLong = CPathOperations::isPathTooLong(rootPath, path, name, false);
        quint32 onDiskID = 0;
        qint64 onDiskSize = 0;
        QDateTime onDiskTime;
        {
            QByteArray onDiskCreator;
            QByteArray onDiskGlobalID;
            QByteArray fingerprint;
            if (!db->getCurrentVersionInFSEntryInfo(spaceID, fileID, onDiskID, onDiskSize, onDiskTime, onDiskCreator,
                                                    onDiskGlobalID, fingerprint))
                KL_WARNING << "no currentVersionInFS information found" << path << name;
        }

        bool current = false;
        bool known = false;
        if (user) {
            if (!createLocalClonedVersion(event, fileID, now, newVersionID)) {
                KL_CRITICAL << "failed to create fileversion in db";
                cleanUpEventIn(event, true, true);
                return false;
            }
            current = true;
        } else {
            known = db->globalVersionIDExists(spaceID, versionGlobalID.toLatin1(), newVersionID, true);
            if (known) {
                if (!db->setVersionNumber(spaceID, fileGlobalID.toLatin1(), versionGlobalID.toLatin1()))
                    KL_CRITICAL << "Failed to set versionNumber";
            } else {
                if (!createIncomingClonedVersion(event, newVersionID)) {
                    KL_CRITICAL << "failed to create fileversion in db";
                    cleanUpEventIn(event, true, true);
                    return false;
                }
                quint32 newCurrentID = 0;
                if (!db->getCurrentVersionID(spaceID, fileID, newCurrentID, false)) {
                    KL_CRITICAL << "failed to get currentVersion information for file";
                    cleanUpEventIn(event, true, true);
                    return false;
                }
                KL_DEBUG << "versionID:" << newVersionID << "currentVersionID:" << newCurrentID;
                current = newCurrentID == newVersionID;
            }
            if (resolution)
                emitHistoryOf(event);
        }

        TContentTarget target = contentTargetOf(event, fileGlobalID, fileID, path, name);
        target.onDiskTime = onDiskTime;
        target.onDiskSize = onDiskSize;
        bool delay = false;
        CBlobConverter::TConvertError error = CBlobConverter::eNone;
        if (user) {
            quint32 clonedID = 0;
            bool clonedDeleted = false;
            bool clonedCompressed = false;
            bool clonedArchived = false;
            if (!db->globalVersionIDExistsEx(spaceID, clonedGlobalID.toLatin1(), clonedID, clonedDeleted,
                                             clonedCompressed, clonedArchived, false)) {
                KL_CRITICAL << "No clonedVersionGlobalID in db found!" << clonedGlobalID;
                result = false;
            } else if (!clonedArchived) {
                KL_WARNING << "file is deleted or not archived" << "isDeleted:" << trashed
                           << "isArchived:" << clonedArchived;
                result = true;
            } else if (tooLong) {
                result = true;
            } else {
                bool inPlace = false;
                if (currentVersionInFSID == clonedID) {
                    KL_DEBUG << "file in fs is already the resolved version - update modification timestamp";
                    const QString safeName = exchangePath(rootPath, true, fileGlobalID);
                    CFSOperations* fs = getFSOperations();
                    if (!fs->fileExists(filePath)
                        || !fs->safeSetTimeStamps(filePath, safeName, QDateTime(), info->getModificationTimeStamp(),
                                                  QDateTime(), false))
                        KL_CRITICAL << "failed to update modification timestamp in fs" << filePath;
                    inPlace = true;
                } else {
                    KL_DEBUG << "start exchange in file system" << "- fileID:" << fileID
                             << "- versionID:" << newVersionID;
                    target.versionGlobalID = clonedGlobalID;
                    target.compressed = clonedCompressed;
                    target.update = false;
                    const TContentResult content = putContentInPlace(target, delay, error);
                    if (content == eContentFailed) {
                        // The new version is committed: the action is still
                        // published, the disk takes the content later.
                        KL_CRITICAL << "failed to exchange" << clonedGlobalID << "- published, disk keeps"
                                    << filePath;
                        emit doUpdateVersionsByPath(spaceID, path);
                    }
                    inPlace = content == eContentInPlace;
                }
                if (inPlace) {
                    if (!db->setCurrentVersionInFS(spaceID, fileID, newVersionID)) {
                        KL_CRITICAL << "failed to update currentVersionInFS flag in db for file" << filePath;
                        cleanUpEventIn(event, true, true);
                        return false;
                    }
                    // The scanner knows a file by its file-system id.
                    quint64 fsID = 0;
                    if (!getFSOperations()->getFSID(filePath, fsID) || !db->setFSID(spaceID, fileID, fsID))
                        KL_CRITICAL << "failed to update FSID for file" << filePath;
                }
                result = true;
            }
        } else {
            bool localWorkKept = false;
            if (event->isArchived() && current) {
                if (resolution)
                    createDownloadFinishedEvent(spaceID, versionGlobalID, path, name, creator);
                if (!tooLong) {
                    KL_DEBUG << "start exchange in file system" << "- fileID:" << fileID
                             << "- versionID:" << newVersionID;
                    const TContentResult content = putContentInPlace(target, delay, error);
                    if (content == eContentFailed) {
                        KL_CRITICAL << "failed to exchange" << versionGlobalID;
                        if (delay)
                            delayBlobExchange(event, path, name, error, true);
                        else
                            cleanUpEventIn(event, false, true);
                        return false;
                    }
                    localWorkKept = content == eContentLocalWorkKept;
                }
            }
            if (known && madeByThisDevice(creator))
                checkAndHandleDownloadContentVersionCount(spaceID, fileID);
            // With an edit kept here both contents stay in the archive.
            result = localWorkKept ? true : checkAndHandleDownloadContentOnlyCurrent(spaceID, fileID);
            emit doUpdateVersionsByPath(spaceID, path);
        }
    } catch (Exceptions::FileSystemException* exception) {
        KL_CRITICAL << filePath << (exception ? exception->what() : "");
        delete exception;
        result = false;
    } catch (CException* exception) {
        if (exception)
            KL_CRITICAL << exception->what();
        cleanUpEventIn(event, true, true);
        throw;
    }
    cleanUpEventIn(event, true, !(user && result));
    KL_DEBUG << endLine << result;
    return result;
}

bool CFSJobSynchronizer::processVersionMakeCurrent(CEventVersionMakeCurrent* event, quint32* localVersionID)
{
    return applyClonedVersion(event, localVersionID, "start processing CEventVersionMakeCurrent",
                              "finished processing CEventVersionMakeCurrent:");
}

bool CFSJobSynchronizer::processCreateVersionResolvingConflict(CEventVersionCreatedResolvingConflict* event,
                                                               quint32* localVersionID)
{
    return applyClonedVersion(event, localVersionID, "processing CEventVersionCreatedResolvingConflict ...",
                              "finished CEventVersionCreatedResolvingConflict ...");
}
