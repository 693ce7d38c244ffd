// The comparison of a space's rows with its disk: the run around the pairing,
// the directory pairing and the file pairing.

#include "scanner/CScanJobWorker.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "IniFile/CIniFileSettings.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "KL2DataModules/CRightMap.h"
#include "KL2Interfaces/CModuleTypes.h"
#include "archiveManager/CArchiveManager.h"
#include "archiver/CArchiveJob.h"
#include "archiver/CFileSystemScanJob.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "fsFilter/CFileSystemFilter.h"
#include "fsapi/CFSOperations.h"
#include "scanner/CScanDiskListing.h"
#include "scanner/CScanner.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"
#include "threading/threads/CBasicThread.h"

namespace
{
// Folders, files, hidden and special entries; no links, no "." or "..". The
// sum 4875 stands for these where the skip of "." and ".." was bit 0x1000; the
// bits of today's QDir are named, or every folder's "." and ".." would reach
// the filter and be reported as invalid names.
const QDir::Filters kEqualizeWalkFilters = QDir::Dirs | QDir::Files | QDir::NoSymLinks | QDir::Hidden | QDir::System |
                                 QDir::NoDotAndDotDot;
constexpr int kEqualizeFilterModule = 2;
constexpr quint32 kCreator = CModuleTypes::eScanner;

// The deletions found below folders the walk could not read are dropped:
// that the disk listed nothing there is no news of the entries.
void holdBackDeletionsBelow(const QStringList& folders, QList<CArchiveJob*>& deletions)
{
    if (folders.isEmpty())
        return;
    for (int i = 0; i < deletions.size();) {
        CArchiveJob* job = deletions.at(i);
        const bool below = std::any_of(folders.cbegin(), folders.cend(), [job](const QString& folder) {
            return job->getSourcePath().startsWith(folder);
        });
        if (!below) {
            ++i;
            continue;
        }
        KL_WARNING << "not deleting" << quoted(job->getSourcePath() + job->getSourceName())
                   << "below a skipped folder";
        IGuardedEmit::releaseConnection(deletions.takeAt(i));
    }
}

QString folderText(const CKLFileInfo& info)
{
    return info.m_Path + info.m_Name + QLatin1Char('/');
}

bool samePlace(const CKLFileInfo& a, const CKLFileInfo& b)
{
    return a.m_Path == b.m_Path && a.m_Name == b.m_Name;
}

void releaseAll(TJobList& jobs)
{
    for (CArchiveJob* job : qAsConst(jobs))
        IGuardedEmit::releaseConnection(job);
    jobs.clear();
}

// Everything one run holds, released on every way out of it.
struct TRun
{
    CFileSystemScanJob* m_Job = nullptr;
    TFileInfoList m_FSDirs, m_DBDirs, m_FSFiles, m_DBFiles;
    TJobList m_DirsCreated, m_DirsDeleted, m_DirsRenamed, m_DirsMoved, m_DirsMovedAndRenamed, m_DirsReplaced;
    TJobList m_FilesCreated, m_FilesModified, m_FilesDeleted, m_FilesRenamed, m_FilesMoved, m_FilesMovedAndRenamed;
    TChangedPaths m_ChangedPaths;
    TDeletedPaths m_DeletedPaths;

