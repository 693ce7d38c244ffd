#include "ruleEngine/CFSRuleEngineTrigger.h"

#include <QMutexLocker>

#include "ruleEngine/CFSRuleEngineJob.h"
#include "threading/logging/createLogStream.h"

CFSRuleEngineTrigger::CFSRuleEngineTrigger(QObject* parent)
    : QObject(parent)
{
}

CFSRuleEngineTrigger::~CFSRuleEngineTrigger()
{
    disconnect(this, nullptr, this, nullptr);
}

QObject* CFSRuleEngineTrigger::getQObject()
{
    return this;
}

bool CFSRuleEngineTrigger::registerStatusInfoConsumer(IStatusInfoConsumer* consumer)
{
    KL_DEBUG;
    return IStatusInfoProducer::connectConsumer(consumer);
}

bool CFSRuleEngineTrigger::unregisterStatusInfoConsumer(IStatusInfoConsumer* consumer)
{
    KL_DEBUG;
    return IStatusInfoProducer::disconnectConsumer(consumer);
}

void CFSRuleEngineTrigger::onDoTriggerEngine(long int /*value*/)
{
    QMutexLocker lock(&m_Mutex);
    generateFSRuleEngineJob();
}

void CFSRuleEngineTrigger::generateFSRuleEngineJob()
{
    KL_DEBUG;
    CFSRuleEngineJob::emitNewJob(CFSRuleEngineJob::eOnRequestTrigger,
                                 receivers(SIGNAL(newFSRuleEngineJob(CFSRuleEngineJob*))),
                                 [this](CFSRuleEngineJob* job) { emit newFSRuleEngineJob(job); });
}
