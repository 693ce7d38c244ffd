#include "scanner/CScanner.h"

#include <QMutexLocker>
#include <QThread>

#include "KL2Interfaces/CModuleTypes.h"
#include "archiver/CFileSystemScanJob.h"
#include "threading/logging/createLogStream.h"

CScanner::CScanner()
    : QObject(nullptr)
    , m_ThreadManagement(this, this)
{
    initialize();
}

CScanner::~CScanner()
{
    finalize();
}

QObject* CScanner::getQObject()
{
    return this;
}

void CScanner::initialize()
{
    KL_DEBUG << QThread::currentThread();
}

void CScanner::finalize()
{
    QMutexLocker lock(&m_QueueMutex);
    while (!m_Jobs.isEmpty())
        IGuardedEmit::releaseConnection(m_Jobs.takeFirst());
}

void CScanner::onNewFileSystemScanJob(CFileSystemScanJob* job)
{
    if (!job) {
        KL_CRITICAL << "invalid job pointer";
        return;
    }
    if (isSpaceExcluded(job->m_SpaceID)) {
        KL_WARNING << "ignoring scanJob for deactivated space with id" << job->m_SpaceID;
        IGuardedEmit::releaseConnection(job);
        return;
    }
    insertNewScanJob(job);
}

void CScanner::insertNewScanJob(CFileSystemScanJob* job)
{
    if (!job) {
        KL_CRITICAL << "invalid job pointer";
        return;
    }
    QMutexLocker lock(&m_QueueMutex);
    for (const CFileSystemScanJob* queued : qAsConst(m_Jobs)) {
        if (*queued == *job) {
            KL_WARNING << "skipping scanJob ...";
            IGuardedEmit::releaseConnection(job);
            return;
        }
    }
    m_Jobs.append(job);
    m_ThreadManagement.startScanner();
}

bool CScanner::getNextScanJob(CFileSystemScanJob** job)
{
    QMutexLocker lock(&m_QueueMutex);
    *job = nullptr;
    if (m_Jobs.isEmpty())
        return false;
    CFileSystemScanJob* next = m_Jobs.takeFirst();
    if (isSpaceExcluded(next->m_SpaceID)) {
        KL_WARNING << "ignoring scanJob for deactivated space with id" << next->m_SpaceID;
        IGuardedEmit::releaseConnection(next);
        return false;
    }
    *job = next;
    return true;
}

quint32 CScanner::getScanJobCount()
{
    QMutexLocker lock(&m_QueueMutex);
    return quint32(m_Jobs.size());
}

bool CScanner::scanJobsExists()
{
    QMutexLocker lock(&m_QueueMutex);
    return !m_Jobs.isEmpty();
}

void CScanner::activateSpace(quint32 spaceID)
{
    KL_DEBUG << "activating scanner for space" << spaceID;
    m_DeactivatedSpaces.remove(spaceID);
}

void CScanner::deactivateSpace(quint32 spaceID)
{
    KL_DEBUG << "deactivating scanner for space" << spaceID;
    m_DeactivatedSpaces.insert(spaceID);
}

bool CScanner::isSpaceExcluded(quint32 spaceID)
{
    return m_DeactivatedSpaces.contains(spaceID);
}

void CScanner::reportBusy(quint32 spaceID)
{
    emit busy(CModuleTypes::eScanner, spaceID);
}

void CScanner::reportReady(quint32 spaceID)
{
    emit ready(CModuleTypes::eScanner, spaceID);
}

void CScanner::startUp()
{
    emit startingUp(CModuleTypes::eScanner, 0);
    KL_DEBUG << "scanner startingUp ...";
    if (m_ThreadManagement.startUp())
        emit started(CModuleTypes::eScanner, 0);
}

void CScanner::shutDown()
{
    emit shuttingDown(CModuleTypes::eScanner, 0);
    KL_DEBUG << "scanner shuttingDown ...";
    m_ThreadManagement.shutDown();
    emit shutDown(CModuleTypes::eScanner, 0);
}

bool CScanner::registerArchiveJobConsumer(IArchiveJobConsumer* consumer)
{
    KL_DEBUG;
    return m_ThreadManagement.registerArchiveJobConsumer(consumer);
}

bool CScanner::unregisterArchiveJobConsumer(IArchiveJobConsumer* consumer)
{
    KL_DEBUG;
    return m_ThreadManagement.unregisterArchiveJobConsumer(consumer);
}
