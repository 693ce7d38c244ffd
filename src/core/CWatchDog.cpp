#include "core/CWatchDog.h"

#include <QCoreApplication>
#include <QStringList>

#include "IniFile/CIniFileSettings.h"
#include "KL2Interfaces/CModuleTypes.h"
#include "KL2Interfaces/CSignalSetMetaTypes.h"
#include "KL2Interfaces/IArchiveJobProducer.h"
#include "KL2Interfaces/IArchiveManagerStatusProducer.h"
#include "KL2Interfaces/IEventConsumer.h"
#include "KL2Interfaces/IEventProducer.h"
#include "KL2Interfaces/IGuiNotificationConsumer.h"
#include "KL2Interfaces/IStatusInfoProducer.h"
#include "core/CWatchDogModuleFactory.h"
#include "core/IApiModule.h"
#include "core/IArchiveJobGenerator.h"
#include "core/IArchiveManagerModule.h"
#include "core/IArchiverModule.h"
#include "core/IFileSystemFilterModule.h"
#include "core/IReaderWriterMain.h"
#include "core/IRuleEngineModule.h"
#include "core/IRuleEngineTrigger.h"
#include "core/IScanTrigger.h"
#include "core/IScannerModule.h"
#include "core/ISpaceObserverModule.h"
#include "core/ISpaceQuery.h"
#include "core/ISynchronizerModule.h"
#include "core/IWatcherModule.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/threads/CBasicThread.h"

