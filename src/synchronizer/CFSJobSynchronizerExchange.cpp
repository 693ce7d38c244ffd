#include "synchronizer/CFSJobSynchronizer.h"

#include <QFile>
#include <QFileInfo>

#include "IniFile/CGlobalData.h"
#include "archiveManager/CArchiveManager.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "fsapi/CFSOperations.h"
#include "fsapi/CPathOperations.h"
#include "fsapi/FileSystemExceptions.h"
#include "misc/CSafePathComponent.h"
#include "synchronizer/CSynchronizer.h"
#include "threading/logging/createLogStream.h"

bool CFSJobSynchronizer::exchangeCurrentVersionInFS(
    quint32& spaceID, const QString& globalSpaceID, const QString& fileGlobalID, const QString& versionGlobalID,
    const QString& creatorDeviceID, bool& delay, CBlobConverter::TConvertError& error, const QString& rootPath,
    const QString& folderPath, const QString& fileName, const QByteArray& spaceKey, const bool& compressed,
    const QDateTime& created, const QDateTime& versionTime, const QDateTime& versionInFSTime,
    const qint64& versionInFSSize, bool update)
{
    // The ids name files in the archive and the exchange folders.
    if (!CSafePathComponent::isSafe(versionGlobalID) || !CSafePathComponent::isSafe(globalSpaceID)
        || !CSafePathComponent::isPlainName(fileName)) {
        KL_CRITICAL << "refusing exchange with unsafe ids or name:" << globalSpaceID << versionGlobalID << fileName;
        delay = false;
        return false;
    }
    const QString folder = CPathOperations::combineDirPath(rootPath, folderPath, false);
    const QString filePath = CPathOperations::buildPath(folder, fileName, QString(), false, false);
    if (!CSafePathComponent::isInside(rootPath, filePath)) {
        KL_CRITICAL << "refusing exchange outside the space:" << filePath;
        delay = false;
        return false;
    }
    const QString exchangeIn = CPathOperations::combineDirPath(rootPath, CGlobalData::getSpaceExchangeInFolder(), false);
    const QString exchangeOut =
        CPathOperations::combineDirPath(rootPath, CGlobalData::getSpaceExchangeOutFolder(), false);
    const QString converted = exchangeIn + versionGlobalID;
    bool convertedLeft = false;
    // Plain content must not stay behind in the exchange folder when the
    // exchange does not happen.
    auto dropConverted = [&] {
        if (convertedLeft && QFile::exists(converted) && !QFile::remove(converted)) {
            KL_CRITICAL << "could not remove converted content" << converted;
        }
    };
    try {
        QFileInfo onDisk(filePath);
        onDisk.setCaching(false);
        const bool readOnly = m_Synchronizer && m_Synchronizer->isReadOnlySpace(spaceID);
        if (onDisk.exists() && !versionInFSTime.isNull()) {
            CSyncLocalWork::TFileOnDisk disk;
            disk.size = onDisk.size();
            disk.modified = onDisk.lastModified();
            CSyncLocalWork::TRecord recorded;
            recorded.hasLiveRow = true;
            recorded.versionOnDisk = true;
            recorded.size = versionInFSSize;
            recorded.modified = versionInFSTime;
            if (CSyncLocalWork::isLocalWork(disk, recorded, CSyncLocalWork::eExactCopy, readOnly, false)) {
                KL_WARNING << "newer Version in FS found" << filePath;
                return true;
            }
        }
        const QString blob = CArchiveManager::getBlobPath(globalSpaceID, versionGlobalID, true, true) + versionGlobalID;
        if (!m_BlobConverter.blobToFile(blob, converted, spaceKey, compressed, true)) {
            error = m_BlobConverter.getLastError();
            CDBFileSystemAPI* db = getDBFileSystemAPI();
            convertedLeft = true;
            dropConverted();
            if (error == CBlobConverter::eSourceMissing) {
                KL_CRITICAL << "blob doesn't exists in archive -> reload" << versionGlobalID;
                delay = false;
                db->unsetArchived(spaceID, versionGlobalID.toLatin1());
                startReDownloadBlobByGlobalID(spaceID, fileGlobalID, fileName);
                return false;
            }
            if (error == CBlobConverter::eDecompressionFailed || error == CBlobConverter::eDecryptionFailed) {
                KL_CRITICAL << "failed to decrypt/uncompress file:" << versionGlobalID;
                delay = false;
                if (QFile::exists(blob)) {
                    KL_CRITICAL << "renaming broken blob in archive" << versionGlobalID;
                    getFSOperations()->renameFile(blob, blob + QStringLiteral("_corrupted"), true);
                }
                db->unsetArchived(spaceID, versionGlobalID.toLatin1());
                db->setCorrupted(spaceID, versionGlobalID.toLatin1());
                createBlobErrorEvent(spaceID, versionGlobalID, folderPath, fileName, creatorDeviceID, tr("corrupted."));
                return false;
            }
            delay = true;
            KL_CRITICAL << "convert blob error:" << int(error);
            return false;
        }
        convertedLeft = true;
        CFSOperations* fs = getFSOperations();
        if (!fs->setTimeStamps(converted, created, versionTime, versionTime, false)) {
            KL_CRITICAL << "failed to set timestamps" << versionGlobalID;
            delay = true;
            dropConverted();
            return false;
        }
        if (!fs->safeExchangeFile(exchangeIn, exchangeOut, folder, versionGlobalID, fileName, created, versionTime)) {
            KL_CRITICAL << "failed to exchange file" << folder << fileName;
            delay = true;
            dropConverted();
            return false;
        }
        convertedLeft = false;
        if (!update)
            return true;
        CDBFileSystemAPI* db = getDBFileSystemAPI();
        if (!db->setCurrentVersionInFS(spaceID, versionGlobalID.toLatin1())) {
            KL_CRITICAL << "failed to update current version in fs entry for file" << fileGlobalID;
            delay = true;
            return false;
        }
        quint64 fsID = 0;
        if (!fs->getFSID(filePath, fsID)) {
            KL_CRITICAL << "failed to get FSID for file" << fileGlobalID;
            delay = true;
            return false;
        }
        if (!db->setFSID(spaceID, fileGlobalID.toLatin1(), fsID)) {
            KL_CRITICAL << "failed to update FSID for file" << fileGlobalID;
            delay = true;
            return false;
        }
        return true;
    } catch (Exceptions::FileSystemException* exception) {
        if (exception) {
            KL_CRITICAL << exception->what();
            delete exception;
        } else {
            KL_CRITICAL << "catched FileSystemException (null pointer)";
        }
        dropConverted();
        error = CBlobConverter::eCopyFailed;
        delay = true;
        return false;
    }
}