    ~TRun()
    {
        for (TJobList* list : {&m_DirsCreated, &m_DirsDeleted, &m_DirsRenamed, &m_DirsMoved, &m_DirsMovedAndRenamed,
                               &m_DirsReplaced, &m_FilesCreated, &m_FilesModified, &m_FilesDeleted, &m_FilesRenamed,
                               &m_FilesMoved, &m_FilesMovedAndRenamed})
            releaseAll(*list);
        IGuardedEmit::releaseConnection(m_Job);
    }
};

bool stopRequested()
{
    return !CBasicThread::isCurrentThreadRunning();
}

// The deletion, among the deleted jobs, of what a creation makes again
// under the same path and name; -1 when there is none.
int deletionOf(const TJobList& deleted, const CArchiveJob* created)
{
    for (int d = 0; d < deleted.size(); ++d) {
        if (deleted.at(d)->getSourcePath() == created->getTargetPath()
            && deleted.at(d)->getSourceName() == created->getTargetName())
            return d;
    }
    return -1;
}

void sortByPath(TJobList& jobs)
{
    if (jobs.size() > 1)
        std::stable_sort(jobs.begin(), jobs.end(), CArchiveJob::pathSortLessThan);
}

// An entry pair of one FSID that neither pairing settled: the side holding
// duplicates of the FSID gives all of them up first, then the other side's
// entry; with no duplicates, the row is deleted and the disk entry created.
// What is left on either side afterwards is new or deleted.
template <class TDelete, class TCreate>
void settleUnpaired(bool dupD, bool dupF, int dbEnd, int fsEnd, const TFileInfoList& db, const TFileInfoList& fs,
                    TDelete&& deleteFirst, TCreate&& createFirst)
{
    const auto deleted = [&]() {
        KL_CRITICAL << "regarding as deleted ..." << quoted(CScanJobWorker::fileInfoToString(db.first()));
        deleteFirst();
    };
    const auto created = [&]() {
        KL_CRITICAL << "regarding as created ..." << quoted(CScanJobWorker::fileInfoToString(fs.first()));
        createFirst();
    };
    if (dupD && !dupF) {
        for (int i = 0; i < dbEnd; ++i)
            deleted();
        created();
    } else if (dupF && !dupD) {
        for (int i = 0; i < fsEnd; ++i)
            created();
        deleted();
    } else {
        deleted();
        created();
    }
}

template <class TDelete, class TCreate>
void settleRest(const TFileInfoList& db, const TFileInfoList& fs, TDelete&& deleteFirst, TCreate&& createFirst)
{
    while (!fs.isEmpty()) {
        KL_DEBUG << "found newly created ..." << quoted(CScanJobWorker::fileInfoToString(fs.first()));
        createFirst();
    }
    while (!db.isEmpty()) {
        KL_DEBUG << "found deleted ..." << quoted(CScanJobWorker::fileInfoToString(db.first()));
        deleteFirst();
    }
}
} // namespace

bool CScanJobWorker::equalize(int /*unused*/, CFileSystemScanJob* job)
{
    if (!job) {
        KL_DEBUG << "leaving equalize ...\n";
        return true;
    }
    const bool done = equalizeRun(job);
    if (done) {
        KL_DEBUG << "leaving equalize ...\n";
    }
    return done;
}

