// The modules' status reports, the readiness of the spaces, the socket-API
// peers and the shut-down.

#include <QCoreApplication>

#include "KL2Interfaces/CModuleTypes.h"
#include "KL2Interfaces/IArchiveManagerStatusProducer.h"
#include "KL2Interfaces/IGuiNotificationConsumer.h"
#include "KL2Interfaces/IStatusInfoProducer.h"
#include "core/CWatchDog.h"
#include "core/IApiModule.h"
#include "core/IArchiveManagerModule.h"
#include "core/IArchiverModule.h"
#include "core/AReaderWriterMain.h"
#include "core/IRuleEngineModule.h"
#include "core/IRuleEngineTrigger.h"
#include "core/IScanTrigger.h"
#include "core/IScannerModule.h"
#include "core/ISpaceObserverModule.h"
#include "core/ISynchronizerModule.h"
#include "core/IWatcherModule.h"
#include "threading/logging/createLogStream.h"
#include "threading/threads/CBasicThread.h"

namespace
{
// The module supervisor's own module type for a lost or invalid space root.
constexpr quint32 kBrokenSpaceRoot = 4096;
constexpr qint32 kRootPathLost = 6;
constexpr qint32 kRootPathInvalid = 7;

QString quotedModuleName(quint32 type)
{
    return QLatin1Char('"') + CModuleTypes::moduleTypeName(CModuleTypes::toModuleType(type)) + QLatin1Char('"');
}

// The bit a module sets in a space's state while it works on the space; 0 for
// a module that marks no space busy.
int busyStateBit(quint32 type)
{
    switch (CModuleTypes::toModuleType(type)) {
    case CModuleTypes::eScanner:
        return 2;
    case CModuleTypes::eArchiver:
        return 1;
    case CModuleTypes::eSynchronizer:
        return 4;
    case CModuleTypes::eSpaceDeleter:
        return 16;
    default:
        return 0;
    }
}
} // namespace

void CWatchDog::readyCheck(quint32 spaceID)
{
    bool ready = false;
    {
        QMutexLocker guard(&m_SpacesMutex);
        const TSpacePointer space = findSpace(spaceID);
        ready = space && markReadyIfActive(*space);
    }
    if (ready)
        emit doSpaceReady(spaceID);
}

bool CWatchDog::markReadyIfActive(CWatchDogSpace& space) const
{
    if (!space.isActive(spaceQuery(), presentModules()))
        return false;
    space.m_State = 0;
    return true;
}

void CWatchDog::addModuleToAllSpaces(quint32 moduleType, bool check)
{
    for (const quint32 id : getSpaceIDs()) {
        bool added = false;
        {
            QMutexLocker guard(&m_SpacesMutex);
            const TSpacePointer space = findSpace(id);
            if (space && !(space->m_Modules & moduleType)) {
                space->m_Modules |= moduleType;
                added = true;
            }
        }
        if (added && check)
            readyCheck(id);
    }
}

void CWatchDog::removeModuleFromAllSpaces(quint32 moduleType)
{
    QMutexLocker guard(&m_SpacesMutex);
    for (const TSpacePointer& space : m_Spaces)
        space->m_Modules &= ~moduleType;
}

void CWatchDog::setPeerState(quint32 peerID, int state)
{
    QMutexLocker guard(&m_SpacesMutex);
    const auto peer = m_Peers.find(peerID);
    if (peer != m_Peers.end())
        peer->m_State = state;
}

void CWatchDog::onStartingUp(const quint32 type, const quint32 /*spaceID*/)
{
    KL_DEBUG << QStringLiteral("Module %1 is starting up!").arg(quotedModuleName(type));
}

void CWatchDog::onShuttingDown(const quint32 type, const quint32 /*spaceID*/)
{
    KL_DEBUG << QStringLiteral("Module %1 is shutting down!").arg(quotedModuleName(type));
}

void CWatchDog::onOverload(const quint32 type, const quint32 spaceID)
{
    KL_DEBUG << QStringLiteral("Module %1 is overloaded!").arg(int(CModuleTypes::toModuleType(type)));
    // A space's watcher that lost changes (dropped events, a folder without a
    // watch) is made up for by comparing the space with its rows.
    if (CModuleTypes::toModuleType(type) == CModuleTypes::eWatcher && spaceID != 0) {
        KL_WARNING << "watcher of space" << spaceID << "missed changes, scanning the space";
        onSpaceForScann(spaceID);
    }
}

