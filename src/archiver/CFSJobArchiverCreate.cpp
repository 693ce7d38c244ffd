#include "archiver/CFSJobArchiver.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "IniFile/CGlobalData.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "KL2Interfaces/CModuleTypes.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/CClassCodes.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFirstFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"
#include "archiveManager/CArchiveManager.h"
#include "archiver/CArchiveJob.h"
#include "archiver/CArchiver.h"
#include "archiver/CFileSystemScanJob.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "threading/exceptions/exceptionFrame.h"
#include "fsapi/CFSLock.h"
#include "fsapi/CFSOperations.h"
#include "fsapi/CPathOperations.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{

QDateTime wholeSeconds(QDateTime time)
{
    CArchiveJob::truncateMilliseconds(time);
    return time;
}
} // namespace

bool CFSJobArchiver::processCreateJob()
{
    KL_DEBUG << "processing CreateJob ...";
    if (!m_CurrentJob)
        return false;
    KL_THROW_ASSERT(m_CurrentJob->isCreateJob());
    CArchiveJob* job = m_CurrentJob;
    const quint32 spaceID = job->getSpaceID();
    bool isDirectory = job->isDir();
    QString rootPath;
    QByteArray key;
    bool isFat = false;
    const bool spaceFound = m_SpaceDataCache.getSpaceData(spaceID, rootPath, key, isFat, getDBFileSystemAPI());
    const QString dirPath = CPathOperations::combineDirPath(rootPath, job->getTargetPath(), false);
    const QString fullPath = dirPath + job->getTargetName();
    const bool scanned = job->getIsScanAfterFailure();
    const bool movedIn = job->getType() == CArchiveJob::eCreateMovedDirectory;
    bool result = false;
    m_ReplacedEntryID = 0;
    m_TrashReplacedEntry = false;
    const bool normal = catchAndLog("processCreateJob", [&]() {
        KL_DEBUG << job->toString();
        // A job for a space whose root cannot be found must not read the
        // missing root as a missing file.
        if (!spaceFound) {
            KL_WARNING << "failed to find space root path" << spaceID;
            return;
        }
        CFSOperations* fs = getFSOperations();
        const bool exists = isDirectory ? fs->directoryExists(fullPath) : fs->fileExists(fullPath);
        if (!exists) {
            KL_WARNING << "path no longer exists in space" << fullPath;
            generateScanJob(spaceID, scanned, true, QString(), 1, CFileSystemScanJob::eEqualize,
                            CFileSystemScanJob::eArchiver);
            return;
        }
        if (fs->isSymbolicLink(fullPath)) {
            KL_DEBUG << "is symbolic link" << quoted(job->getTargetPath()) << quoted(job->getTargetName());
            return;
        }
        const QFileInfo info(fullPath);
        job->setSize(info.size());
        job->setLastModified(info.lastModified().toUTC());
        // Directories carry the status-change time as their creation time,
        // files their modification time; the scanner reads them the same way.
        job->setCreated(isDirectory ? info.metadataChangeTime().toUTC() : QFileInfo(fullPath).lastModified().toUTC());

        quint32 fileID = 0;
        bool knownIsDirectory = isDirectory;
        const bool inDB = getDBFileSystemAPI()->pathExists(spaceID, job->getTargetPath(), job->getTargetName(), fileID,
                                                           knownIsDirectory, false);
        if (inDB)
            isDirectory = knownIsDirectory;
        job->setFileID(inDB ? fileID : 0);

        if (!isDirectory) {
            if (job->getTargetFSID() == 0) {
                quint64 fsID = 0;
                if (!fs->getFSID(fullPath, fsID)) {
                    KL_CRITICAL << "Failed to get fsid for file " << fullPath;
                    return;
                }
                job->setTargetFSID(fsID);
            }
            job->toJob(inDB ? CArchiveJob::eModifyFile : CArchiveJob::eCreateFile, CModuleTypes::eArchiver);
        }
        if (!inDB) {
            result = isDirectory ? processInternalCreateDirectoryJob() : processInternalCreateFileOrVersion();
            return;
        }
        bool collision = false;
        if (checkExistingPath(&collision, false)) {
            if (isDirectory) {
                KL_WARNING << "skipping create directory job because of identical db entry";
                result = true;
            } else {
                result = processInternalCreateFileOrVersion();
            }
            return;
        }
        if (!collision)
            return;
        bool fileEnded = false;
        result = handleCreateCollision(isDirectory, dirPath, fullPath, rootPath, fileEnded);
        if (fileEnded)
            return;
        if (movedIn && result && m_CurrentJob) {
            const QString movedPath = dirPath + m_CurrentJob->getTargetName();
            KL_DEBUG << "scheduling scan job to read in contents of moved directory into space:"
                     << quoted(CPathOperations::combineDirPath(m_CurrentJob->getTargetPath(),
                                                               m_CurrentJob->getTargetName(), false));
            generateScanJob(spaceID, scanned, false, movedPath, 1, CFileSystemScanJob::eReadIn,
                            CFileSystemScanJob::eArchiver);
        }
    });
    m_ReplacedEntryID = 0;
    m_TrashReplacedEntry = false;
    if (!normal) {
        // The change on disk is not recorded; only a comparison finds it again.
        catchAndLog("processCreateJob", [&]() {
            generateScanJob(spaceID, scanned, true, QString(), 1, CFileSystemScanJob::eEqualize,
                            CFileSystemScanJob::eArchiver);
        });
    }
    KL_DEBUG << "finished CreateJob ...";
    return result;
}

