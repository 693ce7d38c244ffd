#include "CStandInFactory.h"

#include "CStandInLog.h"
#include "threading/threads/CBasicThread.h"

CStandInFactory::CStandInFactory() = default;

CStandInFactory::~CStandInFactory()
{
    delete m_ReaderWriter;
}

bool CStandInFactory::has(const char* name, const char* getter) const
{
    CStandInLog::add(QStringLiteral("factory.") + QLatin1String(getter));
    return !m_Missing.contains(QLatin1String(name));
}

IFileSystemFilterModule* CStandInFactory::getFileSystemFilter()
{
    return has("filter", "getFileSystemFilter") ? &m_Filter : nullptr;
}

IScannerModule* CStandInFactory::getScanner()
{
    return has("scanner", "getScanner") ? &m_Scanner : nullptr;
}

IArchiverModule* CStandInFactory::getArchiver()
{
    return has("archiver", "getArchiver") ? &m_Archiver : nullptr;
}

ISynchronizerModule* CStandInFactory::getSynchronizer()
{
    return has("synchronizer", "getSynchronizer") ? &m_Synchronizer : nullptr;
}

IRuleEngineModule* CStandInFactory::getRuleEngine()
{
    return has("ruleEngine", "getRuleEngine") ? &m_RuleEngine : nullptr;
}

IWatcherModule* CStandInFactory::getWatcher()
{
    return has("watcher", "getWatcher") ? &m_Watcher : nullptr;
}

ISpaceObserverModule* CStandInFactory::getSpaceObserver()
{
    return has("spaceObserver", "getSpaceObserver") ? &m_SpaceObserver : nullptr;
}

IArchiveManagerModule* CStandInFactory::getArchiveManager()
{
    return has("archiveManager", "getArchiveManager") ? &m_ArchiveManager : nullptr;
}

IArchiveJobGenerator* CStandInFactory::getArchiveJobGenerator()
{
    return has("generator", "getArchiveJobGenerator") ? &m_Generator : nullptr;
}

CBasicThread* CStandInFactory::createReaderWriterThread(QObject* parent)
{
    if (!has("rw", "createReaderWriterThread"))
        return nullptr;
    m_ReaderWriterThread = new CBasicThread(true, parent, "CReaderWriterThread");
    return m_ReaderWriterThread;
}

AReaderWriterMain* CStandInFactory::createReaderWriterMain()
{
    if (!has("rw", "createReaderWriterMain"))
        return nullptr;
    if (!m_ReaderWriter)
        m_ReaderWriter = new CStandInReaderWriter();
    return m_ReaderWriter;
}

IApiModule* CStandInFactory::getApiModule()
{
    return has("api", "getApiModule") ? &m_Api : nullptr;
}

IRuleEngineTrigger* CStandInFactory::createRuleEngineTrigger(QObject* parent)
{
    if (!has("ruleEngineTrigger", "createRuleEngineTrigger"))
        return nullptr;
    m_Trigger = new CStandInRuleEngineTrigger(parent);
    return m_Trigger;
}

IScanTrigger* CStandInFactory::createScanTrigger()
{
    if (!has("scanTrigger", "createScanTrigger"))
        return nullptr;
    m_ScanTrigger = new CStandInScanTrigger();
    return m_ScanTrigger;
}

ISpaceQuery* CStandInFactory::getSpaceQuery()
{
    return m_Missing.contains(QStringLiteral("query")) ? nullptr : &m_Query;
}
