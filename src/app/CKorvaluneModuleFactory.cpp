#include "app/CKorvaluneModuleFactory.h"

#include "fsFilter/CFileSystemFilter.h"
#include "ruleEngine/CFSRuleEngineModule.h"
#include "ruleEngine/CPeriodicFSRuleEngineTrigger.h"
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
