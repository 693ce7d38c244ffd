#include "app/CKLModuleFactory.h"

#include "ruleEngine/CFSRuleEngineModule.h"
#include "ruleEngine/CPeriodicFSRuleEngineTrigger.h"
#include "watcher/CFileSystemWatcher.h"

IRuleEngineModule* CKLModuleFactory::getRuleEngine()
{
    return CSingleton<CFSRuleEngineModule>::instance();
}

IWatcherModule* CKLModuleFactory::getWatcher()
{
    return CSingleton<CFileSystemWatcher>::instance();
}

IRuleEngineTrigger* CKLModuleFactory::createRuleEngineTrigger(QObject* parent)
{
    return new CPeriodicFSRuleEngineTrigger(parent);
}
