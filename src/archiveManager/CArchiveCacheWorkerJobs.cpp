// The archive check and the clean-ups of the archive cache worker.

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPair>

#include "KL2DataModules/CExternalSpaceController.h"
#include "KL2Interfaces/CModuleTypes.h"
#include "archiveManager/CArchiveCacheWorker.h"
#include "archiveManager/CArchiveManager.h"
#include "core/CWatchDogSpaceLocker.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "dbapi/CDBVersionEntry.h"
#include "fsapi/IFSOperations.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
constexpr quint32 kWorkerModule = CModuleTypes::eArchiveManager;

// The column of the space rows that holds the global id and the one of the deleted mark.
constexpr int kSpaceGlobalIDColumn = 5;
constexpr int kSpaceDeletedColumn = 23;
} // namespace

bool CArchiveCacheWorker::checkArchive()
{
    KL_DEBUG << "processing checkArchive ...";
    KL_THROW_ASSERT(m_ArchiveManager);
    if (stopped())
        return false;
    return catchAndLog(CFailureLog("checkArchive"), false, [&] {
        emit checkArchiveStarted();
        CDBFileSystemAPI* db = getDBFileSystemAPI();
        QList<CDBVersionEntry> rows;
        // A failed read is no reason to hold the clean-up back: the next check reads again.
        if (db->getVersionsWithoutArchiveSizeOrArchiveTime(rows) && !rows.isEmpty()) {
            KL_DEBUG << "entries found to update archiveSize/archiveTime:" << rows.size();
            const quint32 total = quint32(rows.size());
            for (int i = 0; i < rows.size(); ++i) {
                if (stopped())
                    return false;
                const CDBVersionEntry& row = rows.at(i);
                const quint32 spaceID = row.m_SpaceID.toUInt();
                const QByteArray versionGlobalID = row.m_GlobalID.toByteArray();
                {
                    CWatchDogSpaceLocker lock(kWorkerModule, spaceID, true);
                    if (!lock.isLocked()) {
                        KL_CRITICAL << "failed to get lock, aborting ...";
                        return false;
                    }
                    emit m_ArchiveManager->busy(kWorkerModule, spaceID);
                    QString globalSpaceID;
                    if (!CExternalSpaceController::instance()->getGlobalIDForSpace(spaceID, globalSpaceID)) {
                        KL_CRITICAL << "failed to get globalSpaceID by ID" << spaceID;
                        return false;
                    }
                    const QString path = blobFile(globalSpaceID, versionGlobalID);
                    qint64 recorded = 0;
                    const QFileInfo blob(path);
                    if (!path.isEmpty() && blob.exists()) {
                        if (row.m_ArchiveSize.toLongLong() == -1) {
                            KL_DEBUG << "updating archiveSize for" << quoted(path);
                            const bool stored = catchAndLog(CFailureLog("setArchiveSizeByGlobalID"), false, [&] {
                                return db->setArchiveSizeByGlobalID(spaceID, versionGlobalID, blob.size());
                            });
                            if (stored)
                                recorded = blob.size();
                            else
                                KL_CRITICAL << "failed to update archiveSize" << spaceID << row.m_FileID.toUInt()
                                            << quoted(QString::fromLatin1(versionGlobalID)) << blob.size();
                        }
                        if (row.m_ArchiveTime.isNull() || !row.m_ArchiveTime.toDateTime().isValid()) {
                            KL_DEBUG << "updating archiveTime for" << quoted(path);
                            const QDateTime time = blob.lastModified().toUTC();
                            const bool stored = catchAndLog(CFailureLog("setArchiveTimeByGlobalID"), false, [&] {
                                return db->setArchiveTimeByGlobalID(spaceID, versionGlobalID, time);
                            });
                            if (!stored)
                                KL_CRITICAL << "failed to update archiveTime" << spaceID << row.m_FileID.toUInt()
                                            << quoted(QString::fromLatin1(versionGlobalID)) << time;
                        }
                    } else {
                        KL_CRITICAL << quoted(path) << "not found in fs !!!";
                    }
                    emit checkArchiveProgress(total, quint32(i + 1), recorded);
                }
                emit m_ArchiveManager->ready(kWorkerModule, spaceID);
            }
        }
        emit checkArchiveFinished();
        KL_DEBUG << "finished checkArchive ...";
        return true;
    });
}