namespace
{
// A factory without modules, for a supervisor that was given none.
CWatchDogModuleFactory* emptyFactory()
{
    static CWatchDogModuleFactory factory;
    return &factory;
}

QString idListText(const QList<quint32>& ids)
{
    QStringList texts;
    for (const quint32 id : ids)
        texts << QString::number(id);
    return QLatin1Char('(') + texts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

void logMissing(const char* member)
{
    KL_WARNING << "module missing, skipped:" << member;
}

void logJoin(bool joined, const char* what)
{
    if (!joined) {
        KL_CRITICAL << "failed to join" << what;
    }
}

// How a module type may lock a space: read or write, which last holders
// refuse it at once, and whether its wait is capped.
struct TLockRule
{
    bool allowed;
    bool write;
    quint32 refusedBy;
    int timeoutCap;
};

TLockRule lockRule(CModuleTypes::TModuleType type)
{
    switch (type) {
    case CModuleTypes::eScanner:
        return {true, true, CModuleTypes::eArchiver | CModuleTypes::eSynchronizer | CModuleTypes::eSpaceDeleter |
                                CModuleTypes::eArchiveManager, -1};
    case CModuleTypes::eArchiver:
        return {true, false, CModuleTypes::eSpaceDeleter | CModuleTypes::eArchiveManager, -1};
    case CModuleTypes::eSynchronizer:
        return {true, true, CModuleTypes::eScanner | CModuleTypes::eArchiver | CModuleTypes::eSpaceDeleter |
                                CModuleTypes::eArchiveManager, -1};
    case CModuleTypes::eCopyDialog:
        return {true, false, CModuleTypes::eScanner | CModuleTypes::eSynchronizer | CModuleTypes::eSpaceDeleter |
                                 CModuleTypes::eArchiveManager, -1};
    case CModuleTypes::eSpaceDeleter:
        return {true, true, 0, -1};
    case CModuleTypes::eArchiveManager:
        // The archive cache worker must never block a space for long.
        return {true, true, 0, 1000};
    default:
        return {false, false, 0, -1};
    }
}
} // namespace

CWatchDog::CWatchDog()
    : QObject(nullptr)
    , m_ModuleFactory(nullptr)
    , m_Fsscanner(nullptr)
    , m_Fsarchiver(nullptr)
    , m_Fssynchronizer(nullptr)
    , m_RuleEngine(nullptr)
    , m_RuleEngineTrigger(nullptr)
    , m_ScanTrigger(nullptr)
    , m_SpaceObserver(nullptr)
    , m_FsWatcher(nullptr)
    , m_FileSystemFilter(nullptr)
    , m_ReaderWriterMain(nullptr)
    , m_ReaderWriterThread(nullptr)
    , m_ApiModule(nullptr)
    , m_GenerateEvent(nullptr)
    , m_ArchiveJobGenerator(nullptr)
    , m_GuiRefresher(nullptr)
    , m_ArchiveManager(nullptr)
    , m_ShowSplash(0)
    , m_ArchiveAccessStopAborted(false)
    , m_ArchiveAccessStopping(false)
    , m_ArchiveAccessStartPending(false)
    , m_ArchiveAccessStarting(false)
{
    // The relays cross from the reader/writer thread into the main thread.
    CSignalSetMetaTypes::registerAll();
    qRegisterMetaType<CTransferManager::TTransferMessage>("CTransferManager::TTransferMessage");
    qRegisterMetaType<CRightMap::ERightFlags>("CRightMap::ERightFlags");
    qRegisterMetaType<QList<quint32>>("QList<quint32>");
    qRegisterMetaType<CWatcherSettings>("CWatcherSettings");
    qRegisterMetaType<QList<CWatcherSettings>>("QList<CWatcherSettings>");
}

CWatchDog::~CWatchDog()
{
    // The modules belong to their own classes; only the scan trigger is ours
    // alone (the rule-engine trigger and the reader/writer thread go with us as
    // Qt children).
    delete m_ScanTrigger;
    m_ScanTrigger = nullptr;
    m_Fsscanner = nullptr;
    m_Fsarchiver = nullptr;
    m_Fssynchronizer = nullptr;
    m_RuleEngine = nullptr;
    m_RuleEngineTrigger = nullptr;
    m_SpaceObserver = nullptr;
    m_FsWatcher = nullptr;
    m_FileSystemFilter = nullptr;
    m_ReaderWriterMain = nullptr;
    m_ApiModule = nullptr;
    m_GenerateEvent = nullptr;
    m_ArchiveJobGenerator = nullptr;
    m_GuiRefresher = nullptr;
    m_ArchiveManager = nullptr;
}

QObject* CWatchDog::getQObject()
{
    return this;
}

void CWatchDog::setModuleFactory(CWatchDogModuleFactory* factory)
{
    m_ModuleFactory = factory;
}

void CWatchDog::setWaitTimes(const TWaitTimes& times)
{
    m_WaitTimes = times;
}

void CWatchDog::setSplashFlag(quint32 showSplash)
{
    m_ShowSplash = showSplash;
}

void CWatchDog::setGuiFileEventBuffer(IGuiNotificationConsumer* buffer)
{
    m_GuiRefresher = buffer;
}

void CWatchDog::setGenerateEvent(IEventProducer* generator)
{
    m_GenerateEvent = generator;
}

ISpaceQuery* CWatchDog::spaceQuery() const
{
    return (m_ModuleFactory ? m_ModuleFactory : emptyFactory())->getSpaceQuery();
}

quint32 CWatchDog::presentModules() const
{
    quint32 modules = 0;
    if (m_FsWatcher)
        modules |= CModuleTypes::eWatcher;
    if (m_Fsscanner)
        modules |= CModuleTypes::eScanner;
    if (m_Fsarchiver)
        modules |= CModuleTypes::eArchiver;
    if (m_Fssynchronizer)
        modules |= CModuleTypes::eSynchronizer;
    if (m_RuleEngine)
        modules |= CModuleTypes::eRuleEngine;
    if (m_RuleEngineTrigger)
        modules |= CModuleTypes::eRuleEngineTrigger;
    if (m_ReaderWriterMain)
        modules |= CModuleTypes::eReaderWriter;
    if (m_ApiModule)
        modules |= CModuleTypes::eSocketApi;
    return modules;
}

CWatchDog::TSpacePointer CWatchDog::findSpace(quint32 spaceID) const
{
    return m_Spaces.value(spaceID);
}

// ---- Per-space locks --------------------------------------------------------

bool CWatchDog::lock(quint32 moduleType, quint32 spaceID, int timeout)
{
    TSpacePointer space;
    TLockRule rule;
    CModuleTypes::TModuleType type;
    {
        QMutexLocker guard(&m_SpacesMutex);
        space = findSpace(spaceID);
        if (!space) {
            KL_CRITICAL << "no such space! " << spaceID;
            return false;
        }
        if (space->m_State == CWatchDogSpace::kInactive) {
            KL_WARNING << "locking denied, space" << spaceID << "is inactive ...";
            return false;
        }
        type = CModuleTypes::toModuleType(moduleType);
        if (type == CModuleTypes::eNone || type == CModuleTypes::eUndefined) {
            KL_CRITICAL << "locking denied for undefined module ...";
            return false;
        }
        rule = lockRule(type);
        if (!rule.allowed)
            return false;
        if (space->m_LockedBy != 0 && (quint32(space->m_LockedBy) & rule.refusedBy)) {
            KL_WARNING << "locking denied ..." << CModuleTypes::moduleTypeName(type) << spaceID
                       << CModuleTypes::moduleTypeName(CModuleTypes::toModuleType(quint32(space->m_LockedBy)));
            return false;
        }
    }
    // The wait happens without the table lock, so that the table and the
    // other spaces stay usable meanwhile.
    const int wait = rule.timeoutCap >= 0 ? rule.timeoutCap : timeout;
    const bool locked = rule.write ? space->m_Lock.tryLockForWrite(wait) : space->m_Lock.tryLockForRead(wait);
    if (!locked)
        return false;
    QMutexLocker guard(&m_SpacesMutex);
    space->m_LockedBy = type;
    m_HeldSpaces[QThread::currentThreadId()].append(space);
    return true;
}

bool CWatchDog::unlock(quint32 /*moduleType*/, quint32 spaceID)
{
    TSpacePointer space;
    {
        QMutexLocker guard(&m_SpacesMutex);
        auto held = m_HeldSpaces.find(QThread::currentThreadId());
        if (held != m_HeldSpaces.end()) {
            QList<TSpacePointer>& spaces = held.value();
            for (int index = spaces.size() - 1; index >= 0; --index) {
                if (spaces.at(index)->m_SpaceID == spaceID) {
                    space = spaces.takeAt(index);
                    break;
                }
            }
            if (spaces.isEmpty())
                m_HeldSpaces.erase(held);
        }
        if (!space) {
            if (!m_Spaces.contains(spaceID)) {
                KL_CRITICAL << "no such space! " << spaceID;
            } else {
                KL_CRITICAL << "unlock without a lock held by this thread, space" << spaceID;
            }
            return false;
        }
        space->m_LockedBy = 0;
    }
    space->m_Lock.unlock();
    return true;
}

// ---- Joins for other threads ---------------------------------------------------

bool CWatchDog::registerEventConsumer(IEventConsumer* consumer)
{
    QMutexLocker lock(&m_Mutex);
    if (!m_ReaderWriterMain) {
        KL_DEBUG << "no reader/writer to register an event consumer with";
        return false;
    }
    return m_ReaderWriterMain->getEventProducer()->connectConsumer(consumer);
}

bool CWatchDog::unregisterEventConsumer(IEventConsumer* consumer)
{
    QMutexLocker lock(&m_Mutex);
    if (!m_ReaderWriterMain)
        return false;
    return m_ReaderWriterMain->getEventProducer()->disconnectConsumer(consumer);
}

bool CWatchDog::registerUserEventConsumer(IEventConsumer* consumer)
{
    QMutexLocker lock(&m_Mutex);
    if (!consumer)
        return false;
    if (!m_ReaderWriterMain) {
        KL_DEBUG << "no reader/writer to register a user event consumer with";
        return false;
    }
    const bool connres = static_cast<bool>(connect(m_ReaderWriterMain->getQObject(), SIGNAL(newUserEvent(AEvent*)),
                                                   consumer->getQObject(), SLOT(onNewEvent(AEvent*))));
    KL_THROW_ASSERT(connres);
    return true;
}

bool CWatchDog::unregisterUserEventConsumer(IEventConsumer* consumer)
{
    QMutexLocker lock(&m_Mutex);
    if (!consumer || !m_ReaderWriterMain)
        return false;
    const bool connres = disconnect(m_ReaderWriterMain->getQObject(), SIGNAL(newUserEvent(AEvent*)),
                                    consumer->getQObject(), SLOT(onNewEvent(AEvent*)));
    KL_THROW_ASSERT(connres);
    return true;
}

bool CWatchDog::registerNotificationConsumer(IFSNotificationConsumer* consumer)
{
    bool result = true;
    ISpaceQuery* query = spaceQuery();
    const QList<quint32> ids = query ? query->getAllSpaceIDs() : QList<quint32>();
    for (const quint32 id : ids) {
        if (!m_FsWatcher || !m_FsWatcher->registerFSNotificationConsumer(consumer, id)) {
            KL_CRITICAL << "failed to register for spaceID" << id;
            result = false;
        }
    }
    return result;
}

bool CWatchDog::unregisterNotificationConsumer(IFSNotificationConsumer* consumer)
{
    bool result = true;
    ISpaceQuery* query = spaceQuery();
    const QList<quint32> ids = query ? query->getAllSpaceIDs() : QList<quint32>();
    for (const quint32 id : ids) {
        if (!m_FsWatcher || !m_FsWatcher->unregisterFSNotificationConsumer(consumer, id)) {
            KL_CRITICAL << "failed to unregister for spaceID" << id;
            result = false;
        }
    }
    return result;
}

// ---- The supervision table ---------------------------------------------------

QList<quint32> CWatchDog::getSpaceIDs() const
{
    QMutexLocker guard(&m_SpacesMutex);
    return m_Spaces.keys();
}

bool CWatchDog::getSpaceState(quint32 spaceID, int& state) const
{
    QMutexLocker guard(&m_SpacesMutex);
    const TSpacePointer space = findSpace(spaceID);
    if (!space)
        return false;
    state = space->m_State;
    return true;
}

bool CWatchDog::getSpaceModules(quint32 spaceID, quint32& modules) const
{
    QMutexLocker guard(&m_SpacesMutex);
    const TSpacePointer space = findSpace(spaceID);
    if (!space)
        return false;
    modules = space->m_Modules;
    return true;
}

bool CWatchDog::getPeerState(quint32 peerID, int& state) const
{
    QMutexLocker guard(&m_SpacesMutex);
    const auto peer = m_Peers.constFind(peerID);
    if (peer == m_Peers.constEnd())
        return false;
    state = peer->m_State;
    return true;
}

bool CWatchDog::isArchiveAccessStopping() const
{
    return m_ArchiveAccessStopping;
}

void CWatchDog::logSpaceRecords() const
{
    QMutexLocker guard(&m_SpacesMutex);
    for (const TSpacePointer& space : m_Spaces) {
        KL_DEBUG << space->toLogString();
    }
}

bool CWatchDog::lookUpRootPath(quint32 spaceID, QString& rootPath) const
{
    ISpaceQuery* query = spaceQuery();
    return query && query->getSpaceRootPathForSpace(spaceID, rootPath);
}

bool CWatchDog::lookUpGlobalID(quint32 spaceID, QString& globalID) const
{
    ISpaceQuery* query = spaceQuery();
    return query && query->getGlobalIDForSpace(spaceID, globalID);
}

bool CWatchDog::lookUpActiveSpaces(QList<quint32>& ids, QStringList& roots, QStringList& globalIDs) const
{
    ISpaceQuery* query = spaceQuery();
    return query && query->getActiveSpaces(ids, roots, globalIDs) && ids.size() == roots.size() &&
           ids.size() == globalIDs.size();
}

bool CWatchDog::lookUpRights(quint32 spaceID, CRightMap::ERightFlags& rights) const
{
    rights = CRightMap::ERightFlags(0);
    ISpaceQuery* query = spaceQuery();
    return query && query->getRightsForSpace(spaceID, rights);
}

void CWatchDog::processEventsFor(int milliseconds)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, milliseconds);
}

