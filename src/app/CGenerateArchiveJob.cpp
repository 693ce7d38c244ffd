#include "app/CGenerateArchiveJob.h"

#include <QMutexLocker>

#include "KL2DataModules/CExternalSpaceController.h"
#include "archiver/CArchiveJob.h"
#include "dbapi/CDBConnection.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "fsapi/CPathOperations.h"
#include "misc/CNameEquality.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/threads/CBasicThread.h"

CGenerateArchiveJob::CGenerateArchiveJob()
    : QObject(nullptr)
    , m_DBFileSystemAPI(nullptr)
{
}

CGenerateArchiveJob::~CGenerateArchiveJob()
{
    delete m_DBFileSystemAPI;
}

QObject* CGenerateArchiveJob::getQObject()
{
    return this;
}

CDBFileSystemAPI* CGenerateArchiveJob::getDBFileSystemAPI()
{
    if (!m_DBFileSystemAPI) {
        m_DBFileSystemAPI = new CDBFileSystemAPI(CDBConnection::currentThreadConnectionName());
    }
    return m_DBFileSystemAPI;
}

quint64 CGenerateArchiveJob::lookUpFSID(quint32 spaceID, const QString& path, const QString& name)
{
    QString root;
    if (spaceID != 0 && !CExternalSpaceController::instance()->getSpaceRootPathForSpace(spaceID, root))
        root.clear();
    quint64 fsID = 0;
    if (!m_FSOperations.getFSID(CPathOperations::combineDirPath(root, path, false) + name, fsID))
        fsID = 0;
    return fsID;
}

void CGenerateArchiveJob::emitJob(CArchiveJob* job, bool isScanAfterFailure)
{
    job->setIsScanAfterFailure(isScanAfterFailure);
    CArchiveJob* copy = job->clone();
    copy->addConnections(receivers(SIGNAL(newArchiveJob(CArchiveJob*))));
    emit newArchiveJob(copy);
    IGuardedEmit::releaseConnection(copy);
    IGuardedEmit::releaseConnection(job);
}

void CGenerateArchiveJob::onDirectoryCreated(quint32 spaceID, const QString& path, const QString& name,
                                             const QDateTime& timeStamp, bool isScanAfterFailure, quint64 fsID)
{
    QMutexLocker lock(&m_Mutex);
    if (fsID == 0)
        fsID = lookUpFSID(spaceID, path, name);
    emitJob(CArchiveJob::createDirectoryJob(spaceID, fsID, kCreator, path, name, timeStamp), isScanAfterFailure);
}

void CGenerateArchiveJob::onDirectoryMovedCreated(quint32 spaceID, const QString& path, const QString& name,
                                                  const QDateTime& timeStamp, bool isScanAfterFailure, quint64 fsID)
{
    QMutexLocker lock(&m_Mutex);
    if (fsID == 0)
        fsID = lookUpFSID(spaceID, path, name);
    emitJob(CArchiveJob::createCreateMovedDirectoryJob(spaceID, fsID, kCreator, path, name, timeStamp),
            isScanAfterFailure);
}

void CGenerateArchiveJob::onDirectoryDeleted(quint32 spaceID, const QString& path, const QString& name,
                                             const QDateTime& timeStamp, bool isScanAfterFailure)
{
    QMutexLocker lock(&m_Mutex);
    emitJob(CArchiveJob::createDeleteDirectoryJob(spaceID, 0, kCreator, path, name, timeStamp), isScanAfterFailure);
}

void CGenerateArchiveJob::onFileCreated(quint32 spaceID, const QString& path, const QString& name,
                                        const QDateTime& timeStamp, bool force, bool isScanAfterFailure,
                                        quint64 fsID)
{
    QMutexLocker lock(&m_Mutex);
    if (fsID == 0)
        fsID = lookUpFSID(spaceID, path, name);
    CArchiveJob* job = CArchiveJob::createFileJob(spaceID, fsID, kCreator, path, name, timeStamp, -1);
    job->setForce(force);
    emitJob(job, isScanAfterFailure);
}

