#include "KL2Interfaces/IEventConsumer.h"

#include <QObject>

#include "KL2Interfaces/IEventProducer.h"

QObject* IEventConsumer::getQObject()
{
    return nullptr;
}

bool IEventConsumer::connectProducer(IEventProducer* producer)
{
    return CSignalSetLink::attach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IEventProducer::signalSet(), CSignalSetLink::eThrow);
}

bool IEventConsumer::disconnectProducer(IEventProducer* producer)
{
    return CSignalSetLink::detach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IEventProducer::signalSet(), CSignalSetLink::eThrow);
}