bool CFSJobArchiver::renameAside(const QString& dirPath, const QString& fromName, const QString& toName,
                                 bool directory, const QString& rootPath)
{
    const QString safePath = CPathOperations::combineDirPath(rootPath, CGlobalData::getSpaceExchangeInFolder(), false) +
                             QString::number(m_CurrentJob ? m_CurrentJob->getFileID() : 0);
    bool renamed = false;
    catchAndLog("renameAside", [&]() {
        renamed = directory ? getFSOperations()->safeRenameDirectory(dirPath + fromName, dirPath + toName, safePath)
                            : getFSOperations()->safeRenameFile(dirPath + fromName, dirPath + toName, safePath, false);
    });
    return renamed;
}

bool CFSJobArchiver::handleCreateCollision(bool isDirectory, const QString& dirPath, const QString& fullPath,
                                           const QString& rootPath, bool& fileEnded)
{
    CArchiveJob* job = m_CurrentJob;
    KL_WARNING << "name collision detected ..." << fullPath;
    emit nameCollisionDetected(job->getSpaceID(), job->getTargetPath(), job->getTargetName());
    const QString conflictName =
        CPathOperations::createConflictName(job->getTargetName(), job->getCreated(), CGlobalData::instance()->getUserName());
    if (renameAside(dirPath, job->getTargetName(), conflictName, isDirectory, rootPath)) {
        job->setTargetName(conflictName);
        // Under its new name the object is a new entry, not a version of the
        // entry it collided with.
        job->setFileID(0);
        if (!isDirectory)
            job->toJob(CArchiveJob::eCreateFile, CModuleTypes::eArchiver);
        return isDirectory ? processInternalCreateDirectoryJob() : processInternalCreateFileOrVersion();
    }
    KL_WARNING << "rename path to handle nameclash failed";
    generateScanJob(job->getSpaceID(), job->getIsScanAfterFailure(), true, QString(), 1,
                    CFileSystemScanJob::eEqualize, CFileSystemScanJob::eArchiver);
    if (!isDirectory) {
        delayCurrentJob();
        fileEnded = true;
    }
    return false;
}

