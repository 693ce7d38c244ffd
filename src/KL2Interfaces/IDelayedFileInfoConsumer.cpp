#include "KL2Interfaces/IDelayedFileInfoConsumer.h"

#include <QObject>

#include "KL2Interfaces/IDelayedFileInfoProducer.h"

QObject* IDelayedFileInfoConsumer::getQObject()
{
    return nullptr;
}

bool IDelayedFileInfoConsumer::connectProducer(IDelayedFileInfoProducer* producer)
{
    return CSignalSetLink::attach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IDelayedFileInfoProducer::signalSet(), CSignalSetLink::eThrow);
}

bool IDelayedFileInfoConsumer::disconnectProducer(IDelayedFileInfoProducer* producer)
{
    return CSignalSetLink::detach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IDelayedFileInfoProducer::signalSet(), CSignalSetLink::eThrow);
}
