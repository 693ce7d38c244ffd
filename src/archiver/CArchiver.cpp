#include "archiver/CArchiver.h"

#include <QMutexLocker>

#include "KL2Interfaces/CModuleTypes.h"
#include "archiver/CArchiverClock.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{

bool isFileContentJob(const CArchiveJob* job)
{
    return job->getType() == CArchiveJob::eCreateFile || job->getType() == CArchiveJob::eModifyFile;
}
} // namespace

CArchiver::CArchiver()
    : QObject(nullptr)
    , m_ThreadManagement(this)
{
}

CArchiver::~CArchiver()
{
    QMutexLocker normal(&m_JobQueueMutex);
    QMutexLocker delayed(&m_DelayedJobQueueMutex);
    m_JobQueue.clear();
    m_DelayedJobQueue.clear();
}

QObject* CArchiver::getQObject()
{
    return this;
}

int CArchiver::delaySeconds(quint32 count)
{
    if (count > 9)
        return 60;
    return qMax(2, int(4 * count));
}

void CArchiver::onNewArchiveJob(CArchiveJob* job)
{
    if (!job)
        return;
    if (isSpaceDeactivated(job->getSpaceID())) {
        KL_WARNING << "ignoring archive job for deactivated space with id" << job->getSpaceID();
        IGuardedEmit::releaseConnection(job);
        return;
    }
    insertNewArchiveJob(job);
}

void CArchiver::insertNewArchiveJob(CArchiveJob* job)
{
    {
        QMutexLocker delayed(&m_DelayedJobQueueMutex);
        const int i = m_DelayedJobQueue.indexOf(job, false);
        if (i >= 0 && i < m_DelayedJobQueue.getJobs(job->getSpaceID()).size()) {
            CArchiveJob* waiting = m_DelayedJobQueue.getJobs(job->getSpaceID()).takeAt(i);
            if (m_DelayedJobQueue.getJobs(job->getSpaceID()).isEmpty())
                m_DelayedJobQueue.takeJobs(job->getSpaceID());
            KL_DEBUG << "skipping new ArchiverJob, job already exists in delayed queue ..." << job->toString();
            if (waiting != job)
                IGuardedEmit::releaseConnection(job);
            waiting->setDueTime(CArchiverClock::currentDateTimeUtc());
            waiting->setDelayCount(1);
            m_DelayedJobQueue.insertJob(waiting);
            startDelayedArchiver();
            return;
        }
    }
    QMutexLocker normal(&m_JobQueueMutex);
    m_JobQueue.insertJob(job);
    startFSArchiver();
}

bool CArchiver::getNextArchiveJob(CArchiveJob** job)
{
    QMutexLocker locker(&m_JobQueueMutex);
    *job = nullptr;
    if (m_JobQueue.getSpaceCount() == 0)
        return false;
    CArchiveJob* taken = m_JobQueue.takeNextJob();
    if (isSpaceDeactivated(taken->getSpaceID())) {
        KL_WARNING << "ignoring archive job for deactivated space with id" << taken->getSpaceID();
        IGuardedEmit::releaseConnection(taken);
        return false;
    }
    *job = taken;
    return true;
}

bool CArchiver::getNextDelayedArchiveJob(CArchiveJob** job)
{
    QMutexLocker locker(&m_DelayedJobQueueMutex);
    *job = nullptr;
    // A dropped job of a deactivated space must not end the pass: the jobs
    // of the other spaces behind it would wait for an unrelated arrival.
    while (m_DelayedJobQueue.getSpaceCount() > 0) {
        CArchiveJob* taken = m_DelayedJobQueue.takeNextJob();
        if (!isSpaceDeactivated(taken->getSpaceID())) {
            *job = taken;
            return true;
        }
        KL_WARNING << "ignoring archive job for deactivated space with id" << taken->getSpaceID();
        signalUnDelayed(QList<CArchiveJob*>() << taken);
        IGuardedEmit::releaseConnection(taken);
    }
    return false;
}

