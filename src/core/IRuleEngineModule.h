#pragma once

class QObject;
class IArchiveJobConsumer;
class IFSNotificationConsumer;
class IFSRuleEngineJobProducer;
class IStatusInfoConsumer;

// The rule engine as the module supervisor drives it. The object of
// getQObject() has the slots startUp() and shutDown(); the rule engine reports
// its status with module type RuleEngine.
class IRuleEngineModule
{
public:
    virtual ~IRuleEngineModule() = default;

    virtual QObject* getQObject() = 0;
    virtual bool registerStatusInfoConsumer(IStatusInfoConsumer* consumer) = 0;
    virtual bool unregisterStatusInfoConsumer(IStatusInfoConsumer* consumer) = 0;
    virtual bool registerArchiveJobConsumer(IArchiveJobConsumer* consumer) = 0;
    virtual bool unregisterArchiveJobConsumer(IArchiveJobConsumer* consumer) = 0;
    // The rule engine runs on the jobs of the given producer (the periodic trigger).
    virtual bool registerFSRuleEngineJobProducer(IFSRuleEngineJobProducer* producer) = 0;
    virtual bool unregisterFSRuleEngineJobProducer(IFSRuleEngineJobProducer* producer) = 0;
    // The part that receives the watchers' notifications; null without an engine.
    virtual IFSNotificationConsumer* getFSNotificationConsumer() = 0;
};
