#include "scanner/CFileSystemScanner.h"

#include <QMutexLocker>

#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

namespace
{
constexpr unsigned long kDeamonExitWaitMs = 1000;
} // namespace

CFileSystemScanner::CFileSystemScanner()
    : QObject(nullptr)
    , m_DeamonThread(nullptr)
    , m_DeamonConnected(false)
{
}

CFileSystemScanner::~CFileSystemScanner()
{
    stopDeamon();
    disconnect(&m_DeamonThread, nullptr, &m_Scanner, nullptr);
}

QObject* CFileSystemScanner::getQObject()
{
    return this;
}

bool CFileSystemScanner::startUp()
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    // Connected once, however often the module is started, so that each start
    // reaches the queue once.
    if (!m_DeamonConnected) {
        bool connres = static_cast<bool>(
            connect(&m_DeamonThread, &CBasicThread::threadStarted, &m_Scanner, &CScanner::startUp));
        KL_THROW_ASSERT(connres);
        connres = static_cast<bool>(
            connect(&m_DeamonThread, &CBasicThread::threadFinished, &m_Scanner, qOverload<>(&CScanner::shutDown)));
        KL_THROW_ASSERT(connres);
        connres = static_cast<bool>(
            connect(&m_DeamonThread, &CBasicThread::threadTerminated, &m_Scanner, qOverload<>(&CScanner::shutDown)));
        KL_THROW_ASSERT(connres);
        m_DeamonConnected = true;
    }
    return startDeamon();
}

bool CFileSystemScanner::shutDown()
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return stopDeamon();
}

bool CFileSystemScanner::startDeamon()
{
    if (m_DeamonThread.isRunning())
        return false;
    return m_DeamonThread.startThread(&m_Scanner, CBasicThread::eInheritPriority);
}

bool CFileSystemScanner::stopDeamon()
{
    return m_DeamonThread.stopWithin(kDeamonExitWaitMs);
}

void CFileSystemScanner::activateSpace(quint32 spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    m_Scanner.activateSpace(spaceID);
}

void CFileSystemScanner::deactivateSpace(quint32 spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    m_Scanner.deactivateSpace(spaceID);
}

IScanJobConsumer* CFileSystemScanner::getScanJobConsumer()
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return &m_Scanner;
}

bool CFileSystemScanner::registerArchiveJobConsumer(IArchiveJobConsumer* consumer)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return m_Scanner.registerArchiveJobConsumer(consumer);
}

bool CFileSystemScanner::unregisterArchiveJobConsumer(IArchiveJobConsumer* consumer)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return m_Scanner.unregisterArchiveJobConsumer(consumer);
}

bool CFileSystemScanner::registerScanJobProducer(IScanJobProducer* producer)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return static_cast<IScanJobConsumer&>(m_Scanner).connectProducer(producer);
}

bool CFileSystemScanner::unregisterScanJobProducer(IScanJobProducer* producer)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return static_cast<IScanJobConsumer&>(m_Scanner).disconnectProducer(producer);
}

bool CFileSystemScanner::registerStatusInfoConsumer(IStatusInfoConsumer* consumer)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return static_cast<IStatusInfoProducer&>(m_Scanner).connectConsumer(consumer);
}

bool CFileSystemScanner::unregisterStatusInfoConsumer(IStatusInfoConsumer* consumer)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return static_cast<IStatusInfoProducer&>(m_Scanner).disconnectConsumer(consumer);
}