bool CArchiveCacheWorker::cleanUpArchiveCache()
{
    KL_DEBUG << "processing cleanUpArchiveCache ...";
    KL_THROW_ASSERT(m_ArchiveManager);
    if (!m_ArchiveManager->isCacheEnabled())
        return true;
    return catchAndLog(CFailureLog("cleanUpArchiveCache"), false, [&] {
        if (!cleanUpTempDownloadFolder())
            KL_CRITICAL << "failed to cleanUpTempDownloadFolder ...";
        if (!cleanUpFragments())
            KL_CRITICAL << "cleanUpFragments failed.";
        qint64 archiveSize = 0;
        if (!getDBFileSystemAPI()->getArchiveSize(archiveSize)) {
            KL_CRITICAL << "failed to get archiveSize from db ...";
            return false;
        }
        const qint64 limit = m_ArchiveManager->getCacheSizeLimit();
        KL_DEBUG << "ArchiveSize:" << archiveSize << "ArchiveCacheSize:" << limit;
        if (limit >= archiveSize) {
            KL_DEBUG << "nothing to do ...";
            return true;
        }
        if (stopped())
            return false;
        emit cleanUpArchiveCacheStarted(archiveSize);
        qint64 runningSize = archiveSize;
        QList<CArchiveEviction::TRow> candidates;
        if (evictionCandidates(archiveSize, candidates)) {
            const QList<CArchiveEviction::TRow> rows = CArchiveEviction::select(candidates, archiveSize - limit);
            if (!rows.isEmpty())
                KL_DEBUG << "entries found to delete from archiveCache:" << rows.size();
            for (int i = 0; i < rows.size(); ++i) {
                if (stopped())
                    return false;
                if (!evict(rows.at(i), quint32(rows.size()), quint32(i + 1), runningSize))
                    return false;
            }
        }
        emit cleanUpArchiveCacheFinished(runningSize);
        KL_DEBUG << "finished cleanUpArchiveCache ...";
        return true;
    });
}

bool CArchiveCacheWorker::evictionCandidates(qint64 archiveSize, QList<CArchiveEviction::TRow>& rows)
{
    CDBFileSystemAPI* db = getDBFileSystemAPI();
    QList<CDBVersionEntry> entries;
    // Asked with a limit of 0 the database lists every version that may be
    // evicted at all; the groups are cut here, after the current versions are
    // out, so that they neither go nor count towards the excess.
    if (!db->getVersionsToDeleteFromArchiveCache(archiveSize, 0, entries))
        return false;
    QHash<QPair<quint32, quint32>, qint64> currentOfFile;
    for (const CDBVersionEntry& entry : entries) {
        CArchiveEviction::TRow row;
        row.spaceID = entry.m_SpaceID.toUInt();
        row.fileID = entry.m_FileID.toUInt();
        row.versionID = entry.m_ID.toUInt();
        row.globalID = entry.m_GlobalID.toByteArray();
        row.archiveSize = entry.m_ArchiveSize.toLongLong();
        row.archiveTime = entry.m_ArchiveTime.toDateTime();
        const QPair<quint32, quint32> file(row.spaceID, row.fileID);
        if (!currentOfFile.contains(file)) {
            quint32 current = 0;
            const bool known = catchAndLog(CFailureLog("getCurrentVersionID"), false,
                                           [&] { return db->getCurrentVersionID(row.spaceID, row.fileID, current, false); });
            // A file whose current version cannot be told keeps all its versions.
            currentOfFile.insert(file, known ? qint64(current) : -1);
        }
        const qint64 current = currentOfFile.value(file);
        if (current == -1 || current == qint64(row.versionID))
            continue;
        rows.append(row);
    }
    return true;
}

bool CArchiveCacheWorker::evict(const CArchiveEviction::TRow& row, quint32 total, quint32 position,
                                qint64& runningSize)
{
    CDBFileSystemAPI* db = getDBFileSystemAPI();
    IFSOperations* fs = getFSOperations();
    {
        CWatchDogSpaceLocker lock(kWorkerModule, row.spaceID, true);
        if (!lock.isLocked()) {
            KL_CRITICAL << "failed to get lock, aborting ...";
            return false;
        }
        emit m_ArchiveManager->busy(kWorkerModule, row.spaceID);
        QString globalSpaceID;
        if (!CExternalSpaceController::instance()->getGlobalIDForSpace(row.spaceID, globalSpaceID)) {
            KL_CRITICAL << "failed to get globalSpaceID by ID" << row.spaceID;
            return false;
        }
        // The file may have moved on to this version since the selection.
        quint32 current = 0;
        const bool known = catchAndLog(CFailureLog("getCurrentVersionID"), false,
                                       [&] { return db->getCurrentVersionID(row.spaceID, row.fileID, current, false); });
        const bool keep = !known || current == row.versionID;
        const bool unset = !keep && catchAndLog(CFailureLog("unsetArchived"), false,
                                                [&] { return db->unsetArchived(row.spaceID, row.globalID); });
        if (keep) {
            KL_DEBUG << "keeping current version" << row.spaceID << row.fileID << quoted(QString::fromLatin1(row.globalID));
        } else if (!unset) {
            KL_CRITICAL << "failed to unset archived in db" << row.spaceID << row.fileID
                        << quoted(QString::fromLatin1(row.globalID));
        } else {
            const QString path = blobFile(globalSpaceID, row.globalID);
            if (!path.isEmpty() && fs->fileExists(path)) {
                KL_DEBUG << "removing blob from archive" << quoted(path);
                if (catchAndLog(CFailureLog("deleteFile"), false, [&] { return fs->deleteFile(path, false); })) {
                    runningSize -= row.archiveSize;
                } else {
                    // No longer counted as archived: set aside so that nothing reads it as the version.
                    catchAndLog(CFailureLog("renameFile"), false, [&] {
                        return fs->renameFile(path, path + QStringLiteral("_cache_deleted"), true);
                    });
                    KL_CRITICAL << "failed to remove blob from archive" << quoted(path);
                }
            } else {
                KL_CRITICAL << quoted(path) << "not found in fs !!!";
            }
            emit cleanUpArchiveCacheProgress(total, position, row.archiveSize);
        }
    }
    emit m_ArchiveManager->ready(kWorkerModule, row.spaceID);
    return true;
}

