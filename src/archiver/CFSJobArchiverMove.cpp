#include "archiver/CFSJobArchiver.h"

#include <QFileInfo>

#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "KL2Interfaces/CModuleTypes.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "archiver/CArchiveJob.h"
#include "archiver/CFileSystemScanJob.h"
#include "dbapi/CDBFileEntryInfo.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "threading/exceptions/exceptionFrame.h"
#include "fsapi/CFSOperations.h"
#include "fsapi/CPathOperations.h"
#include "misc/CNameEquality.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"

namespace
{
bool entryIsDirectory(const CDBFileEntryInfo& entry)
{
    return (entry.m_Flags.toUInt() & 1u) != 0;
}
} // namespace

bool CFSJobArchiver::processMoveAndOrRenameJob()
{
    if (!m_CurrentJob)
        return false;
    KL_THROW_ASSERT(m_CurrentJob->isMoveAndOrRenameJob());
    KL_DEBUG << "processing MoveAndOrRenameJob ...";
    CArchiveJob* job = m_CurrentJob;
    KL_DEBUG << job->toString();
    const quint32 spaceID = job->getSpaceID();
    const bool isDirectory = job->isDir();
    const bool scanned = job->getIsScanAfterFailure();
    QList<AEvent*> events;
    QList<AEvent*> trashEvents;
    bool result = false;
    bool ended = false;
    auto scanAfterFailure = [&]() {
        generateScanJob(spaceID, scanned, true, QString(), 1, CFileSystemScanJob::eEqualize,
                        CFileSystemScanJob::eArchiver);
    };
    const bool normal = catchAndLog("processMoveAndOrRenameJob", [&]() {
        QString rootPath;
        QByteArray key;
        bool isFat = false;
        if (!m_SpaceDataCache.getSpaceData(spaceID, rootPath, key, isFat, getDBFileSystemAPI())) {
            KL_CRITICAL << "failed to find space root path" << spaceID;
            ended = true;
            return;
        }
        const QString sourceFolder = CPathOperations::combineDirPath(rootPath, job->getSourcePath(), false);
        const QString targetFolder = CPathOperations::combineDirPath(rootPath, job->getTargetPath(), false);
        const QString sourceFull = sourceFolder + job->getSourceName();
        const QString targetFull = targetFolder + job->getTargetName();
        const QByteArray deviceID = CGlobalData::instance()->getGlobalDeviceID().toLatin1();
        CFSOperations* fs = getFSOperations();
        CDBFileSystemAPI* db = getDBFileSystemAPI();

        // A rename that changes only letter case (or the normalisation form)
        // leaves one entry that both names find; the source is gone when only
        // the new spelling is listed.
        const bool caseOnly = sourceFull != targetFull && CNameEquality::same(sourceFull, targetFull);
        bool sourceExists = isDirectory ? fs->directoryExists(sourceFull) : fs->fileExists(sourceFull);
        if (caseOnly)
            sourceExists = QFileInfo(sourceFolder).isDir() &&
                           QDir(sourceFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                        QDir::NoDotAndDotDot).contains(job->getSourceName());
        const bool targetExists = isDirectory ? fs->directoryExists(targetFull) : fs->fileExists(targetFull);
        quint64 sourceFSID = 0;
        if (!isDirectory && sourceExists && !caseOnly && fs->getFSID(sourceFull, sourceFSID) &&
            sourceFSID != job->getTargetFSID()) {
            // Another file took the source's name at once (a swap through a
            // temporary name): whatever the other renames of the swap say,
            // each name now holds what the disk shows, recorded as its content.
            KL_WARNING << "source holds another file, recording both names ..." << sourceFull;
            queueFileRecord(job->getSourcePath(), job->getSourceName(), sourceFSID);
            if (targetExists)
                queueFileRecord(job->getTargetPath(), job->getTargetName(), 0);
            ended = true;
            return;
        }
        if (sourceExists || !targetExists) {
            KL_WARNING << "srcExists:" << (sourceExists ? "true" : "false") << "trgtExists:"
                       << (targetExists ? "true" : "false");
            scanAfterFailure();
            ended = true;
            return;
        }
        const QDateTime modified = QFileInfo(targetFull).lastModified().toUTC();
        quint32 sourceEntryID = 0;
        bool sourceEntryIsDirectory = isDirectory;
        if (!isDirectory &&
            !db->pathExists(spaceID, job->getSourcePath(), job->getSourceName(), sourceEntryID, sourceEntryIsDirectory,
                            false)) {
            // A rename from a name that was never recorded (the temporary name
            // of a swap): the file arrived at the target, and is recorded there.
            KL_WARNING << "source not in database, recording the target ..." << targetFull;
            queueFileRecord(job->getTargetPath(), job->getTargetName(), 0);
            ended = true;
            return;
        }
        quint64 fsIDInDB = 0;
        if (!db->isIdenticFileEntry(spaceID, job->getSourcePath(), job->getSourceName(), job->getTargetFSID(),
                                    isDirectory, fsIDInDB)) {
            KL_WARNING << "wrong rename job, db and fs entry not identic";
            scanAfterFailure();
            ended = true;
            return;
        }
        quint32 sourceID = 0;
        bool sourceIsDirectory = isDirectory;
        db->pathExists(spaceID, job->getSourcePath(), job->getSourceName(), sourceID, sourceIsDirectory, false);
        quint32 targetID = 0;
        bool targetIsDirectory = false;
        const bool targetInDB =
            db->pathExists(spaceID, job->getTargetPath(), job->getTargetName(), targetID, targetIsDirectory, false);
        job->setFileID(targetInDB ? targetID : 0);
        bool overwrite = false;
        if (targetInDB && targetID != sourceID) {
            CDBFileEntryInfo entry;
            // The user moved the object over another one of the same kind and
            // name: that entry is stale. It goes to the trash in the same
            // step as the move, instead of taking over the moved object's id.
            if (db->getFileEntryByLocalID(spaceID, targetID, entry) && entryIsDirectory(entry) == isDirectory &&
                entry.m_Name.toString() == job->getTargetName() && entry.m_FSID.toULongLong() != job->getTargetFSID() &&
                !multipleNamesExistsInFS()) {
                KL_WARNING << "found replaced file/dir ..." << targetFull;
                overwrite = true;
            } else {
                bool collision = false;
                if (!checkExistingPath(&collision, false)) {
                    if (!collision) {
                        KL_WARNING << "skipping rename/move ...";
                        ended = true;
                        return;
                    }
                    KL_WARNING << "name collision detected ..." << targetFull;
                    emit nameCollisionDetected(spaceID, job->getTargetPath(), job->getTargetName());
                    const QString conflictName = CPathOperations::createConflictName(
                        job->getTargetName(), modified, CGlobalData::instance()->getUserName());
                    if (!renameAside(targetFolder, job->getTargetName(), conflictName, isDirectory, rootPath)) {
                        KL_WARNING << "rename dir to handle nameclash failed -> scan";
                        scanAfterFailure();
                        ended = true;
                        return;
                    }
                    clearEventList(events);
                    KL_DEBUG << "finished MoveAndOrRenameJob ...";
                    result = true;
                    ended = true;
                    return;
                }
            }
        }
        result = runInTransaction(db->getConnection(), eRollBackOnFalse, [&]() -> bool {
            if (overwrite) {
                const QDateTime now = QDateTime::currentDateTimeUtc();
                const bool trashed =
                    isDirectory ? db->trashDirectory(spaceID, job->getTargetPath(), job->getTargetName(), now, deviceID,
                                                     trashEvents)
                                : db->trashFile(spaceID, job->getTargetPath(), job->getTargetName(), now, deviceID,
                                                trashEvents);
                if (!trashed)
                    return false;
            }
            switch (job->getType()) {
            case CArchiveJob::eRenameDirectory:
                return db->renameDirectory(spaceID, job->getSourcePath(), job->getSourceName(), job->getTargetName(),
                                           deviceID, events);
            case CArchiveJob::eMoveDirectory:
                return db->moveDirectory(spaceID, job->getSourcePath(), job->getTargetPath(), job->getTargetName(),
                                         deviceID, events);
            case CArchiveJob::eMoveAndRenameDirectory:
                return db->moveAndRenameDirectory(spaceID, job->getSourcePath(), job->getSourceName(),
                                                  job->getTargetPath(), job->getTargetName(), deviceID, events);
            case CArchiveJob::eRenameFile:
                return db->renameFile(spaceID, job->getSourcePath(), job->getSourceName(), job->getTargetName(),
                                      deviceID, events);
            case CArchiveJob::eMoveFile:
                return db->moveFile(spaceID, job->getSourcePath(), job->getTargetPath(), job->getTargetName(),
                                    deviceID, events);
            case CArchiveJob::eMoveAndRenameFile:
                return db->moveAndRenameFile(spaceID, job->getSourcePath(), job->getSourceName(),
                                             job->getTargetPath(), job->getTargetName(), deviceID, events);
            default:
                return false;
            }
        });
        if (result) {
            publishEvents(trashEvents);
            publishEvents(events);
            emit refreshDBPathInfo(spaceID, job->getSourcePath());
            emit refreshDBPathInfo(spaceID, job->getTargetPath());
            if (overwrite)
                signalRefreshTrash(spaceID);
        }
        clearEventList(trashEvents);
        clearEventList(events);
        ended = true;
    });
    if (!normal) {
        // The database and the disk disagree in a way this job cannot settle.
        clearEventList(trashEvents);
        clearEventList(events);
        catchAndLog("processMoveAndOrRenameJob", scanAfterFailure);
        KL_DEBUG << "finished MoveAndOrRenameJob ...";
        return false;
    }
    Q_UNUSED(ended);
    return result;
}

