#include "synchronizer/CFileSystemSynchronizer.h"

#include <QMutexLocker>

#include "KL2Interfaces/IEventProducer.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

namespace
{
constexpr unsigned long kDeamonExitWaitMs = 1000;
} // namespace

CFileSystemSynchronizer::CFileSystemSynchronizer(CSynchronizerThreadManagement::TJobFactory factory)
    : QObject(nullptr)
    , m_Synchronizer(std::move(factory))
    , m_DeamonThread(nullptr)
    , m_DeamonConnected(false)
{
}

CFileSystemSynchronizer::~CFileSystemSynchronizer()
{
    stopDeamon();
}

bool CFileSystemSynchronizer::startUp()
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    if (!m_DeamonConnected) {
        bool connres = static_cast<bool>(
            connect(&m_DeamonThread, &CBasicThread::threadStarted, &m_Synchronizer, &CSynchronizer::startUp));
        KL_THROW_ASSERT(connres);
        connres = static_cast<bool>(connect(&m_DeamonThread, &CBasicThread::threadFinished, &m_Synchronizer,
                                            qOverload<>(&CSynchronizer::shutDown)));
        KL_THROW_ASSERT(connres);
        connres = static_cast<bool>(connect(&m_DeamonThread, &CBasicThread::threadTerminated, &m_Synchronizer,
                                            qOverload<>(&CSynchronizer::shutDown)));
        KL_THROW_ASSERT(connres);
        m_DeamonConnected = true;
    }
    return startDeamon();
}

bool CFileSystemSynchronizer::shutDown()
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return stopDeamon();
}

bool CFileSystemSynchronizer::startDeamon()
{
    KL_DEBUG;
    if (m_DeamonThread.isRunning())
        return false;
    return m_DeamonThread.startThread(&m_Synchronizer, CBasicThread::eInheritPriority);
}

bool CFileSystemSynchronizer::stopDeamon()
{
    KL_DEBUG;
    return m_DeamonThread.stopWithin(kDeamonExitWaitMs);
}

void CFileSystemSynchronizer::activateSpace(quint32 spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    m_Synchronizer.activateSpace(spaceID);
}

void CFileSystemSynchronizer::deactivateSpace(quint32 spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    m_Synchronizer.deactivateSpace(spaceID);
}

void CFileSystemSynchronizer::removeAllJobs(quint32 spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    m_Synchronizer.removeAllJobs(spaceID);
}

void CFileSystemSynchronizer::addReadOnlySpace(quint32 spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    m_Synchronizer.addReadOnlySpace(spaceID);
}

void CFileSystemSynchronizer::removeReadOnlySpace(quint32 spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    m_Synchronizer.removeReadOnlySpace(spaceID);
}

bool CFileSystemSynchronizer::registerStatusInfoConsumer(IStatusInfoConsumer* consumer)
{
    QMutexLocker lock(&m_Mutex);
    return static_cast<IStatusInfoProducer&>(m_Synchronizer).connectConsumer(consumer);
}

bool CFileSystemSynchronizer::unregisterStatusInfoConsumer(IStatusInfoConsumer* consumer)
{
    QMutexLocker lock(&m_Mutex);
    return static_cast<IStatusInfoProducer&>(m_Synchronizer).disconnectConsumer(consumer);
}

bool CFileSystemSynchronizer::registerEventProducer(IEventProducer* producer)
{
    QMutexLocker lock(&m_Mutex);
    return static_cast<IEventConsumer&>(m_Synchronizer).connectProducer(producer);
}

bool CFileSystemSynchronizer::unregisterEventProducer(IEventProducer* producer)
{
    QMutexLocker lock(&m_Mutex);
    return static_cast<IEventConsumer&>(m_Synchronizer).disconnectProducer(producer);
}

#define KL_SYNCHRONIZER_FORWARD(Operation, Type)                                                                      \
    bool CFileSystemSynchronizer::Operation(Type* consumer)                                                            \
    {                                                                                                                  \
        KL_DEBUG;                                                                                                      \
        if (!consumer)                                                                                                 \
            return false;                                                                                              \
        QMutexLocker lock(&m_Mutex);                                                                                   \
        return m_Synchronizer.Operation(consumer);                                                                     \
    }

KL_SYNCHRONIZER_FORWARD(registerScanJobConsumer, IScanJobConsumer)
KL_SYNCHRONIZER_FORWARD(unregisterScanJobConsumer, IScanJobConsumer)
KL_SYNCHRONIZER_FORWARD(registerHistoryEventConsumer, IHistoryEventConsumer)
KL_SYNCHRONIZER_FORWARD(unregisterHistoryEventConsumer, IHistoryEventConsumer)
KL_SYNCHRONIZER_FORWARD(registerDelayedFileEventInfoConsumer, IDelayedFileEventInfoConsumer)
KL_SYNCHRONIZER_FORWARD(unregisterDelayedFileEventInfoConsumer, IDelayedFileEventInfoConsumer)
KL_SYNCHRONIZER_FORWARD(registerEventConsumer, IEventConsumer)
KL_SYNCHRONIZER_FORWARD(unregisterEventConsumer, IEventConsumer)
KL_SYNCHRONIZER_FORWARD(registerGuiNotificationConsumer, IGuiNotificationConsumer)
KL_SYNCHRONIZER_FORWARD(unregisterGuiNotificationConsumer, IGuiNotificationConsumer)
