#pragma once

#include <QMutex>
#include <QObject>

#include "core/IRuleEngineModule.h"
#include "ruleEngine/CFSRuleEngineDeamonThread.h"
#include "threading/CSingleton.h"

class CFSRuleEngine;
class IFSNotificationProducer;

// The rule engine's module: the module supervisor's entry to the engine. It
// runs the engine in its deamon thread and lends the engine's consumer and
// producer parts for wiring.
class CFSRuleEngineModule : public QObject, public IRuleEngineModule, public CSingleton<CFSRuleEngineModule>
{
    Q_OBJECT
    friend class CSingleton<CFSRuleEngineModule>;

public:
    ~CFSRuleEngineModule() override;

    QObject* getQObject() override;
    IFSNotificationConsumer* getFSNotificationConsumer() override;
    bool registerStatusInfoConsumer(IStatusInfoConsumer* consumer) override;
    bool unregisterStatusInfoConsumer(IStatusInfoConsumer* consumer) override;
    bool registerArchiveJobConsumer(IArchiveJobConsumer* consumer) override;
    bool unregisterArchiveJobConsumer(IArchiveJobConsumer* consumer) override;
    bool registerFSRuleEngineJobProducer(IFSRuleEngineJobProducer* producer) override;
    bool unregisterFSRuleEngineJobProducer(IFSRuleEngineJobProducer* producer) override;
    bool registerFSNotificationProducer(IFSNotificationProducer* producer);
    bool unregisterFSNotificationProducer(IFSNotificationProducer* producer);

public slots:
    bool startUp();
    bool shutDown();

private:
    CFSRuleEngineModule();

    bool startDeamon();
    bool stopDeamon();

    QMutex m_Mutex;
    CFSRuleEngine* m_Engine;
    CFSRuleEngineDeamonThread m_DeamonThread;
    bool m_DeamonConnected;
};