void CArchiver::reInsertDelayedArchiveJob(CArchiveJob* job)
{
    QMutexLocker locker(&m_DelayedJobQueueMutex);
    m_DelayedJobQueue.insertJob(job);
}

void CArchiver::delayArchiveJob(CArchiveJob* job)
{
    if (!job)
        return;
    bool wasEmpty = false;
    {
        QMutexLocker locker(&m_DelayedJobQueueMutex);
        const int delay = delaySeconds(job->getDelayCount());
        job->setDelayed(CArchiverClock::currentDateTimeUtc().addSecs(delay));
        KL_DEBUG << "job:" << quoted(job->toString());
        wasEmpty = m_DelayedJobQueue.getSpaceCount() == 0;
        m_DelayedJobQueue.insertJob(job);
        signalDelayedInfo(job, true);
        KL_DEBUG << "DelayedJobs:" << m_DelayedJobQueue.getJobCount();
    }
    if (wasEmpty)
        emit doStartDelayed();
}

void CArchiver::forceAllDelayedJobs(quint32 spaceID)
{
    QMutexLocker locker(&m_DelayedJobQueueMutex);
    if (spaceID != 0) {
        if (m_DelayedJobQueue.contains(spaceID) && !m_DelayedJobQueue.getJobs(spaceID).isEmpty())
            internalForceAllDelayedJobs(spaceID);
    } else {
        KL_DEBUG << "forceAllDelayedJobs";
        const QList<quint32> spaces = m_DelayedJobQueue.spaces();
        for (const quint32 id : spaces) {
            if (id != 0)
                internalForceAllDelayedJobs(id);
        }
    }
    // The due jobs run now, not with the next retry of a waiting pass.
    if (m_DelayedJobQueue.getSpaceCount() > 0)
        startDelayedArchiver();
}

void CArchiver::internalForceAllDelayedJobs(quint32 spaceID)
{
    KL_CRITICAL_ASSERT(spaceID);
    if (spaceID == 0)
        return;
    const QDateTime now = CArchiverClock::currentDateTimeUtc();
    for (CArchiveJob* job : m_DelayedJobQueue.getJobs(spaceID)) {
        KL_DEBUG << "set force for job" << quoted(job->toString());
        if (!isFileContentJob(job))
            continue;
        job->setForce(true);
        job->setDelayed(now);
        job->setDelayCount(0);
    }
}

void CArchiver::signalDelayedInfo(CArchiveJob* job, bool delayed)
{
    KL_CRITICAL_ASSERT(job);
    if (!job)
        return;
    KL_DEBUG << (delayed ? "true" : "false") << quoted(job->toString());
    if (!isFileContentJob(job)) {
        KL_CRITICAL_ASSERT(false);
        return;
    }
    if (delayed)
        emit fileDelayed(job->getSpaceID(), job->getTargetPath(), job->getTargetName(), job->getFileID());
    else
        emit fileUnDelayed(job->getSpaceID(), job->getTargetPath(), job->getTargetName(), job->getFileID());
}

void CArchiver::signalUnDelayed(const QList<CArchiveJob*>& jobs)
{
    for (CArchiveJob* job : jobs) {
        if (isFileContentJob(job))
            emit fileUnDelayed(job->getSpaceID(), job->getTargetPath(), job->getTargetName(), job->getFileID());
    }
}

void CArchiver::activateSpace(quint32 spaceID)
{
    KL_DEBUG << "activateSpace" << spaceID;
    m_DeactivatedSpaces.remove(spaceID);
}

void CArchiver::deactivateSpace(quint32 spaceID)
{
    KL_DEBUG << "deactivateSpace" << spaceID;
    m_DeactivatedSpaces.insert(spaceID);
}

bool CArchiver::isSpaceDeactivated(quint32 spaceID)
{
    return m_DeactivatedSpaces.contains(spaceID);
}

void CArchiver::removeAllJobs(quint32 spaceID)
{
    removeAllArchiveJobs(spaceID);
    removeAllDelayedArchiveJobs(spaceID);
}

