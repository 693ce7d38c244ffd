#include "watcher/CFileSystemWatcher.h"

#include <QMutexLocker>

#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

namespace
{
constexpr unsigned long kDeamonExitWaitMs = 1000;
} // namespace

CFileSystemWatcher::CFileSystemWatcher()
    : QObject(nullptr)
    , m_DeamonThread(nullptr)
    , m_DeamonConnected(false)
{
}

CFileSystemWatcher::~CFileSystemWatcher()
{
    disconnect(&m_DeamonThread, nullptr, &m_Watcher, nullptr);
    stopDeamon();
}

QObject* CFileSystemWatcher::getQObject()
{
    return this;
}

bool CFileSystemWatcher::startUp()
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    // The thread's start and end reach the implementation once per start,
    // however often the module is started.
    if (!m_DeamonConnected) {
        bool connres = static_cast<bool>(
            connect(&m_DeamonThread, &CBasicThread::threadStarted, &m_Watcher, qOverload<>(&CWatcher::startUp)));
        KL_THROW_ASSERT(connres);
        connres = static_cast<bool>(
            connect(&m_DeamonThread, &CBasicThread::threadFinished, &m_Watcher, qOverload<>(&CWatcher::shutDown)));
        KL_THROW_ASSERT(connres);
        connres = static_cast<bool>(
            connect(&m_DeamonThread, &CBasicThread::threadTerminated, &m_Watcher, qOverload<>(&CWatcher::shutDown)));
        KL_THROW_ASSERT(connres);
        m_DeamonConnected = true;
    }
    return startDeamon();
}

bool CFileSystemWatcher::shutDown()
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    m_Watcher.shutDown();
    return stopDeamon();
}

bool CFileSystemWatcher::startDeamon()
{
    KL_DEBUG;
    if (m_DeamonThread.isRunning())
        return false;
    return m_DeamonThread.startThread(&m_Watcher, CBasicThread::eInheritPriority);
}

bool CFileSystemWatcher::stopDeamon()
{
    KL_DEBUG;
    return m_DeamonThread.stopWithin(kDeamonExitWaitMs);
}

bool CFileSystemWatcher::addWatcher(quint32 spaceID, const QList<CWatcherSettings>& settings)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return m_Watcher.addWatcher(spaceID, settings);
}

bool CFileSystemWatcher::setWatcherSettings(quint32 spaceID, const QList<CWatcherSettings>& settings)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return m_Watcher.setWatcherSettings(spaceID, settings);
}

bool CFileSystemWatcher::startUpWatcher(quint32 spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return m_Watcher.startUpWatcher(spaceID);
}

void CFileSystemWatcher::shutDownWatcher(quint32 spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    m_Watcher.shutDownWatcher(spaceID);
}

bool CFileSystemWatcher::removeWatcher(quint32 spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return m_Watcher.removeWatcher(spaceID);
}

bool CFileSystemWatcher::registerFSNotificationConsumer(IFSNotificationConsumer* consumer, quint32 spaceID)
{
    KL_DEBUG;
    if (!consumer)
        return false;
    QMutexLocker lock(&m_Mutex);
    return m_Watcher.registerFSNotificationConsumer(consumer, spaceID);
}

bool CFileSystemWatcher::unregisterFSNotificationConsumer(IFSNotificationConsumer* consumer, quint32 spaceID)
{
    KL_DEBUG;
    if (!consumer)
        return false;
    QMutexLocker lock(&m_Mutex);
    return m_Watcher.unregisterFSNotificationConsumer(consumer, spaceID);
}

bool CFileSystemWatcher::registerArchiveJobConsumer(IArchiveJobConsumer* consumer, quint32 spaceID)
{
    KL_DEBUG;
    if (!consumer)
        return false;
    QMutexLocker lock(&m_Mutex);
    return m_Watcher.registerArchiveJobConsumer(consumer, spaceID);
}

bool CFileSystemWatcher::unregisterArchiveJobConsumer(IArchiveJobConsumer* consumer, quint32 spaceID)
{
    KL_DEBUG;
    if (!consumer)
        return false;
    QMutexLocker lock(&m_Mutex);
    return m_Watcher.unregisterArchiveJobConsumer(consumer, spaceID);
}

bool CFileSystemWatcher::registerScanJobConsumer(IScanJobConsumer* consumer, quint32 spaceID)
{
    KL_DEBUG;
    if (!consumer)
        return false;
    QMutexLocker lock(&m_Mutex);
    return m_Watcher.registerScanJobConsumer(consumer, spaceID);
}

bool CFileSystemWatcher::unregisterScanJobConsumer(IScanJobConsumer* consumer, quint32 spaceID)
{
    KL_DEBUG;
    if (!consumer)
        return false;
    QMutexLocker lock(&m_Mutex);
    return m_Watcher.unregisterScanJobConsumer(consumer, spaceID);
}

bool CFileSystemWatcher::registerStatusInfoConsumer(IStatusInfoConsumer* consumer)
{
    QMutexLocker lock(&m_Mutex);
    return m_Watcher.connectConsumer(consumer);
}

bool CFileSystemWatcher::unregisterStatusInfoConsumer(IStatusInfoConsumer* consumer)
{
    QMutexLocker lock(&m_Mutex);
    return m_Watcher.disconnectConsumer(consumer);
}