void CWatchDog::connectOrThrow(QObject* sender, const char* signal, QObject* receiver, const char* slot,
                               Qt::ConnectionType type)
{
    const bool connResult = static_cast<bool>(connect(sender, signal, receiver, slot, type));
    KL_THROW_ASSERT(connResult);
}

// ---- Start ------------------------------------------------------------------

void CWatchDog::loadFSSpaceFilters()
{
    QList<quint32> ids;
    QStringList roots;
    QStringList globalIDs;
    if (!lookUpActiveSpaces(ids, roots, globalIDs)) {
        KL_CRITICAL << "error retrieving active spaceIDs and roots";
        return;
    }
    if (!m_FileSystemFilter) {
        KL_DEBUG << "no file-system filter to load the space filters into";
        return;
    }
    for (int index = 0; index < ids.size(); ++index)
        m_FileSystemFilter->loadSpaceFilter(ids.at(index), roots.at(index));
}

void CWatchDog::obtainModules()
{
    CWatchDogModuleFactory* factory = m_ModuleFactory ? m_ModuleFactory : emptyFactory();

    m_FileSystemFilter = factory->getFileSystemFilter();
    if (!m_FileSystemFilter)
        logMissing("m_FileSystemFilter");
    loadFSSpaceFilters();

    m_Fsscanner = factory->getScanner();
    if (!m_Fsscanner)
        logMissing("m_Fsscanner");
    m_Fsarchiver = factory->getArchiver();
    if (!m_Fsarchiver)
        logMissing("m_Fsarchiver");
    m_Fssynchronizer = factory->getSynchronizer();
    if (!m_Fssynchronizer)
        logMissing("m_Fssynchronizer");
    m_RuleEngine = factory->getRuleEngine();
    if (!m_RuleEngine)
        logMissing("m_RuleEngine");
    m_FsWatcher = factory->getWatcher();
    if (!m_FsWatcher)
        logMissing("m_FsWatcher");
    m_SpaceObserver = factory->getSpaceObserver();
    if (!m_SpaceObserver)
        logMissing("m_SpaceObserver");
    m_ArchiveManager = factory->getArchiveManager();
    if (!m_ArchiveManager)
        logMissing("m_ArchiveManager");
    m_ArchiveJobGenerator = factory->getArchiveJobGenerator();
    if (!m_ArchiveJobGenerator)
        logMissing("m_ArchiveJobGenerator");

    if (!m_RuleEngineTrigger)
        m_RuleEngineTrigger = factory->createRuleEngineTrigger(this);
    if (!m_RuleEngineTrigger)
        logMissing("m_RuleEngineTrigger");
    if (!m_ScanTrigger)
        m_ScanTrigger = factory->createScanTrigger();
    if (!m_ScanTrigger)
        logMissing("m_ScanTrigger");

    m_ReaderWriterThread = factory->createReaderWriterThread(this);
    m_ReaderWriterMain = factory->createReaderWriterMain();
    if (!m_ReaderWriterThread || !m_ReaderWriterMain) {
        // Half a reader/writer cannot run: neither part is used.
        delete m_ReaderWriterThread;
        m_ReaderWriterThread = nullptr;
        m_ReaderWriterMain = nullptr;
        logMissing("m_ReaderWriterMain");
    }

    m_ApiModule = factory->getApiModule();
    if (!m_ApiModule)
        logMissing("m_ApiModule");
}

