#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

class CFSRuleEngineJob;
class QObject;
class IFSRuleEngineJobProducer;

// Requests to run the rule engine.
// The implementing class declares its overrides of these slots in its slots section.
class IFSRuleEngineJobConsumer
{
public:
    IFSRuleEngineJobConsumer() = default;
    virtual ~IFSRuleEngineJobConsumer() = default;

    virtual void onNewFSRuleEngineJob(CFSRuleEngineJob* job) = 0;

    virtual QObject* getQObject();
    virtual bool connectProducer(IFSRuleEngineJobProducer* producer);
    virtual bool disconnectProducer(IFSRuleEngineJobProducer* producer);

protected:
    QList<IFSRuleEngineJobProducer*> m_Producers;
};
