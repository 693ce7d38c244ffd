#include "synchronizer/CFSJobSynchronizer.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "KL2Interfaces/CModuleTypes.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "fsFilter/CFSFilter.h"
#include "fsFilter/CFileSystemFilter.h"
#include "fsapi/CPathOperations.h"
#include "synchronizer/CSynchronizer.h"
#include "threading/logging/createLogStream.h"

bool CFSJobSynchronizer::checkFSDirContentPaths(quint32 spaceID, const QString& rootPath, const QString& sourcePath,
                                                const QString& targetPath, QList<TPathAndName>& tooLongFolders,
                                                QList<TPathAndName>& tooLongFiles, QStringList& createdFiles,
                                                QStringList& modifiedFiles)
{
    tooLongFolders.clear();
    tooLongFiles.clear();
    createdFiles.clear();
    modifiedFiles.clear();
    bool result = true;
    QStringList tooLongPrefixes;
    CFSFilter* filter = CFileSystemFilter::instance()->getSpaceFilter(spaceID);
    const bool readOnly = m_Synchronizer && m_Synchronizer->isReadOnlySpace(spaceID);
    const QString source = QDir::cleanPath(sourcePath);
    const QString target = QDir::cleanPath(targetPath);

    auto underRecordedFolder = [&tooLongPrefixes](const QString& relativeParent) {
        for (const QString& prefix : qAsConst(tooLongPrefixes)) {
            if (relativeParent.startsWith(prefix))
                return true;
        }
        return false;
    };

    // Links are not followed: what lies behind one is not the space's.
    QDirIterator it(source,
                    QDir::Dirs | QDir::Files | QDir::NoSymLinks | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        QFileInfo entry = it.fileInfo();
        entry.setCaching(false);
        const QString parentOnDisk = entry.absolutePath();
        const QString below = parentOnDisk.mid(source.size());
        const QString targetParent = target + below;
        const QString relativeTarget = CPathOperations::makeSpaceRelativePath(rootPath, targetParent, false, true);
        const QString relativeParent = CPathOperations::makeSpaceRelativePath(rootPath, parentOnDisk, false, true);
        const bool isDirectory = entry.isDir();
        if (!CPathOperations::isPathTooLong(rootPath, relativeTarget, entry.fileName(), isDirectory))
            continue;
        KL_CRITICAL << "absolute path too long" << rootPath << relativeTarget << entry.fileName();
        if (isDirectory) {
            if (!underRecordedFolder(relativeParent)) {
                tooLongPrefixes << relativeParent + entry.fileName() + QLatin1Char('/');
                tooLongFolders << TPathAndName(relativeParent, entry.fileName());
            }
            continue;
        }
        if (!underRecordedFolder(relativeParent))
            tooLongFiles << TPathAndName(relativeParent, entry.fileName());
        if (readOnly)
            continue;
        qint32 type = 0;
        if (filter && filter->isExcludedInSpace(CModuleTypes::eWatcher, rootPath, parentOnDisk, entry.fileName(), false,
                                                type))
            continue;
        quint32 fileID = 0;
        CDBFileSystemAPI* db = getDBFileSystemAPI();
        if (!db->fileExists(spaceID, relativeParent, entry.fileName(), fileID, false)) {
            createdFiles << entry.absoluteFilePath();
            result = false;
            continue;
        }
        quint32 versionID = 0;
        qint64 size = 0;
        QDateTime created;
        QByteArray creator;
        QByteArray globalID;
        QByteArray fingerprint;
        if (!db->getCurrentVersionInFSEntryInfo(spaceID, fileID, versionID, size, created, creator, globalID,
                                                fingerprint)) {
            KL_CRITICAL << "failed to get currentVersionInFSInfo for file" << entry.absoluteFilePath();
            continue;
        }
        if (!created.isNull() && entry.size() != size) {
            KL_WARNING << "modified file found" << entry.absoluteFilePath();
            modifiedFiles << entry.absoluteFilePath();
            result = false;
        }
    }
    return result;
}