void CWatchDog::onStarted(const quint32 type, const quint32 spaceID)
{
    KL_DEBUG << QStringLiteral("Module %1 is ready!").arg(quotedModuleName(type));
    switch (CModuleTypes::toModuleType(type)) {
    case CModuleTypes::eWatcherDeamon:
        startWatchers();
        for (const quint32 id : getSpaceIDs())
            readyCheck(id);
        break;
    case CModuleTypes::eWatcher: {
        bool ready = false;
        {
            QMutexLocker guard(&m_SpacesMutex);
            const TSpacePointer space = findSpace(spaceID);
            if (space && !(space->m_Modules & CModuleTypes::eWatcher)) {
                space->m_Modules |= CModuleTypes::eWatcher;
                ready = markReadyIfActive(*space);
            }
        }
        if (ready)
            emit doSpaceReady(spaceID);
        break;
    }
    case CModuleTypes::eScanner:
    case CModuleTypes::eArchiver:
    case CModuleTypes::eSynchronizer:
    case CModuleTypes::eRuleEngine:
    case CModuleTypes::eRuleEngineTrigger:
        addModuleToAllSpaces(type, true);
        break;
    case CModuleTypes::eSocketApi:
        if (spaceID != 0)
            setPeerState(spaceID, CWatchDogPeer::eStarted);
        else
            addModuleToAllSpaces(CModuleTypes::eSocketApi, true);
        break;
    default:
        break;
    }
}

void CWatchDog::onShutDown(const quint32 type, const quint32 spaceID)
{
    KL_DEBUG << QStringLiteral("Module %1 is down!").arg(quotedModuleName(type));
    switch (CModuleTypes::toModuleType(type)) {
    case CModuleTypes::eWatcherDeamon:
        if (spaceID == 0)
            emit doResetSpaces();
        break;
    case CModuleTypes::eWatcher: {
        QMutexLocker guard(&m_SpacesMutex);
        const TSpacePointer space = findSpace(spaceID);
        if (space) {
            KL_DEBUG << "Watcher is down for " << spaceID;
            space->m_Modules &= ~quint32(CModuleTypes::eWatcher);
        }
        break;
    }
    case CModuleTypes::eScanner:
    case CModuleTypes::eArchiver:
    case CModuleTypes::eSynchronizer:
    case CModuleTypes::eRuleEngine:
    case CModuleTypes::eRuleEngineTrigger:
        removeModuleFromAllSpaces(type);
        break;
    case CModuleTypes::eSocketApi:
        if (spaceID == 0) {
            removeModuleFromAllSpaces(CModuleTypes::eSocketApi);
        } else {
            KL_DEBUG << "apiPeerID" << spaceID;
            setPeerState(spaceID, CWatchDogPeer::eNotRunning);
        }
        break;
    default:
        break;
    }
}

void CWatchDog::onAbort(const quint32 type, const quint32 spaceID)
{
    KL_DEBUG << QStringLiteral("Module %1 is aborted!").arg(int(CModuleTypes::toModuleType(type)));
    if (type == CModuleTypes::eSocketApi) {
        KL_DEBUG << "apiPeerID" << spaceID;
        setPeerState(spaceID, CWatchDogPeer::eAborted);
    } else if (type == kBrokenSpaceRoot) {
        emit doActivateBrokenSpace(spaceID, kRootPathLost);
        emit doSpaceReady(spaceID);
    } else if (type == CModuleTypes::eWatcher) {
        emit doActivateBrokenSpace(spaceID, kRootPathInvalid);
        emit doSpaceReady(spaceID);
    }
}

void CWatchDog::onBusy(const quint32 type, const quint32 spaceID)
{
    if (spaceID == 0)
        return;
    const int bit = busyStateBit(type);
    const bool found = changeSpaceState(spaceID, [bit](int& state) {
        if (bit == 0)
            return false;
        state |= bit;
        return true;
    });
    if (!found) {
        KL_CRITICAL << "Couldnt find " << spaceID;
    }
}

