#include "archiver/CFileSystemArchiver.h"

#include <QMutexLocker>

#include "KL2Interfaces/CSignalSetMetaTypes.h"
#include "archiver/deamonLifetime.h"
#include "KL2Interfaces/IArchiveJobProducer.h"
#include "core/CSwitchBoard.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

namespace
{
constexpr unsigned long kDeamonExitWaitMs = 1000;
} // namespace

CFileSystemArchiver::CFileSystemArchiver()
    : QObject(nullptr)
    , m_DeamonThread(nullptr)
    , m_DeamonConnected(false)
{
    CSignalSetMetaTypes::registerAll();
    const bool connect_result = static_cast<bool>(connect(CSwitchBoard::instance(), &CSwitchBoard::doSyncNow, this,
                                                          qOverload<>(&CFileSystemArchiver::forceAllDelayedJobs)));
    KL_THROW_ASSERT(connect_result);
}

CFileSystemArchiver::~CFileSystemArchiver()
{
    stopDeamon();
    disconnect(&m_DeamonThread, nullptr, &m_Archiver, nullptr);
}

QObject* CFileSystemArchiver::getQObject()
{
    return this;
}

bool CFileSystemArchiver::startUp()
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    // Connected once: a second start must not reach the queues twice.
    if (!m_DeamonConnected) {
        deamonLifetime::connectWorker(m_DeamonThread, m_Archiver);
        const bool connres = static_cast<bool>(
            connect(&m_Archiver, &CArchiver::doStartDelayed, &m_Archiver, &CArchiver::onStartDelayed));
        KL_THROW_ASSERT(connres);
        m_DeamonConnected = true;
    }
    return startDeamon();
}

bool CFileSystemArchiver::shutDown()
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return stopDeamon();
}

bool CFileSystemArchiver::startDeamon()
{
    KL_DEBUG;
    return deamonLifetime::start(m_DeamonThread, &m_Archiver);
}

bool CFileSystemArchiver::stopDeamon()
{
    KL_DEBUG;
    return m_DeamonThread.stopWithin(kDeamonExitWaitMs);
}

void CFileSystemArchiver::activateSpace(quint32 spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    m_Archiver.activateSpace(spaceID);
}

void CFileSystemArchiver::deactivateSpace(quint32 spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    m_Archiver.deactivateSpace(spaceID);
}

void CFileSystemArchiver::removeAllJobs(quint32 spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    m_Archiver.removeAllJobs(spaceID);
}

void CFileSystemArchiver::addReadOnlySpace(quint32 spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    m_Archiver.deactivateSpace(spaceID);
    m_Archiver.removeAllJobs(spaceID);
}

void CFileSystemArchiver::removeReadOnlySpace(quint32 spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    m_Archiver.activateSpace(spaceID);
}

void CFileSystemArchiver::forceAllDelayedJobs(quint32 spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    m_Archiver.forceAllDelayedJobs(spaceID);
}

void CFileSystemArchiver::forceAllDelayedJobs()
{
    forceAllDelayedJobs(0);
}

bool CFileSystemArchiver::registerArchiveJobProducer(IArchiveJobProducer* producer)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return producer && producer->connectConsumer(&m_Archiver);
}

bool CFileSystemArchiver::unregisterArchiveJobProducer(IArchiveJobProducer* producer)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return producer && producer->disconnectConsumer(&m_Archiver);
}

bool CFileSystemArchiver::registerStatusInfoConsumer(IStatusInfoConsumer* consumer)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return m_Archiver.IStatusInfoProducer::connectConsumer(consumer);
}

bool CFileSystemArchiver::unregisterStatusInfoConsumer(IStatusInfoConsumer* consumer)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return m_Archiver.IStatusInfoProducer::disconnectConsumer(consumer);
}

bool CFileSystemArchiver::registerScanJobConsumer(IScanJobConsumer* consumer)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return m_Archiver.registerScanJobConsumer(consumer);
}

bool CFileSystemArchiver::unregisterScanJobConsumer(IScanJobConsumer* consumer)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return m_Archiver.unregisterScanJobConsumer(consumer);
}

bool CFileSystemArchiver::registerDelayedFileInfoConsumer(IDelayedFileInfoConsumer* consumer)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return m_Archiver.IDelayedFileInfoProducer::connectConsumer(consumer);
}

bool CFileSystemArchiver::unregisterDelayedFileInfoConsumer(IDelayedFileInfoConsumer* consumer)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return m_Archiver.IDelayedFileInfoProducer::disconnectConsumer(consumer);
}

bool CFileSystemArchiver::registerHistoryEventConsumer(IHistoryEventConsumer* consumer)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return m_Archiver.registerHistoryEventConsumer(consumer);
}

bool CFileSystemArchiver::unregisterHistoryEventConsumer(IHistoryEventConsumer* consumer)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return m_Archiver.unregisterHistoryEventConsumer(consumer);
}

bool CFileSystemArchiver::registerEventConsumer(IEventConsumer* consumer)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return m_Archiver.registerEventConsumer(consumer);
}

bool CFileSystemArchiver::unregisterEventConsumer(IEventConsumer* consumer)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return m_Archiver.unregisterEventConsumer(consumer);
}

bool CFileSystemArchiver::registerGuiNotificationConsumer(IGuiNotificationConsumer* consumer)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return m_Archiver.registerGuiNotificationConsumer(consumer);
}

bool CFileSystemArchiver::unregisterGuiNotificationConsumer(IGuiNotificationConsumer* consumer)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return m_Archiver.unregisterGuiNotificationConsumer(consumer);
}

IArchiveJobConsumer* CFileSystemArchiver::getArchiveJobConsumer()
{
    return &m_Archiver;
}
