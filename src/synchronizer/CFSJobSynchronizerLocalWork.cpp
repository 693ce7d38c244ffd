// The disk and database look-ups behind the local-work rule, the one walk over
// a folder's content that the deletion and folder handlers share, and the
// placeholder that stands for a file whose content is not on disk.

#include "synchronizer/CFSJobSynchronizer.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <cxxabi.h>
#include <exception>

#include "KL2Interfaces/CModuleTypes.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "fsFilter/CFSFilter.h"
#include "fsFilter/CFileSystemFilter.h"
#include "fsapi/CFSOperations.h"
#include "fsapi/CPathOperations.h"
#include "synchronizer/CSyncPlaceholder.h"
#include "synchronizer/CSynchronizer.h"
#include "threading/exceptions/CException.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
CSyncLocalWork::TFileOnDisk fileOnDiskOf(const QFileInfo& file)
{
    CSyncLocalWork::TFileOnDisk disk;
    disk.name = file.fileName();
    disk.size = file.size();
    disk.modified = file.lastModified();
    return disk;
}
} // namespace

void CFSJobSynchronizer::forEachEntryBelow(const QString& folder, const std::function<void(const QFileInfo&)>& visit)
{
    // Links are listed but never entered: what lies behind one is not the
    // space's.
    QDirIterator it(folder, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        QFileInfo entry = it.fileInfo();
        entry.setCaching(false);
        visit(entry);
    }
}

bool CFSJobSynchronizer::createPlaceholderFile(const QString& rootPath, const QString& path, const QDateTime& created,
                                               const QDateTime& modified, bool& made)
{
    made = false;
    if (!writesInsideSpace(rootPath, path))
        return false;
    QFileInfo existing(path);
    existing.setCaching(false);
    if (existing.exists() && existing.isFile() && !existing.isSymLink() && existing.size() == 0) {
        KL_DEBUG << "placeholder already there:" << quoted(path);
        return true;
    }
    const quint32 noAttributes = 0;
    made = getFSOperations()->createFile(path, created, modified, modified, &noAttributes);
    return made;
}

CSyncLocalWork::TRecord CFSJobSynchronizer::recordedVersionOnDisk(quint32 spaceID, quint32 fileID)
{
    CSyncLocalWork::TRecord record;
    record.hasLiveRow = true;
    quint32 versionID = 0;
    QByteArray creator;
    QByteArray globalID;
    QByteArray fingerprint;
    if (!getDBFileSystemAPI()->getCurrentVersionInFSEntryInfo(spaceID, fileID, versionID, record.size,
                                                              record.modified, creator, globalID, fingerprint)) {
        KL_CRITICAL << "failed to get currentVersionInFSInfo for file" << fileID;
        record.size = 0;
        record.modified = QDateTime();
    }
    record.versionOnDisk = !record.modified.isNull();
    return record;
}

bool CFSJobSynchronizer::holdsLocalWork(quint32 spaceID, quint32 fileID, const QString& diskPath)
{
    QFileInfo onDisk(diskPath);
    onDisk.setCaching(false);
    return CSyncLocalWork::isLocalWork(fileOnDiskOf(onDisk), recordedVersionOnDisk(spaceID, fileID),
                                       CSyncLocalWork::eExactCopy, false, false);
}

bool CFSJobSynchronizer::holdsLocalWork(quint32 spaceID, const QString& rootPath, const QFileInfo& file,
                                        CSyncLocalWork::TComparison comparison, CSyncLocalWork::TRecord* found)
{
    const CSyncLocalWork::TFileOnDisk disk = fileOnDiskOf(file);
    CSyncLocalWork::TRecord record;
    record.hasLiveRow = true;
    if (found)
        *found = record;
    // Decided without the database where the disk alone tells.
    if (CSyncPlaceholder::isPlaceholder(disk.name, disk.size))
        return false;
    const bool readOnly = m_Synchronizer && m_Synchronizer->isReadOnlySpace(spaceID);
    if (readOnly)
        return false;
    CFSFilter* filter = CFileSystemFilter::instance()->getSpaceFilter(spaceID);
    qint32 reason = 0;
    if (filter && filter->isExcludedInSpace(CModuleTypes::eWatcher, rootPath, file.absolutePath(), disk.name, false,
                                            reason))
        return false;
    const QString relativeParent = CPathOperations::makeSpaceRelativePath(rootPath, file.absolutePath(), false, true);
    try {
        quint32 fileID = 0;
        record.hasLiveRow = getDBFileSystemAPI()->fileExists(spaceID, relativeParent, disk.name, fileID, false);
        if (record.hasLiveRow)
            record = recordedVersionOnDisk(spaceID, fileID);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (CException* exception) {
        // A file where the database has a folder is no file it knows.
        KL_WARNING << exception->what();
        delete exception;
        record = CSyncLocalWork::TRecord();
    }
    if (found)
        *found = record;
    return CSyncLocalWork::isLocalWork(disk, record, comparison, false, false);
}

bool CFSJobSynchronizer::checkFSDirContentPaths(quint32 spaceID, const QString& rootPath, const QString& sourcePath,
                                                const QString& targetPath, QList<TPathAndName>& tooLongFolders,
                                                QList<TPathAndName>& tooLongFiles, QStringList& createdFiles,
                                                QStringList& modifiedFiles)
{
    tooLongFolders.clear();
    tooLongFiles.clear();
    createdFiles.clear();
    modifiedFiles.clear();
    QStringList tooLongPrefixes;
    const QString source = QDir::cleanPath(sourcePath);
    const QString target = QDir::cleanPath(targetPath);

    auto underRecordedFolder = [&tooLongPrefixes](const QString& relativeParent) {
        for (const QString& prefix : qAsConst(tooLongPrefixes)) {
            if (relativeParent.startsWith(prefix))
                return true;
        }
        return false;
    };

    forEachEntryBelow(source, [&](const QFileInfo& entry) {
        if (entry.isSymLink())
            return;
        const QString parentOnDisk = entry.absolutePath();
        const QString below = parentOnDisk.mid(source.size());
        const QString relativeTarget = CPathOperations::makeSpaceRelativePath(rootPath, target + below, false, true);
        const QString relativeParent = CPathOperations::makeSpaceRelativePath(rootPath, parentOnDisk, false, true);
        const bool isDirectory = entry.isDir();
        if (!CPathOperations::isPathTooLong(rootPath, relativeTarget, entry.fileName(), isDirectory))
            return;
        KL_CRITICAL << "absolute path too long" << rootPath << relativeTarget << entry.fileName();
        if (isDirectory) {
            if (!underRecordedFolder(relativeParent)) {
                tooLongPrefixes << relativeParent + entry.fileName() + QLatin1Char('/');
                tooLongFolders << TPathAndName(relativeParent, entry.fileName());
            }
            return;
        }
        if (!underRecordedFolder(relativeParent))
            tooLongFiles << TPathAndName(relativeParent, entry.fileName());
        CSyncLocalWork::TRecord record;
        if (!holdsLocalWork(spaceID, rootPath, entry, CSyncLocalWork::eFoundBelowFolder, &record))
            return;
        if (!record.hasLiveRow) {
            createdFiles << entry.absoluteFilePath();
        } else {
            KL_WARNING << "modified file found" << entry.absoluteFilePath();
            modifiedFiles << entry.absoluteFilePath();
        }
    });
    return createdFiles.isEmpty() && modifiedFiles.isEmpty();
}
