#pragma once

#include "core/CWatchDogModuleFactory.h"

// The program's worker modules as the module supervisor obtains them.
class CKLModuleFactory : public CWatchDogModuleFactory
{
public:
    IRuleEngineModule* getRuleEngine() override;
    IWatcherModule* getWatcher() override;
    IRuleEngineTrigger* createRuleEngineTrigger(QObject* parent) override;
};
