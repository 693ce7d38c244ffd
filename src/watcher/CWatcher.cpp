#include "watcher/CWatcher.h"

#include <QMutexLocker>

#include "KL2Interfaces/CModuleTypes.h"
#include "threading/logging/createLogStream.h"
#include "watcher/CWatcherThreadManagement.h"

namespace
{
constexpr quint32 kDeamon = CModuleTypes::eWatcherDeamon;
constexpr quint32 kWatcher = CModuleTypes::eWatcher;
} // namespace

CWatcher::CWatcher()
    : QObject(nullptr)
{
}

CWatcher::~CWatcher()
{
    QMutexLocker lock(&m_Mutex);
    for (CWatcherThreadManagement* management : qAsConst(m_Watchers)) {
        management->shutDown();
        delete management;
    }
    m_Watchers.clear();
}

QObject* CWatcher::getQObject()
{
    return this;
}

void CWatcher::startUp()
{
    emit startingUp(kDeamon, 0);
    KL_DEBUG << "starting up ...";
    emit started(kDeamon, 0);
}

void CWatcher::shutDown()
{
    emit shuttingDown(kDeamon, 0);
    KL_DEBUG << "shutting down ...";
    QMutexLocker lock(&m_Mutex);
    for (auto it = m_Watchers.constBegin(); it != m_Watchers.constEnd(); ++it)
        stopSpace(it.key(), it.value());
    emit shutDown(kDeamon, 0);
}

void CWatcher::stopSpace(uint spaceID, CWatcherThreadManagement* management)
{
    emit shuttingDown(kWatcher, spaceID);
    if (management->shutDown())
        emit shutDown(kWatcher, spaceID);
}

bool CWatcher::addWatcher(uint spaceID, QList<CWatcherSettings> settings)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    if (m_Watchers.contains(spaceID))
        return false;
    // The management and its thread object stay in the thread that adds the
    // space (the supervisor's), because a watcher goes back to the thread of
    // its thread object when a run ends, and the next start must find it
    // in the thread that starts it.
    auto* management = new CWatcherThreadManagement(this, settings);
    m_Watchers.insert(spaceID, management);
    return true;
}

bool CWatcher::setWatcherSettings(uint spaceID, QList<CWatcherSettings> settings)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    CWatcherThreadManagement* management = m_Watchers.value(spaceID);
    return management && management->setWatcherSettings(settings);
}

bool CWatcher::removeWatcher(uint spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    CWatcherThreadManagement* management = m_Watchers.value(spaceID);
    if (!management)
        return false;
    stopSpace(spaceID, management);
    const bool removed = m_Watchers.remove(spaceID) == 1;
    // A watcher whose thread could not be ended stays alive: it may still run.
    if (!management->isThreadActive())
        delete management;
    return removed;
}

bool CWatcher::startUpWatcher(uint spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    CWatcherThreadManagement* management = m_Watchers.value(spaceID);
    if (!management)
        return false;
    emit startingUp(kWatcher, spaceID);
    return management->startUp();
}

void CWatcher::shutDownWatcher(uint spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    CWatcherThreadManagement* management = m_Watchers.value(spaceID);
    if (management)
        stopSpace(spaceID, management);
}

bool CWatcher::registerFSNotificationConsumer(IFSNotificationConsumer* consumer, uint spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    CWatcherThreadManagement* management = m_Watchers.value(spaceID);
    if (!consumer || !management)
        return false;
    management->registerFSNotificationConsumer(consumer);
    return true;
}

bool CWatcher::unregisterFSNotificationConsumer(IFSNotificationConsumer* consumer, uint spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    CWatcherThreadManagement* management = m_Watchers.value(spaceID);
    if (!consumer || !management)
        return false;
    management->unregisterFSNotificationConsumer(consumer);
    return true;
}

bool CWatcher::registerArchiveJobConsumer(IArchiveJobConsumer* consumer, uint spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    CWatcherThreadManagement* management = m_Watchers.value(spaceID);
    if (!consumer || !management)
        return false;
    management->registerArchiveJobConsumer(consumer);
    return true;
}

bool CWatcher::unregisterArchiveJobConsumer(IArchiveJobConsumer* consumer, uint spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    CWatcherThreadManagement* management = m_Watchers.value(spaceID);
    if (!consumer || !management)
        return false;
    management->unregisterArchiveJobConsumer(consumer);
    return true;
}

bool CWatcher::registerScanJobConsumer(IScanJobConsumer* consumer, uint spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    CWatcherThreadManagement* management = m_Watchers.value(spaceID);
    if (!consumer || !management)
        return false;
    management->registerScanJobConsumer(consumer);
    return true;
}

bool CWatcher::unregisterScanJobConsumer(IScanJobConsumer* consumer, uint spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    CWatcherThreadManagement* management = m_Watchers.value(spaceID);
    if (!consumer || !management)
        return false;
    management->unregisterScanJobConsumer(consumer);
    return true;
}