void CWatchDog::registerStatusConsumers()
{
    if (m_Fsscanner)
        logJoin(m_Fsscanner->registerStatusInfoConsumer(this), "scanner status");
    if (m_Fsarchiver)
        logJoin(m_Fsarchiver->registerStatusInfoConsumer(this), "archiver status");
    if (m_Fssynchronizer)
        logJoin(m_Fssynchronizer->registerStatusInfoConsumer(this), "synchronizer status");
    if (m_RuleEngine)
        logJoin(m_RuleEngine->registerStatusInfoConsumer(this), "rule engine status");
    if (m_RuleEngineTrigger)
        logJoin(m_RuleEngineTrigger->registerStatusInfoConsumer(this), "rule engine trigger status");
    if (m_FsWatcher)
        logJoin(m_FsWatcher->registerStatusInfoConsumer(this), "watcher status");
    if (m_ApiModule)
        logJoin(m_ApiModule->getStatusInfoProducer()->connectConsumer(this), "socket API status");
    if (m_ArchiveManager)
        logJoin(m_ArchiveManager->getStatusInfoProducer()->connectConsumer(this), "archive manager status");
}

void CWatchDog::connectStartAndEnd()
{
    const QList<QObject*> modules = {
        m_Fsscanner ? m_Fsscanner->getQObject() : nullptr,
        m_Fsarchiver ? m_Fsarchiver->getQObject() : nullptr,
        m_Fssynchronizer ? m_Fssynchronizer->getQObject() : nullptr,
        m_RuleEngine ? m_RuleEngine->getQObject() : nullptr,
        m_ArchiveManager ? m_ArchiveManager->getQObject() : nullptr,
    };
    for (QObject* module : modules) {
        if (!module)
            continue;
        connectOrThrow(this, SIGNAL(start()), module, SLOT(startUp()));
        connectOrThrow(this, SIGNAL(end()), module, SLOT(shutDown()));
    }
    if (m_RuleEngineTrigger) {
        connectOrThrow(this, SIGNAL(start()), m_RuleEngineTrigger->getQObject(), SLOT(startTrigger()));
        connectOrThrow(this, SIGNAL(end()), m_RuleEngineTrigger->getQObject(), SLOT(stopTrigger()));
    }
    if (m_ScanTrigger) {
        connectOrThrow(this, SIGNAL(doExecuteScanJob(const quint32, const QString, const QString)),
                       m_ScanTrigger->getQObject(), SLOT(onDoSyncJob(const quint32, const QString, const QString)));
    }
    if (m_FsWatcher) {
        connectOrThrow(this, SIGNAL(start()), m_FsWatcher->getQObject(), SLOT(startUp()));
        connectOrThrow(this, SIGNAL(end()), m_FsWatcher->getQObject(), SLOT(shutDown()));
    }
}

