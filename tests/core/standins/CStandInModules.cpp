#include "CStandInModules.h"

#include <QMetaObject>
#include <QTimer>

#include "CStandInLog.h"
#include "CStandInPart.h"
#include "KL2Interfaces/CModuleTypes.h"
#include "KL2Interfaces/IArchiveCacheProgressInfoConsumer.h"
#include "KL2Interfaces/IDelayedFileEventInfoConsumer.h"
#include "KL2Interfaces/IDelayedFileInfoConsumer.h"
#include "KL2Interfaces/IEventProducer.h"
#include "KL2Interfaces/IHistoryEventConsumer.h"
#include "KL2Interfaces/ISpaceObserverNotificationConsumer.h"
#include "KL2Interfaces/IStatusInfoConsumer.h"

// ---- CStandInModule ---------------------------------------------------------------

CStandInModule::CStandInModule(const QString& name, quint32 type, QObject* parent)
    : QObject(parent)
    , m_Type(type)
{
    setObjectName(name);
}

void CStandInModule::log(const QString& call, const QString& arguments) const
{
    CStandInLog::add(objectName() + QLatin1Char('.') + call + QLatin1Char('(') + arguments + QLatin1Char(')'));
}

void CStandInModule::report(const char* status, quint32 type, quint32 id)
{
    QMetaObject::invokeMethod(this, status, Qt::DirectConnection, Q_ARG(quint32, type), Q_ARG(quint32, id));
}

void CStandInModule::reportLater(const char* status, quint32 type, quint32 id, int milliseconds)
{
    const QByteArray name(status);
    QTimer::singleShot(milliseconds, this, [this, name, type, id]() { report(name.constData(), type, id); });
}

void CStandInModule::reply(const char* status, quint32 type, quint32 id)
{
    if (m_ReplyDelayMs == 0)
        report(status, type, id);
    else if (m_ReplyDelayMs > 0)
        reportLater(status, type, id, m_ReplyDelayMs);
}

bool CStandInModule::registerStatusInfoConsumer(IStatusInfoConsumer* consumer)
{
    log(QStringLiteral("registerStatusInfoConsumer"), partNameOf(consumer));
    return connectConsumer(consumer);
}

bool CStandInModule::unregisterStatusInfoConsumer(IStatusInfoConsumer* consumer)
{
    log(QStringLiteral("unregisterStatusInfoConsumer"), partNameOf(consumer));
    return disconnectConsumer(consumer);
}

void CStandInModule::startUp()
{
    log(QStringLiteral("startUp"));
    reply("started", m_Type, 0);
}

void CStandInModule::shutDown()
{
    log(QStringLiteral("shutDown"));
    reply("shutDown", m_Type, 0);
}

// ---- Scanner ----------------------------------------------------------------------

CStandInScanner::CStandInScanner()
    : CStandInSpaceModule(QStringLiteral("scanner"), CModuleTypes::eScanner)
    , m_ScanJobs(new CStandInPart(QStringLiteral("scanner.scanJobs"), this))
{
}

bool CStandInScanner::registerArchiveJobConsumer(IArchiveJobConsumer* consumer)
{
    log(QStringLiteral("registerArchiveJobConsumer"), partNameOf(consumer));
    return true;
}

bool CStandInScanner::unregisterArchiveJobConsumer(IArchiveJobConsumer* consumer)
{
    log(QStringLiteral("unregisterArchiveJobConsumer"), partNameOf(consumer));
    return true;
}

bool CStandInScanner::registerScanJobProducer(IScanJobProducer* producer)
{
    log(QStringLiteral("registerScanJobProducer"), partNameOf(producer));
    return true;
}

bool CStandInScanner::unregisterScanJobProducer(IScanJobProducer* producer)
{
    log(QStringLiteral("unregisterScanJobProducer"), partNameOf(producer));
    return true;
}

IScanJobConsumer* CStandInScanner::getScanJobConsumer()
{
    return m_ScanJobs;
}

// ---- Archiver ---------------------------------------------------------------------

CStandInArchiver::CStandInArchiver()
    : CStandInSpaceWorker(QStringLiteral("archiver"), CModuleTypes::eArchiver)
    , m_ArchiveJobs(new CStandInPart(QStringLiteral("archiver.archiveJobs"), this))
{
}

