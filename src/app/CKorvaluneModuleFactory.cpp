#include "app/CKorvaluneModuleFactory.h"


#include "app/spaces/CFSSpaceObserver.h"
#include "app/spaces/CSpaceDeleter.h"
#include "app/spaces/CSpaceDeleterThread.h"
#include "fsFilter/CFileSystemFilter.h"
#include "ruleEngine/CFSRuleEngineModule.h"
#include "ruleEngine/CPeriodicFSRuleEngineTrigger.h"
#include "watcher/CFileSystemWatcher.h"

IFileSystemFilterModule* CKorvaluneModuleFactory::getFileSystemFilter()
{
    return CFileSystemFilter::instance();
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