bool CScanJobWorker::equalizeRun(CFileSystemScanJob* scanJob)
{
    TRun run;
    run.m_Job = scanJob;
    const quint32 spaceID = scanJob->m_SpaceID;
    const QString spaceRoot = scanJob->m_SpacePath;
    const QString scanDir = scanJob->m_ScanDir;
    const QByteArray globalID = scanJob->m_SpaceGlobalID;
    CExternalSpaceController* spaces = CExternalSpaceController::instance();

    quint32 rights = 0;
    if (!spaces->getRightsForSpace(spaceID, rights)) {
        KL_CRITICAL << "failed to get local user rights for space with id" << spaceID;
        return false;
    }
    if ((rights & CRightMap::eFileChange) == 0) {
        KL_CRITICAL << "aborting scan for readonly space with id" << spaceID;
        return false;
    }
    auto deactivated = [&]() {
        if (m_Scanner && m_Scanner->isSpaceExcluded(spaceID)) {
            KL_WARNING << "aborting scanJob for deactivated space with id" << spaceID;
            return true;
        }
        return false;
    };
    if (deactivated())
        return false;
    if (scanJob->m_ScanAfterFailure) {
        KL_CRITICAL << "scanning after failure ...";
    }
    KL_DEBUG << "start equalize ...";
    KL_DEBUG << CFileSystemScanJob::jobCreatorText(scanJob->m_JobCreator);
    const bool alwaysVersion = CIniFileSettings::instance()->getAlwaysCreateVersionForReplacedFiles() != 0;
    KL_DEBUG << "SpacePath:" << spaceRoot;
    KL_DEBUG << "ScanDir:" << scanDir;
    KL_DEBUG << "SpaceID:" << spaceID;
    KL_DEBUG << "GlobalSpaceID:" << QString::fromLatin1(globalID);
    KL_DEBUG << "AlwaysCreateVersionForReplacedFiles:" << (alwaysVersion ? "true" : "false");
    if (stopRequested())
        return false;

    // A root that is gone, not mounted or unreadable lists nothing; read as
    // the truth, that would delete every entry of the space for every member.
    if (!spaceRootUsable(spaceID, scanDir)) {
        KL_CRITICAL << "space root missing or unreadable, not scanning space" << spaceID << quoted(scanDir);
        return false;
    }

    // The disk is listed while the rows are read.
    CScanDiskListing listing(scanDir, spaceRoot, CFileSystemFilter::instance()->getSpaceFilter(spaceID),
                             kEqualizeWalkFilters, kEqualizeFilterModule, getFSOperations());
    listing.start();

    bool fatMode = false;
    QByteArray spaceKey;
    bool haveKey = true;
    const bool read = catchAndLog("getAllDirsForEqualize/getAllFilesForEqualize failed.", [&]() {
        QString fileSystem;
        if (getDBFileSystemAPI()->getSpaceFileSystemType(spaceID, fileSystem) && !fileSystem.isEmpty()) {
            fatMode = fileSystem.toUpper().contains(QLatin1String("FAT"));
            KL_DEBUG << "FileSystem:" << fileSystem;
        }
        if (!spaces->getSpaceKeyForSpace(spaceID, spaceKey)) {
            KL_CRITICAL << "failed to get spaceKey for space:" << spaceID;
            haveKey = false;
            return;
        }
        getDBFileSystemAPI()->getAllDirsForEqualize(spaceID, run.m_DBDirs);
        getDBFileSystemAPI()->getAllFilesForEqualize(spaceID, run.m_DBFiles);
    });
    if (!read || !haveKey)
        return false;

    const bool listed = listing.take(run.m_FSDirs, run.m_FSFiles);
    if (stopRequested())
        return false;
    if (!listed) {
        KL_CRITICAL << "error retrieving file system infos, cancelling ...";
        return false;
    }
    // A folder that could not be read tells nothing about what it holds: its
    // rows stay as they are until a later run can read it.
    QStringList skippedFolders;
    for (const auto& folder : listing.unreadableFolders()) {
        KL_CRITICAL << "skipped folder" << quoted(folder.first) << "of space" << spaceID << "reason:" << folder.second;
        skippedFolders.append(folder.first);
    }
    // An unmounted mount point is an empty folder: with rows in the
    // database, an empty root is not taken as the deletion of everything.
    if (run.m_FSDirs.isEmpty() && run.m_FSFiles.isEmpty() && (!run.m_DBDirs.isEmpty() || !run.m_DBFiles.isEmpty())) {
        KL_CRITICAL << "space root is empty while the database lists" << run.m_DBDirs.size() << "dirs and"
                    << run.m_DBFiles.size() << "files, not scanning space" << spaceID << quoted(scanDir);
        return false;
    }

    if (stopRequested())
        return false;
    KL_DEBUG << "found files in fs:" << run.m_FSFiles.size();
    KL_DEBUG << "found files in db:" << run.m_DBFiles.size();
    KL_DEBUG << "found dirs in fs:" << run.m_FSDirs.size();
    KL_DEBUG << "found dirs in db:" << run.m_DBDirs.size();

    if (stopRequested() || deactivated())
        return false;
    equalizeDirectories(spaceID, globalID, spaceRoot, run.m_FSDirs, run.m_DBDirs, run.m_DirsCreated, run.m_DirsDeleted,
                        run.m_DirsRenamed, run.m_DirsMoved, run.m_DirsMovedAndRenamed, run.m_ChangedPaths,
                        run.m_DeletedPaths);
    holdBackDeletionsBelow(skippedFolders, run.m_DirsDeleted);

    if (stopRequested())
        return false;
    // A folder removed and made again under its name is one creation, and
    // its files are compared one by one rather than covered by a deletion.
    sortByPath(run.m_DirsCreated);
    sortByPath(run.m_DirsDeleted);
    for (int c = 0; c < run.m_DirsCreated.size();) {
        CArchiveJob* created = run.m_DirsCreated.at(c);
        const int match = deletionOf(run.m_DirsDeleted, created);
        if (match < 0) {
            ++c;
            continue;
        }
        run.m_DirsReplaced.append(run.m_DirsCreated.takeAt(c));
        run.m_DeletedPaths.remove(CPath(created->getTargetPath() + created->getTargetName() + QLatin1Char('/')));
        IGuardedEmit::releaseConnection(run.m_DirsDeleted.takeAt(match));
    }
    sortByPath(run.m_DirsReplaced);

    if (stopRequested() || deactivated())
        return false;
    equalizeFiles(spaceID, globalID, spaceRoot, spaceKey, run.m_ChangedPaths, run.m_DeletedPaths, run.m_FSFiles,
                  run.m_DBFiles, run.m_FilesCreated, run.m_FilesModified, run.m_FilesDeleted, run.m_FilesRenamed,
                  run.m_FilesMoved, run.m_FilesMovedAndRenamed, fatMode);
    holdBackDeletionsBelow(skippedFolders, run.m_FilesDeleted);

    if (stopRequested())
        return false;
    if (CIniFileSettings::instance()->getAlwaysCreateVersionForReplacedFiles() != 0) {
        for (int c = 0; c < run.m_FilesCreated.size();) {
            CArchiveJob* created = run.m_FilesCreated.at(c);
            const int match = deletionOf(run.m_FilesDeleted, created);
            if (match < 0) {
                ++c;
                continue;
            }
            CArchiveJob* deleted = run.m_FilesDeleted.takeAt(match);
            run.m_FilesCreated.removeAt(c);
            CArchiveJob* modify = CArchiveJob::createModifyFileJob(
                spaceID, deleted->getSourceFSID(), kCreator, created->getTargetPath(), created->getTargetName(),
                created->getTargetFSID(), created->getSize(), created->getCreated());
            modify->setFileID(deleted->getFileID());
            run.m_FilesModified.append(modify);
            IGuardedEmit::releaseConnection(deleted);
            IGuardedEmit::releaseConnection(created);
        }
    }

    if (stopRequested() || deactivated())
        return false;

    const QList<QPair<const char*, TJobList*>> emission = {
        {"FilesDeleted:", &run.m_FilesDeleted},
        {"DirsCreated:", &run.m_DirsCreated},
        {"FilesRenamed:", &run.m_FilesRenamed},
        {"FilesMoved:", &run.m_FilesMoved},
        {"FilesMovedAndRenamed:", &run.m_FilesMovedAndRenamed},
        {"DirsDeleted:", &run.m_DirsDeleted},
        {"DirsRenamed:", &run.m_DirsRenamed},
        {"DirsMoved:", &run.m_DirsMoved},
        {"DirsMovedAndRenamed:", &run.m_DirsMovedAndRenamed},
        {"DirsReplaced:", &run.m_DirsReplaced},
        {"FilesCreated:", &run.m_FilesCreated},
        {"FilesModified:", &run.m_FilesModified},
    };
    for (const auto& group : emission) {
        KL_DEBUG << group.first << group.second->size();
        while (!group.second->isEmpty()) {
            CArchiveJob* job = group.second->takeFirst();
            job->setIsScanAfterFailure(scanJob->m_ScanAfterFailure);
            emitArchiveJob(job);
        }
    }
    return true;
}