void CWatchDog::connectReaderWriter()
{
    if (!m_ReaderWriterMain)
        return;
    QObject* main = m_ReaderWriterMain->getQObject();
    connectOrThrow(m_ReaderWriterThread, SIGNAL(threadStarted()), main, SLOT(onStart()));
    connectOrThrow(this, SIGNAL(endRW()), main, SLOT(onTermination()));
    connectOrThrow(main, SIGNAL(doReady()), this, SLOT(onReaderWriterReady()));
    connectRelays();
}

void CWatchDog::joinProducersAndConsumers()
{
    IScanJobConsumer* scanJobs = m_Fsscanner ? m_Fsscanner->getScanJobConsumer() : nullptr;
    IArchiveJobConsumer* archiveJobs = m_Fsarchiver ? m_Fsarchiver->getArchiveJobConsumer() : nullptr;

    if (m_Fsarchiver) {
        if (scanJobs)
            logJoin(m_Fsarchiver->registerScanJobConsumer(scanJobs), "archiver scan jobs");
        logJoin(m_Fsarchiver->registerDelayedFileInfoConsumer(this), "archiver delayed files");
        logJoin(m_Fsarchiver->registerHistoryEventConsumer(this), "archiver history events");
        if (m_ReaderWriterMain)
            logJoin(m_Fsarchiver->registerEventConsumer(m_ReaderWriterMain->getEventConsumer()), "archiver events");
    }
    if (m_ArchiveJobGenerator && archiveJobs)
        logJoin(m_ArchiveJobGenerator->getArchiveJobProducer()->connectConsumer(archiveJobs), "generated archive jobs");
    if (m_Fsscanner) {
        if (archiveJobs)
            logJoin(m_Fsscanner->registerArchiveJobConsumer(archiveJobs), "scanner archive jobs");
        if (m_ScanTrigger)
            logJoin(m_Fsscanner->registerScanJobProducer(m_ScanTrigger->getScanJobProducer()), "scan trigger");
    }
    if (m_Fssynchronizer) {
        if (scanJobs)
            logJoin(m_Fssynchronizer->registerScanJobConsumer(scanJobs), "synchronizer scan jobs");
        logJoin(m_Fssynchronizer->registerHistoryEventConsumer(this), "synchronizer history events");
        logJoin(m_Fssynchronizer->registerDelayedFileEventInfoConsumer(this), "synchronizer delayed events");
        if (m_ReaderWriterMain) {
            logJoin(m_Fssynchronizer->registerEventConsumer(m_ReaderWriterMain->getEventConsumer()),
                    "synchronizer events");
            logJoin(m_Fssynchronizer->registerEventProducer(m_ReaderWriterMain->getEventProducer()),
                    "reader/writer events");
        }
        if (m_GenerateEvent)
            logJoin(m_Fssynchronizer->registerEventProducer(m_GenerateEvent), "generated events");
    }
    if (m_RuleEngine) {
        if (archiveJobs)
            logJoin(m_RuleEngine->registerArchiveJobConsumer(archiveJobs), "rule engine archive jobs");
        if (m_RuleEngineTrigger)
            logJoin(m_RuleEngine->registerFSRuleEngineJobProducer(m_RuleEngineTrigger->getFSRuleEngineJobProducer()),
                    "rule engine trigger");
    }
    if (m_SpaceObserver)
        logJoin(m_SpaceObserver->registerSpaceObserverNotificationConsumer(this), "space observer");
    if (m_FileSystemFilter)
        logJoin(m_FileSystemFilter->getFSFilterInfoProducer()->connectConsumer(this), "filter info");
    if (m_ArchiveManager) {
        logJoin(m_ArchiveManager->registerArchiveCacheProgressInfoConsumer(this), "archive cache progress");
        logJoin(m_ArchiveManager->getArchiveManagerStatusProducer()->connectConsumer(this), "archive access");
    }
}