void CWatchDog::onReady(const quint32 type, const quint32 spaceID)
{
    if (spaceID == 0)
        return;
    const int bit = busyStateBit(type);
    // The space deleter's space stays marked until the space is gone.
    const bool staysMarked = CModuleTypes::toModuleType(type) == CModuleTypes::eSpaceDeleter;
    const bool found = changeSpaceState(spaceID, [bit, staysMarked](int& state) {
        if (staysMarked) {
            state |= bit;
            return true;
        }
        if (!(state & bit))
            return false;
        state &= ~bit;
        return true;
    });
    if (!found) {
        KL_CRITICAL << "Couldnt find " << spaceID;
    }
}

bool CWatchDog::changeSpaceState(quint32 spaceID, const std::function<bool(int& state)>& change)
{
    int state = 0;
    {
        QMutexLocker guard(&m_SpacesMutex);
        const TSpacePointer space = findSpace(spaceID);
        if (!space)
            return false;
        if (!change(space->m_State))
            return true;
        state = space->m_State;
    }
    emit doSpaceStateChanged(spaceID, quint32(state));
    return true;
}

void CWatchDog::onReaderWriterReady()
{
    KL_DEBUG << "ReaderWriter are ready!";
    for (const quint32 id : getSpaceIDs()) {
        bool ready = false;
        {
            QMutexLocker guard(&m_SpacesMutex);
            const TSpacePointer space = findSpace(id);
            if (!space)
                continue;
            space->m_Modules |= CModuleTypes::eReaderWriter;
            ready = markReadyIfActive(*space);
            KL_DEBUG << id << (ready ? "true" : "false");
        }
        if (ready)
            emit doSpaceReady(id);
    }
}

void CWatchDog::onApiConfigsRefreshed(QList<quint32> peerIDs)
{
    QMutexLocker guard(&m_SpacesMutex);
    for (const quint32 id : peerIDs)
        m_Peers.insert(id, CWatchDogPeer(id));
}

void CWatchDog::stopReaderWriter(const char* waitText, bool logThreadEnd)
{
    QCoreApplication::processEvents();
    if (!m_ReaderWriterMain || !m_ReaderWriterThread)
        return;
    for (int pass = 0; pass < m_WaitTimes.readerWriterPolls && m_ReaderWriterMain->getState() == 2; ++pass) {
        m_ReaderWriterThread->wait(m_WaitTimes.readerWriterPollMs);
        KL_DEBUG << waitText << m_ReaderWriterMain->getState();
        QCoreApplication::processEvents();
    }
    if (logThreadEnd) {
        KL_DEBUG << "Thread beenden";
    }
    m_ReaderWriterThread->exitThread(0, m_WaitTimes.readerWriterExitMs, true);
    if (!m_ReaderWriterThread->wait(m_WaitTimes.readerWriterFinishMs))
        m_ReaderWriterThread->terminateThread(-1, true);
}

void CWatchDog::takeDownReaderWriter(const char* waitText, bool logThreadEnd)
{
    stopReaderWriter(waitText, logThreadEnd);
    removeModuleFromAllSpaces(CModuleTypes::eReaderWriter);
    processEventsFor(m_WaitTimes.eventProcessingMs);
}

