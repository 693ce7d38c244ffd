#include "KL2Interfaces/IFSRuleEngineJobConsumer.h"

#include <QObject>

#include "KL2Interfaces/IFSRuleEngineJobProducer.h"

QObject* IFSRuleEngineJobConsumer::getQObject()
{
    return nullptr;
}

bool IFSRuleEngineJobConsumer::connectProducer(IFSRuleEngineJobProducer* producer)
{
    return CSignalSetLink::attach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IFSRuleEngineJobProducer::signalSet(), CSignalSetLink::eThrow);
}

bool IFSRuleEngineJobConsumer::disconnectProducer(IFSRuleEngineJobProducer* producer)
{
    return CSignalSetLink::detach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IFSRuleEngineJobProducer::signalSet(), CSignalSetLink::eThrow);
}