bool CArchiveCacheWorker::cleanUpTempDownloadFolder()
{
    KL_DEBUG << "processing cleanUpTempDownloadFolder ...";
    if (stopped())
        return false;
    return catchAndLog(CFailureLog("cleanUpTempDownloadFolder failed."), false, [&] {
        IFSOperations* fs = getFSOperations();
        const QString folder = CArchiveManager::getArchivPath(true, false) + QStringLiteral("download/");
        if (fs->directoryExists(folder)) {
            KL_DEBUG << "cleaning up:" << quoted(folder);
            const bool deleted =
                catchAndLog(CFailureLog("deleteDirectory"), false, [&] { return fs->deleteDirectory(folder, true); });
            if (!deleted)
                KL_CRITICAL << "failed to delete:" << quoted(folder);
        }
        KL_DEBUG << "finished cleanUpTempDownloadFolder ...";
        return true;
    });
}

bool CArchiveCacheWorker::cleanUpFragments()
{
    KL_DEBUG << "processing cleanUpFragments ...";
    KL_THROW_ASSERT(m_ArchiveManager);
    QSet<QString> live;
    // Every space the database still holds counts, not only the active ones:
    // the folder of a space that is merely switched off is its archive.
    QList<QVariantList> spaces;
    const bool listed =
        catchAndLog(CFailureLog("getSpacesEntries"), false, [&] { return getDBFileSystemAPI()->getSpacesEntries(spaces); });
    QList<quint32> activeIDs;
    QStringList roots;
    QStringList activeGlobalIDs;
    if (!listed || !CExternalSpaceController::instance()->getActiveSpaces(activeIDs, roots, activeGlobalIDs)) {
        KL_CRITICAL << "error retrieving active spaces ...";
        return false;
    }
    for (const QVariantList& space : spaces) {
        if (space.size() <= kSpaceDeletedColumn) {
            KL_CRITICAL << "error getting globalSpaceID for space" << space.value(0).toUInt();
            return false;
        }
        if (space.at(kSpaceDeletedColumn).toInt() == 0)
            live.insert(space.at(kSpaceGlobalIDColumn).toString().toUpper());
    }
    for (const QString& globalID : activeGlobalIDs)
        live.insert(globalID.toUpper());
    KL_DEBUG << QStringList(live.values());

    const QString archive = CArchiveManager::getArchivPath(true, true);
    if (stopped())
        return false;
    // Blob folders lie directly in the archive folder; a fragment is always one of them.
    const QStringList names =
        QDir(archive).entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QStringList fragments;
    for (const QString& name : names) {
        if (stopped())
            return false;
        if (isFragmentName(name, live))
            fragments.append(archive + name);
    }
    KL_DEBUG << "fragements:" << fragments;
    if (fragments.isEmpty()) {
        KL_DEBUG << "nothing to do ...";
        return true;
    }
    emit cleanUpFragmentsStarted();
    emit m_ArchiveManager->busy(kWorkerModule, 0);
    const bool done = catchAndLog(CFailureLog("cleanUpFragments"), false, [&] {
        IFSOperations* fs = getFSOperations();
        for (const QString& fragment : fragments) {
            if (stopped())
                return false;
            if (!fs->directoryExists(fragment))
                continue;
            KL_DEBUG << "cleaning up fragment:" << quoted(fragment);
            const bool deleted =
                catchAndLog(CFailureLog("deleteDirectory"), false, [&] { return fs->deleteDirectory(fragment, true); });
            if (!deleted)
                KL_CRITICAL << "failed to delete:" << quoted(fragment);
        }
        return true;
    });
    if (!done)
        return false;
    emit m_ArchiveManager->ready(kWorkerModule, 0);
    emit cleanUpFragmentsFinished();
    KL_DEBUG << "finished cleanUpFragments ...";
    return true;
}