void CWatchDog::detachConsumers()
{
    IScanJobConsumer* scanJobs = m_Fsscanner ? m_Fsscanner->getScanJobConsumer() : nullptr;
    IArchiveJobConsumer* archiveJobs = m_Fsarchiver ? m_Fsarchiver->getArchiveJobConsumer() : nullptr;

    if (m_Fsarchiver) {
        if (scanJobs)
            m_Fsarchiver->unregisterScanJobConsumer(scanJobs);
        m_Fsarchiver->unregisterHistoryEventConsumer(this);
        m_Fsarchiver->unregisterDelayedFileInfoConsumer(this);
        if (m_ReaderWriterMain)
            m_Fsarchiver->unregisterEventConsumer(m_ReaderWriterMain->getEventConsumer());
        m_Fsarchiver->unregisterGuiNotificationConsumer(m_GuiRefresher);
    }
    if (m_GuiRefresher)
        disconnect(this, nullptr, m_GuiRefresher->getQObject(), nullptr);
    if (m_Fsscanner) {
        if (archiveJobs)
            m_Fsscanner->unregisterArchiveJobConsumer(archiveJobs);
        if (m_ScanTrigger)
            m_Fsscanner->unregisterScanJobProducer(m_ScanTrigger->getScanJobProducer());
    }
    if (m_Fssynchronizer) {
        if (scanJobs)
            m_Fssynchronizer->unregisterScanJobConsumer(scanJobs);
        m_Fssynchronizer->unregisterHistoryEventConsumer(this);
        m_Fssynchronizer->unregisterDelayedFileEventInfoConsumer(this);
        if (m_ReaderWriterMain) {
            m_Fssynchronizer->unregisterEventConsumer(m_ReaderWriterMain->getEventConsumer());
            m_Fssynchronizer->unregisterEventProducer(m_ReaderWriterMain->getEventProducer());
        }
        if (m_GenerateEvent)
            m_Fssynchronizer->unregisterEventProducer(m_GenerateEvent);
    }
    if (m_RuleEngine) {
        if (archiveJobs)
            m_RuleEngine->unregisterArchiveJobConsumer(archiveJobs);
        if (m_RuleEngineTrigger)
            m_RuleEngine->unregisterFSRuleEngineJobProducer(m_RuleEngineTrigger->getFSRuleEngineJobProducer());
    }
    if (m_SpaceObserver)
        m_SpaceObserver->unregisterSpaceObserverNotificationConsumer(this);
    if (m_ArchiveManager) {
        m_ArchiveManager->unregisterArchiveCacheProgressInfoConsumer(this);
        IArchiveManagerStatusProducer* producer = m_ArchiveManager->getArchiveManagerStatusProducer();
        producer->disconnectConsumer(this);
        IArchiveManagerStatusConsumer::disconnectProducer(producer);
    }
}

void CWatchDog::unregisterStatusConsumers()
{
    if (m_Fsscanner)
        m_Fsscanner->unregisterStatusInfoConsumer(this);
    if (m_Fsarchiver)
        m_Fsarchiver->unregisterStatusInfoConsumer(this);
    if (m_Fssynchronizer)
        m_Fssynchronizer->unregisterStatusInfoConsumer(this);
    if (m_RuleEngine)
        m_RuleEngine->unregisterStatusInfoConsumer(this);
    if (m_RuleEngineTrigger)
        m_RuleEngineTrigger->unregisterStatusInfoConsumer(this);
    if (m_FsWatcher)
        m_FsWatcher->unregisterStatusInfoConsumer(this);
    if (m_ApiModule)
        m_ApiModule->getStatusInfoProducer()->disconnectConsumer(this);
    if (m_ArchiveManager)
        m_ArchiveManager->getStatusInfoProducer()->disconnectConsumer(this);
}

void CWatchDog::onShutdown()
{
    if (m_FsWatcher) {
        for (const quint32 id : getSpaceIDs()) {
            m_FsWatcher->shutDownWatcher(id);
            m_FsWatcher->removeWatcher(id);
        }
    }
    emit end();
    emit endRW();

    detachConsumers();
    takeDownReaderWriter("waiting for shutdown", false);

    // No limit: every module reports its "shut down", which clears its bit.
    forever {
        bool allDown = true;
        {
            QMutexLocker guard(&m_SpacesMutex);
            for (const TSpacePointer& space : m_Spaces) {
                KL_DEBUG << space->toLogString();
                if (space->m_Modules != 0)
                    allDown = false;
            }
        }
        if (allDown)
            break;
        KL_DEBUG << "Waiting for Shutdown ...";
        processEventsFor(m_WaitTimes.eventProcessingMs);
        QThread::msleep(m_WaitTimes.passPauseMs);
    }

    unregisterStatusConsumers();

    QMutexLocker guard(&m_SpacesMutex);
    m_Spaces.clear();
    for (const CWatchDogPeer& peer : qAsConst(m_Peers)) {
        if (peer.m_State == CWatchDogPeer::eStarted) {
            KL_WARNING << "peer" << peer.m_PeerID << " is active.";
        }
    }
    m_Peers.clear();
}