void CScanJobWorker::equalizeDirectories(quint32 spaceID, const QByteArray& /*globalSpaceID*/,
                                         const QString& /*spaceRoot*/, TFileInfoList& fsDirs, TFileInfoList& dbDirs,
                                         TJobList& created, TJobList& deleted, TJobList& renamed, TJobList& moved,
                                         TJobList& movedAndRenamed, TChangedPaths& changedPaths,
                                         TDeletedPaths& deletedPaths)
{
    KL_THROW_ASSERT(created.isEmpty());
    KL_THROW_ASSERT(deleted.isEmpty());
    KL_THROW_ASSERT(renamed.isEmpty());
    KL_THROW_ASSERT(moved.isEmpty());
    KL_THROW_ASSERT(movedAndRenamed.isEmpty());
    KL_THROW_ASSERT(changedPaths.isEmpty());
    KL_THROW_ASSERT(deletedPaths.isEmpty());

    auto recordCreation = [&](int index) {
        const CKLFileInfo r = fsDirs.takeAt(index);
        created.append(CArchiveJob::createDirectoryJob(spaceID, r.m_FSID, kCreator, r.m_Path, r.m_Name, r.m_Created));
    };
    auto recordDeletion = [&](int index) {
        const CKLFileInfo r = dbDirs.takeAt(index);
        deletedPaths.insert(CPath(folderText(r)));
        CArchiveJob* job = CArchiveJob::createDeleteDirectoryJob(spaceID, r.m_FSID, kCreator, r.m_Path, r.m_Name,
                                                                 QDateTime::currentDateTimeUtc());
        job->setFileID(r.m_FileID);
        deleted.append(job);
    };
    // The records after the first one that share its FSID, as indices.
    auto sameFSIDRun = [](const TFileInfoList& list) {
        int end = 1;
        while (end < list.size() && list.at(end).m_FSID == list.first().m_FSID)
            ++end;
        return end;
    };
    auto findAt = [](const TFileInfoList& list, int from, int end, const CKLFileInfo& place) {
        for (int i = from; i < end; ++i) {
            if (samePlace(list.at(i), place))
                return i;
        }
        return -1;
    };

    while (CBasicThread::isCurrentThreadRunning() && !fsDirs.isEmpty() && !dbDirs.isEmpty()) {
        const CKLFileInfo& f = fsDirs.first();
        const CKLFileInfo& d = dbDirs.first();
        if (f.m_FSID < d.m_FSID) {
            KL_DEBUG << "found newly created ..." << quoted(fileInfoToString(f));
            recordCreation(0);
            continue;
        }
        if (f.m_FSID > d.m_FSID) {
            KL_DEBUG << "found deleted ..." << quoted(fileInfoToString(d));
            recordDeletion(0);
            continue;
        }
        if (samePlace(f, d)) {
            fsDirs.removeFirst();
            dbDirs.removeFirst();
            continue;
        }
        const int fsEnd = sameFSIDRun(fsDirs);
        const int dbEnd = sameFSIDRun(dbDirs);
        const bool dupF = fsEnd > 1;
        const bool dupD = dbEnd > 1;
        if (!dupF && !dupD) {
            CArchiveJob* job = nullptr;
            if (f.m_Name == d.m_Name) {
                KL_DEBUG << "found move ..." << quoted(fileInfoToString(f)) << quoted(fileInfoToString(d));
                job = CArchiveJob::createMoveDirectoryJob(spaceID, d.m_FSID, kCreator, d.m_Path, f.m_Path, d.m_Name);
                moved.append(job);
            } else if (f.m_Path == d.m_Path) {
                KL_DEBUG << "found rename ..." << quoted(fileInfoToString(f)) << quoted(fileInfoToString(d));
                job = CArchiveJob::createRenameDirectoryJob(spaceID, d.m_FSID, kCreator, d.m_Path, d.m_Name,
                                                            f.m_Name);
                renamed.append(job);
            } else {
                KL_DEBUG << "found move and rename ..." << quoted(fileInfoToString(f)) << quoted(fileInfoToString(d));
                job = CArchiveJob::createMoveAndRenameDirectoryJob(spaceID, d.m_FSID, kCreator, d.m_Path, f.m_Path,
                                                                   d.m_Name, f.m_Name);
                movedAndRenamed.append(job);
            }
            job->setFileID(d.m_FileID);
            changedPaths.insert(TChangedPath{folderText(d), folderText(f)});
            fsDirs.removeFirst();
            dbDirs.removeFirst();
            continue;
        }
        if (dupD) {
            const int match = findAt(dbDirs, 1, dbEnd, f);
            if (match > 0) {
                dbDirs.removeAt(match);
                fsDirs.removeFirst();
                continue;
            }
        }
        if (dupF) {
            const int match = findAt(fsDirs, 1, fsEnd, d);
            if (match > 0) {
                fsDirs.removeAt(match);
                dbDirs.removeFirst();
                continue;
            }
        }
        settleUnpaired(dupD, dupF, dbEnd, fsEnd, dbDirs, fsDirs, [&] { recordDeletion(0); },
                       [&] { recordCreation(0); });
    }
    settleRest(dbDirs, fsDirs, [&] { recordDeletion(0); }, [&] { recordCreation(0); });
}