bool CFSJobArchiver::processInternalCreateDirectoryJob()
{
    KL_DEBUG << "processing processInternalCreateDirectoryJob ...";
    if (!m_CurrentJob)
        return false;
    KL_THROW_ASSERT(m_CurrentJob->isCreateJob() && m_CurrentJob->isDir());
    CArchiveJob* job = m_CurrentJob;
    const QByteArray deviceID = CGlobalData::instance()->getGlobalDeviceID().toLatin1();
    QList<AEvent*> events;
    bool result = false;
    try {
        result = getDBFileSystemAPI()->createDirectory(job->getSpaceID(), job->getTargetPath(), job->getTargetName(),
                                                       job->getTargetFSID(), deviceID, job->getCreated(), events,
                                                       true);
    } catch (...) {
        clearEventList(events);
        throw;
    }
    publishEvents(events);
    emit refreshDBPathInfo(job->getSpaceID(), job->getTargetPath());
    clearEventList(events);
    return result;
}

bool CFSJobArchiver::recordAndStage(bool& conflicted, quint32& previousVersionID, const QString& rootPath,
                                    const QString& dirPath)
{
    Q_UNUSED(rootPath);
    CArchiveJob* job = m_CurrentJob;
    const quint32 spaceID = job->getSpaceID();
    const QByteArray deviceID = CGlobalData::instance()->getGlobalDeviceID().toLatin1();
    const bool replacing = m_TrashReplacedEntry;
    const bool create = job->getType() == CArchiveJob::eCreateFile || replacing;
    CDBFileSystemAPI* db = getDBFileSystemAPI();
    QList<AEvent*> trashEvents;
    QList<AEvent*> events;
    QList<AEvent*> ready;
    bool stagingFailed = false;
    QString stagedBlob;
    bool recordedOut = false;
    bool result = false;
    Q_UNUSED(previousVersionID);
    try {
        // Record, blob and outgoing event stand or fall together: a version
        // whose content could not be staged is rolled back, and the retry
        // records it again instead of finding it "already there".
        result = runInTransaction(db->getConnection(), eRollBackOnFalse, [&]() -> bool {
            if (replacing && !db->trashFile(spaceID, job->getTargetPath(), job->getTargetName(),
                                            QDateTime::currentDateTimeUtc(), deviceID, trashEvents)) {
                KL_CRITICAL << "failed to trash the replaced entry" << quoted(job->getTargetPath())
                            << quoted(job->getTargetName());
                return false;
            }
            bool recorded = create ? db->createFile(spaceID, job->getTargetPath(), job->getTargetName(),
                                                    job->getTargetFSID(), deviceID, job->getCreated(),
                                                    job->getLastModified(), job->getSize(), events, true)
                                   : db->createFileVersion(spaceID, job->getTargetPath(), job->getTargetName(),
                                                           qint64(job->getTargetFSID()), deviceID,
                                                           job->getLastModified(), job->getSize(), events, conflicted);
            while (!events.isEmpty()) {
                AEvent* event = events.takeFirst();
                const quint8 classType = event->getClassType();
                if (classType != CEventFirstFileCreated::kClassType && classType != CEventVersionCreated::kClassType) {
                    event->setCreatorType(AEvent::eCreatorArchiver);
                    ready << event;
                    continue;
                }
                auto* versionEvent = static_cast<CEventVersionCreated*>(event);
                const quint32 versionID = classType == CEventFirstFileCreated::kClassType
                                              ? static_cast<CEventFirstFileCreated*>(event)->getRelatedVersionLocalID()
                                              : versionEvent->getLocalID();
                CEventFileInfo* info = event->getFileInfo();
                QByteArray hash;
                QByteArray blobHash;
                qint64 blobSize = 0;
                bool compressed = true;
                stagedBlob = CArchiveManager::getSpacePreArchivPath(spaceID, true, false) + QString::number(versionID);
                if (!copyBlobToPreArchiv(spaceID, versionID, dirPath, job->getTargetName(), hash, blobHash, blobSize,
                                         compressed, true, true)) {
                    KL_CRITICAL << "could not copy Blob to prearchiv" << quoted(job->getTargetPath())
                                << quoted(job->getTargetName());
                    QFile::remove(stagedBlob);
                    stagedBlob.clear();
                    IGuardedEmit::releaseConnection(event);
                    stagingFailed = true;
                    return false;
                }
                db->setFingerprints(spaceID, versionID, hash, blobHash);
                if (info) {
                    info->setArchiveSizeInBytes(blobSize);
                    info->setArchiveSize(archiveSizeInKiB(blobSize));
                    info->setFingerPrintMD5(hash);
                }
                event->setCreatorType(AEvent::eCreatorArchiver);
                if (!compressed) {
                    db->unsetCompressed(spaceID, versionID);
                    if (info)
                        info->setCompressed(false);
                }
                QByteArray bytes;
                m_SerializeFactory.serializeToByteArray(event, &bytes);
                quint32 eventID = 0;
                db->insertEventOut(spaceID, bytes, eventID, 1);
                event->setEventID(eventID);
                ready << event;
            }
            recordedOut = recorded;
            return true;
        });
    } catch (...) {
        clearEventList(trashEvents);
        clearEventList(events);
        clearEventList(ready);
        if (!stagedBlob.isEmpty())
            QFile::remove(stagedBlob);
        throw;
    }
    clearEventList(events);
    if (!result) {
        clearEventList(trashEvents);
        clearEventList(ready);
        if (replacing && !stagingFailed) {
            // The replaced entry stays as it was; a comparison of the space
            // settles what the disk holds.
            generateScanJob(spaceID, job->getIsScanAfterFailure(), true, QString(), 1, CFileSystemScanJob::eEqualize,
                            CFileSystemScanJob::eArchiver);
            return false;
        }
        // Nothing of the change is left in the database; the job comes back.
        if (m_CurrentJob && m_Archiver) {
            m_Archiver->delayArchiveJob(m_CurrentJob);
            m_CurrentJob = nullptr;
        }
        return false;
    }
    if (replacing) {
        publishEvents(trashEvents);
        signalRefreshTrash(spaceID);
    }
    bool transferEnabled = false;
    const bool known = CExternalSpaceController::instance()->getTransferEnabledForSpace(spaceID, transferEnabled);
    for (AEvent* event : qAsConst(ready)) {
        const quint8 classType = event->getClassType();
        const bool version =
            classType == CEventFirstFileCreated::kClassType || classType == CEventVersionCreated::kClassType;
        if (version && known && transferEnabled)
            emit eventOutStarted(classType);
        emitEvent(event);
        emit refreshDBPathInfo(spaceID, job->getTargetPath());
    }
    ready.clear();
    return recordedOut;
}