void CGenerateArchiveJob::onFileVersionCreated(quint32 spaceID, const QString& path, const QString& name,
                                               const QDateTime& timeStamp, bool force, bool isScanAfterFailure,
                                               quint64 recordedFSID, quint64 fsID)
{
    QMutexLocker lock(&m_Mutex);
    if (fsID == 0)
        fsID = lookUpFSID(spaceID, path, name);
    if (recordedFSID == 0) {
        catchAndLog("Failed fileExistsEx!", [&]() {
            QString storedName;
            quint64 stored = 0;
            quint32 id = 0;
            quint32 current = 0;
            if (getDBFileSystemAPI()->fileExistsEx(spaceID, path, name, storedName, stored, id, current, false))
                recordedFSID = stored;
            else
                KL_CRITICAL << "fileExistsEx failed with" << spaceID << QStringLiteral("\"%1\"").arg(path) << QStringLiteral("\"%1\"").arg(name);
        });
    }
    CArchiveJob* job =
        CArchiveJob::createModifyFileJob(spaceID, recordedFSID, kCreator, path, name, fsID, -1, timeStamp);
    job->setForce(force);
    emitJob(job, isScanAfterFailure);
}

void CGenerateArchiveJob::onFileDeleted(quint32 spaceID, const QString& path, const QString& name,
                                        const QDateTime& timeStamp, bool isScanAfterFailure)
{
    QMutexLocker lock(&m_Mutex);
    emitJob(CArchiveJob::createDeleteFileJob(spaceID, 0, kCreator, path, name, timeStamp), isScanAfterFailure);
}

void CGenerateArchiveJob::onFileMovedAndOrRenamed(quint32 spaceID, const QString& sourcePath,
                                                  const QString& targetPath, const QString& sourceName,
                                                  const QString& targetName, bool isScanAfterFailure, quint64 fsID)
{
    movedAndOrRenamed(false, spaceID, sourcePath, targetPath, sourceName, targetName, isScanAfterFailure, fsID);
}

void CGenerateArchiveJob::onDiretoryMovedAndOrRenamed(quint32 spaceID, const QString& sourcePath,
                                                      const QString& targetPath, const QString& sourceName,
                                                      const QString& targetName, bool isScanAfterFailure,
                                                      quint64 fsID)
{
    movedAndOrRenamed(true, spaceID, sourcePath, targetPath, sourceName, targetName, isScanAfterFailure, fsID);
}

void CGenerateArchiveJob::movedAndOrRenamed(bool directory, quint32 spaceID, const QString& sourcePath,
                                            const QString& targetPath, const QString& sourceName,
                                            const QString& targetName, bool isScanAfterFailure, quint64 fsID)
{
    QMutexLocker lock(&m_Mutex);
    if (fsID == 0)
        fsID = lookUpFSID(spaceID, targetPath, targetName);
    const bool pathsDiffer = !CNameEquality::same(sourcePath, targetPath);
    const bool namesDiffer = !CNameEquality::same(sourceName, targetName);
    CArchiveJob* job = nullptr;
    if (pathsDiffer && namesDiffer)
        job = directory ? CArchiveJob::createMoveAndRenameDirectoryJob(spaceID, fsID, kCreator, sourcePath,
                                                                       targetPath, sourceName, targetName)
                        : CArchiveJob::createMoveAndRenameFileJob(spaceID, fsID, kCreator, sourcePath, targetPath,
                                                                  sourceName, targetName);
    else if (pathsDiffer)
        job = directory ? CArchiveJob::createMoveDirectoryJob(spaceID, fsID, kCreator, sourcePath, targetPath,
                                                              sourceName)
                        : CArchiveJob::createMoveFileJob(spaceID, fsID, kCreator, sourcePath, targetPath, sourceName);
    else if (namesDiffer)
        job = directory ? CArchiveJob::createRenameDirectoryJob(spaceID, fsID, kCreator, sourcePath, sourceName,
                                                                targetName)
                        : CArchiveJob::createRenameFileJob(spaceID, fsID, kCreator, sourcePath, sourceName,
                                                           targetName);
    if (job)
        emitJob(job, isScanAfterFailure);
}
