#include "scanner/CScanTrigger.h"

#include <QMutexLocker>

#include "archiver/CFileSystemScanJob.h"
#include "threading/logging/createLogStream.h"

CScanTrigger::CScanTrigger(QObject* parent)
    : QObject(parent)
{
}

QObject* CScanTrigger::getQObject()
{
    return this;
}

IScanJobProducer* CScanTrigger::getScanJobProducer()
{
    return this;
}

void CScanTrigger::onDoSyncJob(const quint32 spaceID, const QString rootPath, const QString globalID)
{
    QMutexLocker lock(&m_Mutex);
    generateScanJob(spaceID, rootPath, globalID.toLatin1());
}

void CScanTrigger::generateScanJob(quint32 spaceID, const QString& folder, const QByteArray& globalID)
{
    KL_DEBUG << "globalID:" << globalID;
    auto* job = new CFileSystemScanJob(1, CFileSystemScanJob::eEqualize, CFileSystemScanJob::eManualTrigger, folder,
                                       folder, globalID, spaceID, false);
    CFileSystemScanJob* copy = job->clone();
    copy->addConnections(receivers(SIGNAL(newFileSystemScanJob(CFileSystemScanJob*))));
    emit newFileSystemScanJob(copy);
    IGuardedEmit::releaseConnection(copy);
    IGuardedEmit::releaseConnection(job);
}
