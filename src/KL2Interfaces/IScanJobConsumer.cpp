#include "KL2Interfaces/IScanJobConsumer.h"

#include <QObject>

#include "KL2Interfaces/IScanJobProducer.h"

QObject* IScanJobConsumer::getQObject()
{
    return nullptr;
}

bool IScanJobConsumer::connectProducer(IScanJobProducer* producer)
{
    return CSignalSetLink::attach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IScanJobProducer::signalSet(), CSignalSetLink::eThrow);
}

bool IScanJobConsumer::disconnectProducer(IScanJobProducer* producer)
{
    return CSignalSetLink::detach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IScanJobProducer::signalSet(), CSignalSetLink::eThrow);
}
