#pragma once

class QObject;
class CBasicThread;
class IApiModule;
class IArchiveJobGenerator;
class IArchiveManagerModule;
class IArchiverModule;
class IFileSystemFilterModule;
class AReaderWriterMain;
class IRuleEngineModule;
class IRuleEngineTrigger;
class IScanTrigger;
class IScannerModule;
class ISpaceDeleter;
class ISpaceObserverModule;
class ISpaceQuery;
class ISynchronizerModule;
class IWatcherModule;

// Where the module supervisor obtains the worker modules. Every getter gives
// the module's process-wide instance, or null while that module does not
// exist; the supervisor skips a missing module. The program derives from this
// class and overrides the getter of each module that it has.
//
// Ownership: the get... objects belong to their own classes. Of the create...
// objects the supervisor owns the two triggers and, as Qt parent, the
// reader/writer thread; the reader/writer main object is never deleted by it.
class CWatchDogModuleFactory
{
public:
    virtual ~CWatchDogModuleFactory() = default;

    virtual IFileSystemFilterModule* getFileSystemFilter() { return nullptr; }
    virtual IScannerModule* getScanner() { return nullptr; }
    virtual IArchiverModule* getArchiver() { return nullptr; }
    virtual ISynchronizerModule* getSynchronizer() { return nullptr; }
    virtual IRuleEngineModule* getRuleEngine() { return nullptr; }
    virtual IWatcherModule* getWatcher() { return nullptr; }
    virtual ISpaceObserverModule* getSpaceObserver() { return nullptr; }
    virtual IArchiveManagerModule* getArchiveManager() { return nullptr; }
    virtual IArchiveJobGenerator* getArchiveJobGenerator() { return nullptr; }
    // The thread named "CReaderWriterThread" with an event loop, child of parent.
    virtual CBasicThread* createReaderWriterThread(QObject* /*parent*/) { return nullptr; }
    // A new main object without parent.
    virtual AReaderWriterMain* createReaderWriterMain() { return nullptr; }
    virtual IApiModule* getApiModule() { return nullptr; }
    // The periodic rule-engine trigger, its QObject a child of parent.
    virtual IRuleEngineTrigger* createRuleEngineTrigger(QObject* /*parent*/) { return nullptr; }
    // The on-request scan trigger; the supervisor deletes it.
    virtual IScanTrigger* createScanTrigger() { return nullptr; }
    // The space model's query interface.
    virtual ISpaceQuery* getSpaceQuery() { return nullptr; }
    // A new deleter of one space and the run-once thread it runs on, both
    // without parent and owned by the caller.
    virtual ISpaceDeleter* createSpaceDeleter() { return nullptr; }
    virtual CBasicThread* createSpaceDeleterThread() { return nullptr; }
};
