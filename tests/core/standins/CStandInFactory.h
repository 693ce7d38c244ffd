#pragma once

#include <QSet>
#include <QString>

#include "CStandInModules.h"
#include "CStandInReaderWriter.h"
#include "CStandInSpaceQuery.h"
#include "core/CWatchDogModuleFactory.h"

// Hands the supervisor one stand-in of every module, except those named
// missing ("scanner", "archiver", "synchronizer", "ruleEngine", "watcher",
// "spaceObserver", "archiveManager", "generator", "rw", "api", "filter",
// "ruleEngineTrigger", "scanTrigger", "query"). Each request is logged as
// "factory.<getter>".
class CStandInFactory : public CWatchDogModuleFactory
{
public:
    CStandInFactory();
    ~CStandInFactory() override;

    IFileSystemFilterModule* getFileSystemFilter() override;
    IScannerModule* getScanner() override;
    IArchiverModule* getArchiver() override;
    ISynchronizerModule* getSynchronizer() override;
    IRuleEngineModule* getRuleEngine() override;
    IWatcherModule* getWatcher() override;
    ISpaceObserverModule* getSpaceObserver() override;
    IArchiveManagerModule* getArchiveManager() override;
    IArchiveJobGenerator* getArchiveJobGenerator() override;
    CBasicThread* createReaderWriterThread(QObject* parent) override;
    AReaderWriterMain* createReaderWriterMain() override;
    IApiModule* getApiModule() override;
    IRuleEngineTrigger* createRuleEngineTrigger(QObject* parent) override;
    IScanTrigger* createScanTrigger() override;
    ISpaceQuery* getSpaceQuery() override;

    QSet<QString> m_Missing;
    CStandInSpaceQuery m_Query;
    CStandInFileSystemFilter m_Filter;
    CStandInScanner m_Scanner;
    CStandInArchiver m_Archiver;
    CStandInSynchronizer m_Synchronizer;
    CStandInRuleEngine m_RuleEngine;
    CStandInWatcher m_Watcher;
    CStandInSpaceObserver m_SpaceObserver;
    CStandInArchiveManager m_ArchiveManager;
    CStandInArchiveJobGenerator m_Generator;
    CStandInApiModule m_Api;
    // Made on request; the supervisor owns the triggers and the thread.
    CStandInReaderWriter* m_ReaderWriter = nullptr;
    CStandInRuleEngineTrigger* m_Trigger = nullptr;
    CStandInScanTrigger* m_ScanTrigger = nullptr;
    CBasicThread* m_ReaderWriterThread = nullptr;

private:
    bool has(const char* name, const char* getter) const;
};