bool CFSJobArchiver::processInternalCreateFileOrVersion()
{
    KL_DEBUG << "processing InternalCreateFileOrVersion ...";
    if (!m_CurrentJob)
        return false;
    KL_THROW_ASSERT(m_CurrentJob->isCreateJob() && !m_CurrentJob->isDir());
    CArchiveJob* job = m_CurrentJob;
    const quint32 spaceID = job->getSpaceID();
    const QString deviceID = CGlobalData::instance()->getGlobalDeviceID();
    QString rootPath;
    QByteArray key;
    bool isFat = false;
    m_SpaceDataCache.getSpaceData(spaceID, rootPath, key, isFat, getDBFileSystemAPI());
    const QString dirPath = CPathOperations::combineDirPath(rootPath, job->getTargetPath(), false);
    const QString fullPath = dirPath + job->getTargetName();
    const QString targetPath = job->getTargetPath();
    const QString targetName = job->getTargetName();
    const bool modify = job->getType() == CArchiveJob::eModifyFile;
    // A replaced file recorded as a new one has no earlier content to match;
    // one recorded as the next version matches only by its bytes, since
    // another file's times tell nothing about this one's content.
    bool replacing = m_TrashReplacedEntry;
    const bool otherFile = m_ReplacedEntryID != 0;
    bool result = false;
    bool conflicted = false;
    quint32 previousVersionID = 0;
    const bool normal = catchAndLog("processInternalCreateFileOrVersion", [&]() {
        if (job->getDelayCount() == 0) {
            KL_DEBUG << "new Job. delay!";
            delayCurrentJob();
            return;
        }
        if (!getFSOperations()->fileExists(fullPath)) {
            KL_WARNING << "file no longer exists in space! -> skip job";
            result = true;
            return;
        }
        if (!job->getForce()) {
            bool stable = job->getLastModified() == job->getDelayedLastModified() &&
                          job->getSize() == job->getDelayedSize();
            if (!modify)
                stable = stable && job->getCreated() == job->getDelayedCreated();
            else if (stable)
                stable = CFSLock(fullPath).lockExclusive();
            if (!stable) {
                KL_WARNING << "operation seems to be unfinshed -> delay";
                delayCurrentJob();
                return;
            }
        }
        if (modify && !replacing) {
            qint64 size = 0;
            QDateTime stored;
            QByteArray creator;
            QByteArray globalID;
            QByteArray fingerprint;
            if (getDBFileSystemAPI()->getCurrentVersionInFSEntryInfo(spaceID, job->getFileID(), previousVersionID,
                                                                     size, stored, creator, globalID, fingerprint) &&
                size == job->getSize()) {
                // The entry keeps its content; it takes the file's id.
                auto unchanged = [&]() {
                    KL_DEBUG << "version already exists, skipping ...";
                    if (otherFile && !getDBFileSystemAPI()->setFSID(spaceID, job->getFileID(), job->getTargetFSID()))
                        KL_CRITICAL << "failed to update fsID ...";
                    result = true;
                };
                if ((m_HashCompareBlobs || otherFile) && !fingerprint.isEmpty()) {
                    QByteArray hash;
                    if (!hashFile(dirPath, job->getTargetName(), hash)) {
                        KL_CRITICAL << "failed to hash blob ...";
                    } else if (hash == fingerprint) {
                        unchanged();
                        return;
                    }
                } else if (!otherFile) {
                    const QDateTime onDisk = wholeSeconds(job->getLastModified());
                    const QDateTime recorded = wholeSeconds(stored);
                    const qint64 apart = qAbs(onDisk.secsTo(recorded));
                    if (isFat ? apart <= 2 : onDisk == recorded) {
                        unchanged();
                        return;
                    }
                }
                if (otherFile && stored.toMSecsSinceEpoch() == job->getLastModified().toMSecsSinceEpoch()) {
                    // Another file of the same size and time: the database
                    // holds it for the recorded version and takes no version
                    // for it, so the name gets a new entry with this content.
                    KL_WARNING << "replaced by a file of the same size and time, recording it as a new file"
                               << quoted(fullPath);
                    m_TrashReplacedEntry = true;
                    replacing = true;
                }
            }
        }
        result = recordAndStage(conflicted, previousVersionID, rootPath, dirPath);
    });
    if (!normal && m_CurrentJob == job) {
        // Whatever the database took is rolled back; only a comparison of
        // the space brings the file in now.
        catchAndLog("processInternalCreateFileOrVersion", [&]() {
            generateScanJob(spaceID, job->getIsScanAfterFailure(), true, QString(), 1, CFileSystemScanJob::eEqualize,
                            CFileSystemScanJob::eArchiver);
        });
    }
    if (m_CurrentJob == job && modify && !replacing && conflicted) {
        KL_DEBUG << "Versions are conflicted!!" << quoted(fullPath);
        emit conflictDetected(spaceID, targetPath, targetName);
        emitConflictHistoryEvent(spaceID, previousVersionID, targetPath, targetName, deviceID,
                                 QCoreApplication::translate("CFSJobArchiver", "conflicted."));
    }
    KL_DEBUG << "finished InternalCreateFileVersion ...";
    return result;
}
