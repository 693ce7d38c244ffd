#include "KL2Interfaces/IArchiveManagerStatusConsumer.h"

#include <QObject>

#include "KL2Interfaces/IArchiveManagerStatusProducer.h"

QObject* IArchiveManagerStatusConsumer::getQObject()
{
    return nullptr;
}

bool IArchiveManagerStatusConsumer::connectProducer(IArchiveManagerStatusProducer* producer)
{
    return CSignalSetLink::attach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IArchiveManagerStatusProducer::signalSet(), CSignalSetLink::eThrow);
}

bool IArchiveManagerStatusConsumer::disconnectProducer(IArchiveManagerStatusProducer* producer)
{
    return CSignalSetLink::detach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IArchiveManagerStatusProducer::signalSet(), CSignalSetLink::eThrow);
}
