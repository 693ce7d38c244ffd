#include "app/CKorvaluneModuleFactory.h"

#include "ruleEngine/CFSRuleEngineModule.h"
#include "ruleEngine/CPeriodicFSRuleEngineTrigger.h"
#include "watcher/CFileSystemWatcher.h"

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