bool CStandInArchiver::registerDelayedFileInfoConsumer(IDelayedFileInfoConsumer* consumer)
{
    log(QStringLiteral("registerDelayedFileInfoConsumer"), partNameOf(consumer));
    return true;
}

bool CStandInArchiver::unregisterDelayedFileInfoConsumer(IDelayedFileInfoConsumer* consumer)
{
    log(QStringLiteral("unregisterDelayedFileInfoConsumer"), partNameOf(consumer));
    return true;
}

IArchiveJobConsumer* CStandInArchiver::getArchiveJobConsumer()
{
    return m_ArchiveJobs;
}

// ---- Synchronizer -----------------------------------------------------------------

CStandInSynchronizer::CStandInSynchronizer()
    : CStandInSpaceWorker(QStringLiteral("synchronizer"), CModuleTypes::eSynchronizer)
{
}

bool CStandInSynchronizer::registerDelayedFileEventInfoConsumer(IDelayedFileEventInfoConsumer* consumer)
{
    log(QStringLiteral("registerDelayedFileEventInfoConsumer"), partNameOf(consumer));
    return true;
}

bool CStandInSynchronizer::unregisterDelayedFileEventInfoConsumer(IDelayedFileEventInfoConsumer* consumer)
{
    log(QStringLiteral("unregisterDelayedFileEventInfoConsumer"), partNameOf(consumer));
    return true;
}

bool CStandInSynchronizer::registerEventProducer(IEventProducer* producer)
{
    log(QStringLiteral("registerEventProducer"), partNameOf(producer));
    return true;
}

bool CStandInSynchronizer::unregisterEventProducer(IEventProducer* producer)
{
    log(QStringLiteral("unregisterEventProducer"), partNameOf(producer));
    return true;
}

// ---- Rule engine and its trigger -----------------------------------------------------

CStandInRuleEngine::CStandInRuleEngine()
    : CStandInModuleOf(QStringLiteral("ruleEngine"), CModuleTypes::eRuleEngine)
    , m_Notifications(new CStandInPart(QStringLiteral("ruleEngine.notifications"), this))
{
}

bool CStandInRuleEngine::registerArchiveJobConsumer(IArchiveJobConsumer* consumer)
{
    log(QStringLiteral("registerArchiveJobConsumer"), partNameOf(consumer));
    return true;
}

bool CStandInRuleEngine::unregisterArchiveJobConsumer(IArchiveJobConsumer* consumer)
{
    log(QStringLiteral("unregisterArchiveJobConsumer"), partNameOf(consumer));
    return true;
}

bool CStandInRuleEngine::registerFSRuleEngineJobProducer(IFSRuleEngineJobProducer* producer)
{
    log(QStringLiteral("registerFSRuleEngineJobProducer"), partNameOf(producer));
    return true;
}

bool CStandInRuleEngine::unregisterFSRuleEngineJobProducer(IFSRuleEngineJobProducer* producer)
{
    log(QStringLiteral("unregisterFSRuleEngineJobProducer"), partNameOf(producer));
    return true;
}

IFSNotificationConsumer* CStandInRuleEngine::getFSNotificationConsumer()
{
    return m_Notifications;
}

CStandInRuleEngineTrigger::CStandInRuleEngineTrigger(QObject* parent)
    : CStandInModuleOf(QStringLiteral("ruleEngineTrigger"), CModuleTypes::eRuleEngineTrigger, parent)
    , m_Jobs(new CStandInPart(QStringLiteral("ruleEngineTrigger.jobs"), this))
{
}

IFSRuleEngineJobProducer* CStandInRuleEngineTrigger::getFSRuleEngineJobProducer()
{
    return m_Jobs;
}

void CStandInRuleEngineTrigger::startTrigger()
{
    log(QStringLiteral("startTrigger"));
    reply("started", type(), 0);
}

void CStandInRuleEngineTrigger::stopTrigger()
{
    log(QStringLiteral("stopTrigger"));
    reply("shutDown", type(), 0);
}

// ---- Watcher -------------------------------------------------------------------------