void CWatchDog::connectGui()
{
    if (!CIniFileSettings::instance()->getStartGUI())
        return;
    // The buffer is needed as soon as anything reports to the user interface.
    // The archiver alone may run before the GUI's buffer exists: what it tells
    // the views then reaches none, and its work is in the database all the same.
    if (m_Fssynchronizer || m_ReaderWriterMain) {
        KL_THROW_ASSERT(m_GuiRefresher);
    }
    if (!m_GuiRefresher) {
        if (m_Fsarchiver) {
            KL_WARNING << "no GUI file-event buffer: the archiver's notifications reach no view";
        }
        return;
    }
    if (m_Fsarchiver)
        logJoin(m_Fsarchiver->registerGuiNotificationConsumer(m_GuiRefresher), "archiver GUI notifications");
    if (m_Fssynchronizer)
        logJoin(m_Fssynchronizer->registerGuiNotificationConsumer(m_GuiRefresher), "synchronizer GUI notifications");
    if (m_ReaderWriterMain) {
        QObject* main = m_ReaderWriterMain->getQObject();
        QObject* buffer = m_GuiRefresher->getQObject();
        connectOrThrow(main, SIGNAL(doRefreshDBPathInfo(const quint32, const QString)), buffer,
                       SLOT(onRefreshDBPathInfo(const quint32, const QString)));
        connectOrThrow(main, SIGNAL(doEventInStarted(const quint32)), buffer, SLOT(onEventInStarted(const quint32)));
        connectOrThrow(main, SIGNAL(doEventOutFinished(const quint32)), buffer,
                       SLOT(onEventOutFinishedTotally(quint32)));
    }
}