void CScanJobWorker::equalizeFiles(quint32 spaceID, const QByteArray& globalSpaceID, const QString& spaceRoot,
                                   const QByteArray& spaceKey, const TChangedPaths& changedPaths,
                                   const TDeletedPaths& deletedPaths, TFileInfoList& fsFiles, TFileInfoList& dbFiles,
                                   TJobList& created, TJobList& modified, TJobList& deleted, TJobList& renamed,
                                   TJobList& moved, TJobList& movedAndRenamed, bool fatMode)
{
    KL_THROW_ASSERT(created.isEmpty());
    KL_THROW_ASSERT(deleted.isEmpty());
    KL_THROW_ASSERT(renamed.isEmpty());
    KL_THROW_ASSERT(moved.isEmpty());
    KL_THROW_ASSERT(movedAndRenamed.isEmpty());

    const QString compareFolder = compareFolderFor(spaceID);
    CFSOperations* operations = getFSOperations();
    bool prepared = false;
    catchAndLog("compareFolder failed.", [&]() {
        if (operations->directoryExists(compareFolder)) {
            if (!operations->cleanDirectory(compareFolder, true)) {
                KL_WARNING << "could not empty compareFolder:" << quoted(compareFolder);
            }
        } else {
            CArchiveManager::getTmpComparePath(true, true);
            if (!operations->createDirectory(compareFolder, QDateTime(), QDateTime(), QDateTime(), nullptr, false)
                && !operations->directoryExists(compareFolder)) {
                KL_CRITICAL << "could not create compareFolder:" << quoted(compareFolder);
                return;
            }
        }
        // Decrypted versions pass through this folder: nobody else may look in.
        QFile::setPermissions(compareFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        prepared = true;
    });
    if (!prepared)
        return;
    // However the pairing ends, no decrypted copy stays behind.
    struct TRemoveFolder
    {
        CFSOperations* m_Operations;
        QString m_Folder;
        ~TRemoveFolder()
        {
            catchAndLog("deleteDirectory failed.", [this]() {
                if (m_Operations->directoryExists(m_Folder) && !m_Operations->deleteDirectory(m_Folder, true)) {
                    KL_WARNING << "could not delete compare directory:" << quoted(m_Folder);
                }
            });
        }
    } removeFolder{operations, compareFolder};

    const bool hashCompare = CIniFileSettings::instance()->getHashCompareBlobs() != 0;

    auto unchanged = [&](const CKLFileInfo& r, const CKLFileInfo& s) {
        if (r.m_Size != s.m_Size)
            return false;
        if (hashCompare && !s.m_Fingerprint.isEmpty())
            return hashCompareFiles(spaceID, r, s, spaceRoot);
        if (fatMode)
            return qAbs(r.m_Modified.secsTo(s.m_Modified)) <= 2;
        return r.m_Modified == s.m_Modified;
    };
    auto sameContent = [&](const CKLFileInfo& r, const CKLFileInfo& s) {
        if (r.m_Size != s.m_Size)
            return false;
        if (hashCompare && !s.m_Fingerprint.isEmpty())
            return hashCompareFiles(spaceID, r, s, spaceRoot);
        return byteCompareFiles(spaceID, globalSpaceID, spaceKey, spaceRoot, compareFolder, r, s);
    };
    auto recordCreation = [&](int index) {
        const CKLFileInfo r = fsFiles.takeAt(index);
        created.append(
            CArchiveJob::createFileJob(spaceID, r.m_FSID, kCreator, r.m_Path, r.m_Name, r.m_Created, r.m_Size));
    };
    auto recordDeletion = [&](int index) {
        const CKLFileInfo s = dbFiles.takeAt(index);
        if (deletedPaths.contains(CPath(s.m_Path)))
            return;
        CArchiveJob* job = CArchiveJob::createDeleteFileJob(spaceID, s.m_FSID, kCreator, s.m_Path, s.m_Name,
                                                            QDateTime::currentDateTimeUtc());
        job->setFileID(s.m_FileID);
        deleted.append(job);
    };
    // Both records leave their lists.
    auto recordNewVersion = [&](int fsIndex, int dbIndex) {
        const CKLFileInfo r = fsFiles.takeAt(fsIndex);
        const CKLFileInfo s = dbFiles.takeAt(dbIndex);
        KL_DEBUG << "new file version found ..." << quoted(fileInfoToString(r)) << quoted(fileInfoToString(s));
        CArchiveJob* job = CArchiveJob::createModifyFileJob(spaceID, s.m_FSID, kCreator, r.m_Path, r.m_Name, r.m_FSID,
                                                            r.m_Size, r.m_Modified);
        job->setFileID(s.m_FileID);
        modified.append(job);
    };
    auto recordRelocation = [&](int fsIndex, int dbIndex) {
        const CKLFileInfo r = fsFiles.takeAt(fsIndex);
        const CKLFileInfo s = dbFiles.takeAt(dbIndex);
        CArchiveJob* job = nullptr;
        const bool folderMoved = changedPaths.contains(TChangedPath{s.m_Path, r.m_Path});
        if (r.m_Name == s.m_Name) {
            KL_DEBUG << "found move ..." << quoted(fileInfoToString(r)) << quoted(fileInfoToString(s));
            if (!folderMoved) {
                job = CArchiveJob::createMoveFileJob(spaceID, s.m_FSID, kCreator, s.m_Path, r.m_Path, s.m_Name);
                moved.append(job);
            }
        } else if (r.m_Path == s.m_Path) {
            KL_DEBUG << "found rename ..." << quoted(fileInfoToString(r)) << quoted(fileInfoToString(s));
            job = CArchiveJob::createRenameFileJob(spaceID, s.m_FSID, kCreator, s.m_Path, s.m_Name, r.m_Name);
            renamed.append(job);
        } else {
            KL_DEBUG << "found move and rename ..." << quoted(fileInfoToString(r)) << quoted(fileInfoToString(s));
            if (!folderMoved) {
                job = CArchiveJob::createMoveAndRenameFileJob(spaceID, s.m_FSID, kCreator, s.m_Path, r.m_Path,
                                                              s.m_Name, r.m_Name);
                movedAndRenamed.append(job);
            }
        }
        if (job)
            job->setFileID(s.m_FileID);
    };
    auto sameFSIDRun = [](const TFileInfoList& list) {
        int end = 1;
        while (end < list.size() && list.at(end).m_FSID == list.first().m_FSID)
            ++end;
        return end;
    };
    auto findAt = [](const TFileInfoList& list, int from, int end, const CKLFileInfo& place) {
        for (int i = from; i < end; ++i) {
            if (samePlace(list.at(i), place))
                return i;
        }
        return -1;
    };
    // The same place found among the neighbours: no job when unchanged, else a new version.
    auto pairAtPlace = [&](int fsIndex, int dbIndex, const CKLFileInfo& logged) {
        if (unchanged(fsFiles.at(fsIndex), dbFiles.at(dbIndex))) {
            KL_DEBUG << "exact match found ..." << quoted(fileInfoToString(logged));
            fsFiles.removeAt(fsIndex);
            dbFiles.removeAt(dbIndex);
        } else {
            recordNewVersion(fsIndex, dbIndex);
        }
    };

    while (CBasicThread::isCurrentThreadRunning() && !fsFiles.isEmpty() && !dbFiles.isEmpty()) {
        // The heads are read in place: every branch below is done with them
        // before it takes them out of their lists.
        const CKLFileInfo& f = fsFiles.constFirst();
        const CKLFileInfo& d = dbFiles.constFirst();
        if (f.m_FSID < d.m_FSID) {
            KL_DEBUG << "found newly created ..." << quoted(fileInfoToString(f));
            recordCreation(0);
            continue;
        }
        if (f.m_FSID > d.m_FSID) {
            KL_DEBUG << "found deleted ..." << quoted(fileInfoToString(d));
            recordDeletion(0);
            continue;
        }
        if (samePlace(f, d)) {
            if (unchanged(f, d)) {
                fsFiles.removeFirst();
                dbFiles.removeFirst();
            } else {
                recordNewVersion(0, 0);
            }
            continue;
        }
        const int fsEnd = sameFSIDRun(fsFiles);
        const int dbEnd = sameFSIDRun(dbFiles);
        const bool dupF = fsEnd > 1;
        const bool dupD = dbEnd > 1;
        if (!dupF && !dupD) {
            recordRelocation(0, 0);
            continue;
        }
        if (dupD) {
            const int match = findAt(dbFiles, 1, dbEnd, f);
            if (match > 0) {
                pairAtPlace(0, match, f);
                continue;
            }
        }
        if (dupF) {
            const int match = findAt(fsFiles, 1, fsEnd, d);
            if (match > 0) {
                pairAtPlace(match, 0, fsFiles.at(match));
                continue;
            }
        }
        if (dupD) {
            int match = -1;
            for (int i = 0; i < dbEnd && match < 0; ++i) {
                if (sameContent(f, dbFiles.at(i)))
                    match = i;
            }
            if (match >= 0) {
                recordRelocation(0, match);
                continue;
            }
        }
        if (dupF) {
            int match = -1;
            for (int i = 0; i < fsEnd && match < 0; ++i) {
                if (sameContent(fsFiles.at(i), d))
                    match = i;
            }
            if (match >= 0) {
                recordRelocation(match, 0);
                continue;
            }
        }
        settleUnpaired(dupD, dupF, dbEnd, fsEnd, dbFiles, fsFiles, [&] { recordDeletion(0); },
                       [&] { recordCreation(0); });
    }
    settleRest(dbFiles, fsFiles, [&] { recordDeletion(0); }, [&] { recordCreation(0); });
}
