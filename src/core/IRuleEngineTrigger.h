#pragma once

class QObject;
class IFSRuleEngineJobProducer;
class IStatusInfoConsumer;

// The periodic trigger of the rule engine, owned by the module supervisor. The
// object of getQObject() has the slots startTrigger() and stopTrigger(); the
// trigger reports its status with module type RuleEngineTrigger.
class IRuleEngineTrigger
{
public:
    virtual ~IRuleEngineTrigger() = default;

    virtual QObject* getQObject() = 0;
    virtual bool registerStatusInfoConsumer(IStatusInfoConsumer* consumer) = 0;
    virtual bool unregisterStatusInfoConsumer(IStatusInfoConsumer* consumer) = 0;
    virtual IFSRuleEngineJobProducer* getFSRuleEngineJobProducer() = 0;
};
