#include "scanner/CFileSystemScanner.h"

#include <QMutexLocker>

#include "archiver/deamonLifetime.h"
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
        deamonLifetime::connectWorker(m_DeamonThread, m_Scanner);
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
    return deamonLifetime::start(m_DeamonThread, &m_Scanner);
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
