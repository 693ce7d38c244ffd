#include "watcher/CWatcherThreadManagement.h"

#include "KL2Interfaces/IArchiveJobProducer.h"
#include "KL2Interfaces/IFSNotificationProducer.h"
#include "KL2Interfaces/IScanJobProducer.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "watcher/CWatcher.h"

namespace
{
constexpr unsigned long kStopWaitMs = 5000;
} // namespace

CWatcherThreadManagement::CWatcherThreadManagement(CWatcher* watcher, const QList<CWatcherSettings>& settings)
    : QObject(nullptr)
    , m_FSWatcher(nullptr, watcher)
    , m_FSWatcherThread(this)
    , m_WatcherSettings(settings)
{
    KL_DEBUG;
    if (m_WatcherSettings.isEmpty())
        return;
    KL_THROW_ASSERT(m_WatcherSettings.size() == 1);
    KL_DEBUG << m_WatcherSettings.first().m_SpaceID;
    m_FSWatcher.setWatcherSettings(m_WatcherSettings.first());
}

CWatcherThreadManagement::CWatcherThreadManagement(const CWatcherThreadManagement& other)
    : QObject(other.parent())
    , m_FSWatcher(nullptr, qobject_cast<CWatcher*>(other.parent()))
    , m_FSWatcherThread(this)
    , m_WatcherSettings(other.m_WatcherSettings)
{
    KL_DEBUG;
}

CWatcherThreadManagement::~CWatcherThreadManagement()
{
    KL_DEBUG;
    stopFSWatcher();
}

bool CWatcherThreadManagement::startUp()
{
    disconnectThread();
    const QMetaObject::Connection started = connect(&m_FSWatcherThread, &CBasicThread::threadStarted, this,
                                                    &CWatcherThreadManagement::onFSWatcherThreadStarted);
    const QMetaObject::Connection finished = connect(&m_FSWatcherThread, &CBasicThread::threadFinished, this,
                                                     &CWatcherThreadManagement::onFSWatcherThreadFinished);
    const QMetaObject::Connection terminated = connect(&m_FSWatcherThread, &CBasicThread::threadTerminated, this,
                                                       &CWatcherThreadManagement::onFSWatcherThreadTerminated);
    m_ThreadConnections = {started, finished, terminated};
    const bool connres = started && finished && terminated;
    KL_THROW_ASSERT(connres);
    return startFSWatcher();
}

bool CWatcherThreadManagement::startFSWatcher()
{
    KL_DEBUG;
    if (m_FSWatcherThread.isRunning())
        return false;
    KL_DEBUG << "starting watcher thread ...";
    return m_FSWatcherThread.startThread(&m_FSWatcher, CBasicThread::eInheritPriority);
}

void CWatcherThreadManagement::stopFSWatcher()
{
    KL_DEBUG;
    if (!m_FSWatcherThread.isThreadRunning() && !m_FSWatcherThread.isStarting())
        return;
    KL_DEBUG << "stopping watcher thread ...";
    m_FSWatcherThread.exitThread(0, kStopWaitMs, true);
    if (m_FSWatcherThread.wait(kStopWaitMs))
        return;
    KL_DEBUG << "terminate";
    m_FSWatcherThread.terminateThread(-1, true);
}

bool CWatcherThreadManagement::shutDown()
{
    KL_DEBUG;
    disconnectThread();
    stopFSWatcher();
    return true;
}

bool CWatcherThreadManagement::isThreadActive() const
{
    return m_FSWatcherThread.isRunning();
}

void CWatcherThreadManagement::disconnectThread()
{
    for (const QMetaObject::Connection& connection : qAsConst(m_ThreadConnections)) {
        if (connection) {
            const bool connres = disconnect(connection);
            KL_THROW_ASSERT(connres);
        }
    }
    m_ThreadConnections.clear();
}

bool CWatcherThreadManagement::setWatcherSettings(const QList<CWatcherSettings>& /*settings*/)
{
    return true;
}

bool CWatcherThreadManagement::registerFSNotificationConsumer(IFSNotificationConsumer* consumer)
{
    return static_cast<IFSNotificationProducer&>(m_FSWatcher).connectConsumer(consumer);
}

bool CWatcherThreadManagement::unregisterFSNotificationConsumer(IFSNotificationConsumer* consumer)
{
    return static_cast<IFSNotificationProducer&>(m_FSWatcher).disconnectConsumer(consumer);
}

bool CWatcherThreadManagement::registerArchiveJobConsumer(IArchiveJobConsumer* consumer)
{
    return static_cast<IArchiveJobProducer&>(m_FSWatcher).connectConsumer(consumer);
}

bool CWatcherThreadManagement::unregisterArchiveJobConsumer(IArchiveJobConsumer* consumer)
{
    return static_cast<IArchiveJobProducer&>(m_FSWatcher).disconnectConsumer(consumer);
}

bool CWatcherThreadManagement::registerScanJobConsumer(IScanJobConsumer* consumer)
{
    return static_cast<IScanJobProducer&>(m_FSWatcher).connectConsumer(consumer);
}

bool CWatcherThreadManagement::unregisterScanJobConsumer(IScanJobConsumer* consumer)
{
    return static_cast<IScanJobProducer&>(m_FSWatcher).disconnectConsumer(consumer);
}

void CWatcherThreadManagement::onFSWatcherThreadStarted()
{
    KL_DEBUG;
}

void CWatcherThreadManagement::onFSWatcherThreadFinished()
{
    KL_DEBUG;
}

void CWatcherThreadManagement::onFSWatcherThreadTerminated()
{
    KL_DEBUG;
}

void CWatcherThreadManagement::getSettings()
{
}
