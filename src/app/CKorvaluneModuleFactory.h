#pragma once

#include "core/CWatchDogModuleFactory.h"

// The program's worker modules, as the module supervisor asks for them: each
// getter gives the module's process-wide instance. A module the program does
// not have yet keeps the base's null answer and is skipped.
class CKorvaluneModuleFactory : public CWatchDogModuleFactory
{
public:
    IFileSystemFilterModule* getFileSystemFilter() override;
    ISynchronizerModule* getSynchronizer() override;
    IRuleEngineModule* getRuleEngine() override;
    IArchiverModule* getArchiver() override;
    IArchiveManagerModule* getArchiveManager() override;
    IArchiveJobGenerator* getArchiveJobGenerator() override;
    IScannerModule* getScanner() override;
    // The on-request scan trigger; the supervisor deletes it.
    IScanTrigger* createScanTrigger() override;
    IWatcherModule* getWatcher() override;
    ISpaceObserverModule* getSpaceObserver() override;
    ISpaceDeleter* createSpaceDeleter() override;
    CBasicThread* createSpaceDeleterThread() override;
    // The periodic rule-engine trigger, its QObject a child of parent.
    IRuleEngineTrigger* createRuleEngineTrigger(QObject* parent) override;
    CBasicThread* createReaderWriterThread(QObject* parent) override;
    AReaderWriterMain* createReaderWriterMain() override;
    ISpaceQuery* getSpaceQuery() override;
};
