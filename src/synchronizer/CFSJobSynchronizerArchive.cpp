#include "synchronizer/CFSJobSynchronizer.h"

#include <QFile>

#include "KL2DataModules/CExternalSpaceController.h"
#include "archiveManager/CArchiveManager.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "misc/CSafePathComponent.h"
#include "threading/logging/createLogStream.h"

namespace
{
constexpr quint32 kContentNotDownloaded = 1;
constexpr quint32 kOnlyCurrentVersion = 2;
} // namespace

bool CFSJobSynchronizer::readDownloadContentMode(quint32 spaceID, quint32 fileID, quint32& mode,
                                                 QString& globalSpaceID)
{
    KL_DEBUG << "SpaceID:" << spaceID << "FileID:" << fileID;
    CExternalSpaceController* spaces = CExternalSpaceController::instance();
    mode = 0;
    if (!spaces->getDownloadContentForSpace(spaceID, mode)) {
        KL_CRITICAL << "no download content status for space" << spaceID;
        return false;
    }
    if (!spaces->getGlobalIDForSpace(spaceID, globalSpaceID)) {
        KL_CRITICAL << "could not retrieve globalID for space" << spaceID;
        return false;
    }
    return true;
}

bool CFSJobSynchronizer::checkAndHandleDownloadContentOnlyCurrent(quint32 spaceID, quint32 fileID)
{
    quint32 mode = 0;
    QString globalSpaceID;
    if (!readDownloadContentMode(spaceID, fileID, mode, globalSpaceID))
        return false;
    if ((mode & kOnlyCurrentVersion) == 0)
        return true;
    QList<QByteArray> versionIDs;
    CDBFileSystemAPI* db = getDBFileSystemAPI();
    if (!db->getNonCurrentVersionsToDeleteFromArchive(spaceID, fileID, versionIDs))
        return false;
    bool result = true;
    for (const QByteArray& id : qAsConst(versionIDs)) {
        const QString versionID = QString::fromLatin1(id);
        // The ids come from other members and name files of the archive.
        if (!CSafePathComponent::isSafe(versionID) || !CSafePathComponent::isSafe(globalSpaceID)) {
            KL_CRITICAL << "version or space id is no plain path component:" << globalSpaceID << versionID;
            result = false;
            continue;
        }
        const QString blob = CArchiveManager::getBlobPath(globalSpaceID, versionID, true, true) + versionID;
        KL_DEBUG << "removing from archive ..." << blob;
        if (!db->unsetArchived(spaceID, id)) {
            KL_CRITICAL << "C_SPACE_DOWNLOADCONTENT_ONLY_CURRENT: failed to unset archived in db" << spaceID
                        << versionID;
            result = false;
            continue;
        }
        if (QFile::exists(blob) && !QFile::remove(blob)) {
            // Renamed, it no longer counts as the version's content.
            QFile::rename(blob, blob + QStringLiteral("_non_current_deleted"));
            KL_CRITICAL << "failed to remove blob from archive" << blob;
            result = false;
        }
    }
    return result;
}

void CFSJobSynchronizer::startReDownloadBlob(quint32 spaceID, quint32 fileID, const QString& fileName)
{
    CExternalSpaceController* spaces = CExternalSpaceController::instance();
    quint32 syncState = 0;
    quint32 mode = 0;
    spaces->getSpaceSyncStateForSpace(spaceID, syncState);
    spaces->getDownloadContentForSpace(spaceID, mode);
    if (syncState != 0 || (mode & kContentNotDownloaded) != 0)
        return;
    QList<QByteArray> versionIDs;
    if (!getDBFileSystemAPI()->getAllUnarchivedVersionGlobalIDsByFileID(spaceID, fileID, versionIDs, false)) {
        KL_CRITICAL << "failed to get versionGlobalIDs for file" << spaceID << fileID << fileName;
        return;
    }
    if (mode & kOnlyCurrentVersion) {
        // Any other version would be dropped again on arrival, and the file
        // would stay without its content.
        quint32 currentID = 0;
        QByteArray currentGlobalID;
        if (!getDBFileSystemAPI()->getCurrentVersionID(spaceID, fileID, currentID, false)
            || !getDBFileSystemAPI()->getGlobalVersionIDByID(spaceID, currentID, currentGlobalID, false)) {
            KL_CRITICAL << "failed to get the current version of file" << spaceID << fileID << fileName;
            return;
        }
        if (!versionIDs.contains(currentGlobalID)) {
            KL_DEBUG << "current version already archived, nothing to download:" << QString::fromLatin1(currentGlobalID);
            return;
        }
        versionIDs = {currentGlobalID};
    }
    for (const QByteArray& id : qAsConst(versionIDs)) {
        KL_DEBUG << "starting reDownload for vid:" << QString::fromLatin1(id);
        emit doReDownloadBlob(spaceID, QString::fromLatin1(id), fileName);
    }
}

void CFSJobSynchronizer::startReDownloadBlobByGlobalID(quint32 spaceID, const QString& fileGlobalID,
                                                       const QString& fileName)
{
    quint32 versionID = 0;
    quint32 fileID = 0;
    QByteArray versionGlobalID;
    if (getDBFileSystemAPI()->getIDsByGlobalFileID(spaceID, fileGlobalID.toLatin1(), versionID, fileID,
                                                   versionGlobalID))
        startReDownloadBlob(spaceID, fileID, fileName);
}