CStandInWatcher::CStandInWatcher()
    : CStandInModuleOf(QStringLiteral("watcher"), CModuleTypes::eWatcherDeamon)
{
}

bool CStandInWatcher::addWatcher(quint32 spaceID, const QList<CWatcherSettings>& settings)
{
    const CWatcherSettings first = settings.value(0);
    log(QStringLiteral("addWatcher"), QStringLiteral("%1,%2").arg(spaceID).arg(first.m_RootPath));
    if (m_Settings.contains(spaceID))
        return false;
    m_Settings.insert(spaceID, settings);
    return true;
}

bool CStandInWatcher::startUpWatcher(quint32 spaceID)
{
    log(QStringLiteral("startUpWatcher"), QString::number(spaceID));
    if (!m_Settings.contains(spaceID))
        return false;
    if (!m_SilentSpaces.contains(spaceID))
        reply("started", CModuleTypes::eWatcher, spaceID);
    return true;
}

void CStandInWatcher::shutDownWatcher(quint32 spaceID)
{
    log(QStringLiteral("shutDownWatcher"), QString::number(spaceID));
    if (m_Settings.contains(spaceID) && !m_SilentSpaces.contains(spaceID))
        reply("shutDown", CModuleTypes::eWatcher, spaceID);
}

bool CStandInWatcher::removeWatcher(quint32 spaceID)
{
    log(QStringLiteral("removeWatcher"), QString::number(spaceID));
    return m_Settings.remove(spaceID) > 0;
}

bool CStandInWatcher::registerFSNotificationConsumer(IFSNotificationConsumer* consumer, quint32 spaceID)
{
    log(QStringLiteral("registerFSNotificationConsumer"), QStringLiteral("%1,%2").arg(partNameOf(consumer)).arg(spaceID));
    return consumer && m_Settings.contains(spaceID);
}

bool CStandInWatcher::unregisterFSNotificationConsumer(IFSNotificationConsumer* consumer, quint32 spaceID)
{
    log(QStringLiteral("unregisterFSNotificationConsumer"),
        QStringLiteral("%1,%2").arg(partNameOf(consumer)).arg(spaceID));
    return consumer && m_Settings.contains(spaceID);
}

// ---- Archive manager and socket API -------------------------------------------------

CStandInArchiveManager::CStandInArchiveManager()
    : CStandInModule(QStringLiteral("archiveManager"), CModuleTypes::eArchiveManager)
{
}

bool CStandInArchiveManager::registerArchiveCacheProgressInfoConsumer(IArchiveCacheProgressInfoConsumer* consumer)
{
    log(QStringLiteral("registerArchiveCacheProgressInfoConsumer"), partNameOf(consumer));
    return true;
}

bool CStandInArchiveManager::unregisterArchiveCacheProgressInfoConsumer(IArchiveCacheProgressInfoConsumer* consumer)
{
    log(QStringLiteral("unregisterArchiveCacheProgressInfoConsumer"), partNameOf(consumer));
    return true;
}

void CStandInArchiveManager::onStoppedArchiveAccess()
{
    log(QStringLiteral("onStoppedArchiveAccess"));
}

CStandInApiModule::CStandInApiModule()
    : CStandInModule(QStringLiteral("api"), CModuleTypes::eSocketApi)
{
}

void CStandInApiModule::onModuleStartUp()
{
    log(QStringLiteral("onModuleStartUp"));
    reply("started", type(), 0);
}

void CStandInApiModule::onModuleShutDown()
{
    log(QStringLiteral("onModuleShutDown"));
    reply("shutDown", type(), 0);
}

// ---- Triggers, observer, filter, generator, GUI ----------------------------------------

CStandInScanTrigger::CStandInScanTrigger()
    : m_Jobs(new CStandInPart(QStringLiteral("scanTrigger.jobs"), this))
{
    setObjectName(QStringLiteral("scanTrigger"));
}

IScanJobProducer* CStandInScanTrigger::getScanJobProducer()
{
    return m_Jobs;
}

void CStandInScanTrigger::onDoSyncJob(const quint32 spaceID, const QString rootPath, const QString globalID)
{
    CStandInLog::add(QStringLiteral("scanTrigger.onDoSyncJob(%1,%2,%3)").arg(spaceID).arg(rootPath, globalID));
}

