#include "app/CKorvaluneModuleFactory.h"

#include "ReaderWriter/ReaderWriter/CReaderWriterMain.h"
#include "ReaderWriter/ReaderWriter/CReaderWriterThread.h"

#include "app/CGenerateArchiveJob.h"
#include "app/CSpaceQuery.h"
#include "app/spaces/CFSSpaceObserver.h"
#include "archiveManager/CArchiveManager.h"
#include "archiver/CFileSystemArchiver.h"
#include "app/spaces/CSpaceDeleter.h"
#include "app/spaces/CSpaceDeleterThread.h"
#include "fsFilter/CFileSystemFilter.h"
#include "ruleEngine/CFSRuleEngineModule.h"
#include "ruleEngine/CPeriodicFSRuleEngineTrigger.h"
#include "scanner/CFileSystemScanner.h"
#include "scanner/CScanTrigger.h"
#include "synchronizer/CFileSystemSynchronizer.h"
#include "watcher/CFileSystemWatcher.h"

IFileSystemFilterModule* CKorvaluneModuleFactory::getFileSystemFilter()
{
    return CFileSystemFilter::instance();
}

ISynchronizerModule* CKorvaluneModuleFactory::getSynchronizer()
{
    return CFileSystemSynchronizer::instance();
}

IRuleEngineModule* CKorvaluneModuleFactory::getRuleEngine()
{
    return CSingleton<CFSRuleEngineModule>::instance();
}

IWatcherModule* CKorvaluneModuleFactory::getWatcher()
{
    return CSingleton<CFileSystemWatcher>::instance();
}

IRuleEngineTrigger* CKorvaluneModuleFactory::createRuleEngineTrigger(QObject* parent)
{
    return new CPeriodicFSRuleEngineTrigger(parent);
}

ISpaceObserverModule* CKorvaluneModuleFactory::getSpaceObserver()
{
    return CFSSpaceObserver::instance();
}

ISpaceDeleter* CKorvaluneModuleFactory::createSpaceDeleter()
{
    return new CSpaceDeleter();
}

CBasicThread* CKorvaluneModuleFactory::createSpaceDeleterThread()
{
    return new CSpaceDeleterThread();
}

IScannerModule* CKorvaluneModuleFactory::getScanner()
{
    return CFileSystemScanner::instance();
}

IScanTrigger* CKorvaluneModuleFactory::createScanTrigger()
{
    return new CScanTrigger();
}

IArchiverModule* CKorvaluneModuleFactory::getArchiver()
{
    return CFileSystemArchiver::instance();
}

IArchiveManagerModule* CKorvaluneModuleFactory::getArchiveManager()
{
    return CArchiveManager::instance();
}

IArchiveJobGenerator* CKorvaluneModuleFactory::getArchiveJobGenerator()
{
    return CGenerateArchiveJob::instance();
}

CBasicThread* CKorvaluneModuleFactory::createReaderWriterThread(QObject* parent)
{
    return new CReaderWriterThread(parent);
}

AReaderWriterMain* CKorvaluneModuleFactory::createReaderWriterMain()
{
    return new CReaderWriterMain();
}

ISpaceQuery* CKorvaluneModuleFactory::getSpaceQuery()
{
    static CSpaceQuery query;
    return &query;
}
