#include "KL2Interfaces/IArchiveJobConsumer.h"

#include <QObject>

#include "KL2Interfaces/IArchiveJobProducer.h"

QObject* IArchiveJobConsumer::getQObject()
{
    return nullptr;
}

bool IArchiveJobConsumer::connectProducer(IArchiveJobProducer* producer)
{
    return CSignalSetLink::attach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IArchiveJobProducer::signalSet(), CSignalSetLink::eThrow);
}

bool IArchiveJobConsumer::disconnectProducer(IArchiveJobProducer* producer)
{
    return CSignalSetLink::detach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IArchiveJobProducer::signalSet(), CSignalSetLink::eThrow);
}