bool CStandInSpaceObserver::addSpace(quint32 spaceID, const QString& rootPath)
{
    CStandInLog::add(QStringLiteral("spaceObserver.addSpace(%1,%2)").arg(spaceID).arg(rootPath));
    return m_AddResult;
}

bool CStandInSpaceObserver::removeSpace(quint32 spaceID)
{
    CStandInLog::add(QStringLiteral("spaceObserver.removeSpace(%1)").arg(spaceID));
    return m_RemoveResult;
}

bool CStandInSpaceObserver::registerSpaceObserverNotificationConsumer(ISpaceObserverNotificationConsumer* consumer)
{
    CStandInLog::add(QStringLiteral("spaceObserver.registerSpaceObserverNotificationConsumer(%1)").arg(partNameOf(consumer)));
    return true;
}

bool CStandInSpaceObserver::unregisterSpaceObserverNotificationConsumer(ISpaceObserverNotificationConsumer* consumer)
{
    CStandInLog::add(
        QStringLiteral("spaceObserver.unregisterSpaceObserverNotificationConsumer(%1)").arg(partNameOf(consumer)));
    return true;
}

CStandInFileSystemFilter::CStandInFileSystemFilter()
    : m_Info(new CStandInPart(QStringLiteral("filter.info")))
{
}

CStandInFileSystemFilter::~CStandInFileSystemFilter()
{
    delete m_Info;
}

bool CStandInFileSystemFilter::loadSpaceFilter(quint32 spaceID, const QString& rootPath)
{
    CStandInLog::add(QStringLiteral("filter.loadSpaceFilter(%1,%2)").arg(spaceID).arg(rootPath));
    return true;
}

IFSFilterInfoProducer* CStandInFileSystemFilter::getFSFilterInfoProducer()
{
    return m_Info;
}

CStandInArchiveJobGenerator::CStandInArchiveJobGenerator()
    : m_Jobs(new CStandInPart(QStringLiteral("generator.jobs")))
{
}

CStandInArchiveJobGenerator::~CStandInArchiveJobGenerator()
{
    delete m_Jobs;
}

IArchiveJobProducer* CStandInArchiveJobGenerator::getArchiveJobProducer()
{
    return m_Jobs;
}

CStandInGuiBuffer::CStandInGuiBuffer()
{
    setObjectName(QStringLiteral("guiBuffer"));
}

void CStandInGuiBuffer::onRefreshDBPathInfo(const quint32 spaceID, const QString path)
{
    CStandInLog::add(QStringLiteral("guiBuffer.onRefreshDBPathInfo(%1,%2)").arg(spaceID).arg(path));
}

void CStandInGuiBuffer::onEventInStarted(const quint32 eventType)
{
    CStandInLog::add(QStringLiteral("guiBuffer.onEventInStarted(%1)").arg(eventType));
}

void CStandInGuiBuffer::onEventOutFinishedTotally(quint32 eventType)
{
    CStandInLog::add(QStringLiteral("guiBuffer.onEventOutFinishedTotally(%1)").arg(eventType));
}

CStandInEventConsumer::CStandInEventConsumer(const QString& name)
{
    setObjectName(name);
}

void CStandInEventConsumer::onNewEvent(AEvent* event)
{
    CStandInLog::add(objectName() + QStringLiteral(".onNewEvent(0x%1)").arg(quintptr(event), 0, 16));
}

void CStandInEventConsumer::onActivateSpace(const quint32 spaceID)
{
    CStandInLog::add(objectName() + QStringLiteral(".onActivateSpace(%1)").arg(spaceID));
}

void CStandInEventConsumer::onDeleteFileFinally(const quint32 spaceID, const QString globalVersionID)
{
    CStandInLog::add(objectName() + QStringLiteral(".onDeleteFileFinally(%1,%2)").arg(spaceID).arg(globalVersionID));
}

void CStandInEventConsumer::onReDownloadBlob(const quint32 spaceID, const QString globalVersionID,
                                             const QString fileName)
{
    CStandInLog::add(
        objectName() + QStringLiteral(".onReDownloadBlob(%1,%2,%3)").arg(spaceID).arg(globalVersionID, fileName));
}
