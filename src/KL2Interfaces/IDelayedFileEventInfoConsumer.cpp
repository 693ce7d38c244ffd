#include "KL2Interfaces/IDelayedFileEventInfoConsumer.h"

#include <QObject>

#include "KL2Interfaces/IDelayedFileEventInfoProducer.h"

QObject* IDelayedFileEventInfoConsumer::getQObject()
{
    return nullptr;
}

bool IDelayedFileEventInfoConsumer::connectProducer(IDelayedFileEventInfoProducer* producer)
{
    return CSignalSetLink::attach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IDelayedFileEventInfoProducer::signalSet(), CSignalSetLink::eThrow);
}

bool IDelayedFileEventInfoConsumer::disconnectProducer(IDelayedFileEventInfoProducer* producer)
{
    return CSignalSetLink::detach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IDelayedFileEventInfoProducer::signalSet(), CSignalSetLink::eThrow);
}
