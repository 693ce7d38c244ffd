#include "KL2Interfaces/IHistoryEventConsumer.h"

#include <QObject>

#include "KL2Interfaces/IHistoryEventProducer.h"

QObject* IHistoryEventConsumer::getQObject()
{
    return nullptr;
}

bool IHistoryEventConsumer::connectProducer(IHistoryEventProducer* producer)
{
    return CSignalSetLink::attach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IHistoryEventProducer::signalSet(), CSignalSetLink::eThrow);
}

bool IHistoryEventConsumer::disconnectProducer(IHistoryEventProducer* producer)
{
    return CSignalSetLink::detach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IHistoryEventProducer::signalSet(), CSignalSetLink::eThrow);
}
