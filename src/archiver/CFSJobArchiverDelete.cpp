#include "archiver/CFSJobArchiver.h"

#include "IniFile/CGlobalData.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "archiver/CArchiveJob.h"
#include "archiver/CFileSystemScanJob.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "fsapi/CFSOperations.h"
#include "fsapi/CPathOperations.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"


bool CFSJobArchiver::trashStep(bool isDirectory, quint32 spaceID, const QString& path, const QString& name,
                               const QDateTime& deleted, QList<AEvent*>& events)
{
    const QByteArray deviceID = CGlobalData::instance()->getGlobalDeviceID().toLatin1();
    const bool result = isDirectory
                            ? getDBFileSystemAPI()->trashDirectory(spaceID, path, name, deleted, deviceID, events)
                            : getDBFileSystemAPI()->trashFile(spaceID, path, name, deleted, deviceID, events);
    publishEvents(events);
    emit refreshDBPathInfo(spaceID, path);
    signalRefreshTrash(spaceID);
    clearEventList(events);
    return result;
}

bool CFSJobArchiver::processDeleteJob()
{
    if (!m_CurrentJob)
        return false;
    KL_THROW_ASSERT(m_CurrentJob->isDeleteJob());
    KL_DEBUG << "processing DeleteFileJob ...";
    CArchiveJob* job = m_CurrentJob;
    const quint32 spaceID = job->getSpaceID();
    const bool isDirectory = job->isDir();
    const QString path = job->getSourcePath();
    const QString name = job->getSourceName();
    const QDateTime deleted = job->getTimeStamp();
    QList<AEvent*> events;
    bool result = false;
    bool finishedDirectly = false;
    catchAndLog("processDeleteJob", [&]() {
        QString rootPath;
        QByteArray key;
        bool isFat = false;
        // Without its root a space's entries would all look deleted.
        if (!m_SpaceDataCache.getSpaceData(spaceID, rootPath, key, isFat, getDBFileSystemAPI())) {
            KL_CRITICAL << "failed to find space root path" << spaceID;
            return;
        }
        const QString fullPath = CPathOperations::combineDirPath(rootPath, path, false) + name;
        KL_DEBUG << job->toString();
        CFSOperations* fs = getFSOperations();
        const bool exists = isDirectory ? fs->directoryExists(fullPath) : fs->fileExists(fullPath);
        if (!exists) {
            result = trashStep(isDirectory, spaceID, path, name, deleted, events);
            finishedDirectly = true;
            return;
        }
        if (fs->isSymbolicLink(fullPath)) {
            KL_CRITICAL << "is symbolic link" << quoted(path) << quoted(name);
            result = trashStep(isDirectory, spaceID, path, name, deleted, events);
            finishedDirectly = true;
            return;
        }
        KL_CRITICAL << "trash with existing file/dir found in fs";
        quint32 id = 0;
        const bool inDB = isDirectory ? getDBFileSystemAPI()->directoryExists(spaceID, path, name, id, false)
                                      : getDBFileSystemAPI()->fileExists(spaceID, path, name, id, false);
        if (!inDB) {
            KL_CRITICAL << "file/dir in fs but not in db ???";
            generateScanJob(spaceID, job->getIsScanAfterFailure(), true, QString(), 1, CFileSystemScanJob::eEqualize,
                            CFileSystemScanJob::eArchiver);
            clearEventList(events);
            finishedDirectly = true;
            return;
        }
        quint64 fsID = 0;
        if (!fs->getFSID(fullPath, fsID)) {
            KL_CRITICAL << "failed to get fsid for file/dir" << fullPath;
            clearEventList(events);
            result = true;
            finishedDirectly = true;
            return;
        }
        quint64 fsIDInDB = 0;
        if (getDBFileSystemAPI()->isIdenticFileEntry(spaceID, path, name, fsID, isDirectory, fsIDInDB)) {
            result = true;
            return;
        }
        KL_WARNING << "different file/dir in db -> trash!";
        result = trashStep(isDirectory, spaceID, path, name, deleted, events);
    });
    if (finishedDirectly && result)
        return result;
    clearEventList(events);
    if (!finishedDirectly) {
        KL_DEBUG << "finished DeleteJob ...";
    }
    return result;
}