void CFSJobArchiver::queueFileRecord(const QString& path, const QString& name, quint64 fsID)
{
    if (!m_Archiver || !m_CurrentJob)
        return;
    CArchiveJob* record = CArchiveJob::createFileJob(m_CurrentJob->getSpaceID(), fsID, CModuleTypes::eArchiver, path,
                                                     name, QDateTime::currentDateTimeUtc(), -1);
    record->setIsScanAfterFailure(m_CurrentJob->getIsScanAfterFailure());
    m_Archiver->insertNewArchiveJob(record);
}

bool CFSJobArchiver::checkExistingPath(bool* collision, bool allowScan)
{
    if (collision)
        *collision = false;
    if (!m_CurrentJob)
        return false;
    KL_THROW_ASSERT(!m_CurrentJob->isDeleteJob());
    CArchiveJob* job = m_CurrentJob;
    const quint32 spaceID = job->getSpaceID();
    QString rootPath;
    if (!m_SpaceDataCache.getSpacePath(spaceID, rootPath, getDBFileSystemAPI()))
        return false;
    CDBFileEntryInfo entry;
    if (!getDBFileSystemAPI()->getFileEntryByLocalID(spaceID, job->getFileID(), entry))
        return false;
    const bool isDirInDB = entryIsDirectory(entry);
    if (isDirInDB != job->isDir()) {
        KL_WARNING << "isDirInFS:" << (job->isDir() ? "true" : "false") << "isDirInDB:"
                   << (isDirInDB ? "true" : "false");
        if (collision)
            *collision = true;
        return false;
    }
    if (entry.m_FSID.toULongLong() == job->getTargetFSID())
        return true;
    if (multipleNamesExistsInFS()) {
        KL_WARNING << "multiple names exists in fs ...";
        if (collision)
            *collision = true;
        return false;
    }
    if (entry.m_Name.toString() == job->getTargetName()) {
        KL_WARNING << "found replaced file/dir ...";
        const bool fileContent = job->getType() == CArchiveJob::eCreateFile || job->getType() == CArchiveJob::eModifyFile;
        CIniFileSettings* settings = CIniFileSettings::instance();
        if (fileContent && settings && settings->getAlwaysCreateVersionForReplacedFiles() == 0) {
            // The user wants a replaced file to start a history of its own:
            // the old entry goes to the trash in the same change that records
            // the new file, never alone (the others would only see a deletion).
            KL_DEBUG << "deleting db entry ...";
            m_ReplacedEntryID = job->getFileID();
            m_TrashReplacedEntry = true;
            return true;
        }
        if (fileContent) {
            // The entry takes the new file's id with the content it records
            // (or finds unchanged): set before, a retry after a delay would
            // take the other file for the recorded one.
            m_ReplacedEntryID = job->getFileID();
            return true;
        }
        if (!getDBFileSystemAPI()->setFSID(spaceID, job->getFileID(), job->getTargetFSID())) {
            KL_CRITICAL << "failed to update fsID ...";
        }
        return true;
    }
    KL_CRITICAL << "(nameInFS != nameInDB):" << job->getTargetName() << entry.m_Name.toString();
    if (allowScan)
        generateScanJob(spaceID, job->getIsScanAfterFailure(), true, QString(), 1, CFileSystemScanJob::eEqualize,
                        CFileSystemScanJob::eArchiver);
    return false;
}