void CWatchDog::fillSpaceTable()
{
    ISpaceQuery* query = spaceQuery();
    const QList<quint32> ids = query ? query->getAllSpaceIDs() : QList<quint32>();
    KL_DEBUG << idListText(ids);
    QMutexLocker guard(&m_SpacesMutex);
    for (const quint32 id : ids)
        m_Spaces.insert(id, TSpacePointer::create(id));
}

void CWatchDog::observeActiveSpaces()
{
    QList<quint32> activeIDs;
    QStringList roots;
    QStringList globalIDs;
    ISpaceQuery* query = spaceQuery();
    if (!query || !query->getActiveSpaces(activeIDs, roots, globalIDs))
        return;
    KL_DEBUG << idListText(activeIDs);
    for (const quint32 id : getSpaceIDs()) {
        if (!activeIDs.contains(id))
            continue;
        QString rootPath;
        if (lookUpRootPath(id, rootPath)) {
            onStartObservingSpace(id, rootPath);
        } else {
            KL_CRITICAL << "Could not get rootPath for Space " << id;
        }
    }
}

void CWatchDog::onStartUp()
{
    obtainModules();
    registerStatusConsumers();
    connectStartAndEnd();
    connectReaderWriter();

    if (m_ApiModule) {
        QObject* api = m_ApiModule->getQObject();
        connectOrThrow(this, SIGNAL(start()), api, SLOT(onModuleStartUp()));
        connectOrThrow(this, SIGNAL(end()), api, SLOT(onModuleShutDown()));
        // Direct: the peer list is taken over in the thread that refreshed it.
        connectOrThrow(api, SIGNAL(configsRefreshed(QList<quint32>)), this,
                       SLOT(onApiConfigsRefreshed(QList<quint32>)), Qt::DirectConnection);
    }
    connectOrThrow(this, SIGNAL(doSpaceReady(quint32)), this, SLOT(scanOnStartUp(quint32)));

    joinProducersAndConsumers();
    connectGui();

    if (m_ReaderWriterMain) {
        KL_DEBUG << "current thread" << QThread::currentThread() << "reader/writer main object's thread"
                 << m_ReaderWriterMain->getQObject()->thread();
        m_ReaderWriterThread->startThread(m_ReaderWriterMain->getQObject(), CBasicThread::eInheritPriority);
    }

    fillSpaceTable();
    observeActiveSpaces();
    emit start();

    // The reports of the modules that exist make the spaces ready; a space
    // that waits for none of them (no module, or all up already) is checked here.
    for (const quint32 id : getSpaceIDs()) {
        int state = 0;
        if (getSpaceState(id, state) && state == CWatchDogSpace::kInactive)
            readyCheck(id);
    }
}