void CArchiver::removeAllArchiveJobs(quint32 spaceID)
{
    QMutexLocker locker(&m_JobQueueMutex);
    m_JobQueue.removeJobs(spaceID);
}

void CArchiver::removeAllDelayedArchiveJobs(quint32 spaceID)
{
    QMutexLocker locker(&m_DelayedJobQueueMutex);
    const QList<CArchiveJob*> jobs = m_DelayedJobQueue.takeJobs(spaceID);
    signalUnDelayed(jobs);
    for (CArchiveJob* job : jobs)
        IGuardedEmit::releaseConnection(job);
}

bool CArchiver::hasArchiveJobs()
{
    QMutexLocker locker(&m_JobQueueMutex);
    return m_JobQueue.getSpaceCount() > 0;
}

bool CArchiver::hasDelayedArchiveJobs()
{
    QMutexLocker locker(&m_DelayedJobQueueMutex);
    return m_DelayedJobQueue.getSpaceCount() > 0;
}

int CArchiver::getQueuedSpaceCount()
{
    QMutexLocker locker(&m_JobQueueMutex);
    return m_JobQueue.getSpaceCount();
}

int CArchiver::getDelayedJobCount()
{
    QMutexLocker locker(&m_DelayedJobQueueMutex);
    return m_DelayedJobQueue.getJobCount();
}

int CArchiver::getJobCount()
{
    QMutexLocker locker(&m_JobQueueMutex);
    return m_JobQueue.getJobCount();
}

void CArchiver::startUp()
{
    emit startingUp(CModuleTypes::eArchiver, 0);
    KL_DEBUG << "startUp";
    if (m_ThreadManagement.startUp())
        emit started(CModuleTypes::eArchiver, 0);
}

void CArchiver::shutDown()
{
    emit shuttingDown(CModuleTypes::eArchiver, 0);
    KL_DEBUG << "shutDown";
    if (m_ThreadManagement.shutDown())
        emit shutDown(CModuleTypes::eArchiver, 0);
}

void CArchiver::onStartDelayed()
{
    KL_DEBUG << "onStartDelayed";
    startDelayedArchiver();
}

bool CArchiver::startFSArchiver()
{
    return m_ThreadManagement.startFSArchiver();
}

bool CArchiver::startDelayedArchiver()
{
    return m_ThreadManagement.startDelayedArchiver();
}

bool CArchiver::registerEventConsumer(IEventConsumer* consumer)
{
    KL_DEBUG;
    return m_ThreadManagement.registerEventConsumer(consumer);
}

bool CArchiver::unregisterEventConsumer(IEventConsumer* consumer)
{
    KL_DEBUG;
    return m_ThreadManagement.unregisterEventConsumer(consumer);
}

bool CArchiver::registerGuiNotificationConsumer(IGuiNotificationConsumer* consumer)
{
    KL_DEBUG;
    return m_ThreadManagement.registerGuiNotificationConsumer(consumer);
}

bool CArchiver::unregisterGuiNotificationConsumer(IGuiNotificationConsumer* consumer)
{
    KL_DEBUG;
    return m_ThreadManagement.unregisterGuiNotificationConsumer(consumer);
}

bool CArchiver::registerScanJobConsumer(IScanJobConsumer* consumer)
{
    KL_DEBUG;
    return m_ThreadManagement.registerScanJobConsumer(consumer);
}

bool CArchiver::unregisterScanJobConsumer(IScanJobConsumer* consumer)
{
    KL_DEBUG;
    return m_ThreadManagement.unregisterScanJobConsumer(consumer);
}

bool CArchiver::registerHistoryEventConsumer(IHistoryEventConsumer* consumer)
{
    KL_DEBUG;
    return m_ThreadManagement.registerHistoryEventConsumer(consumer);
}

bool CArchiver::unregisterHistoryEventConsumer(IHistoryEventConsumer* consumer)
{
    KL_DEBUG;
    return m_ThreadManagement.unregisterHistoryEventConsumer(consumer);
}
