#include "KL2Interfaces/IFSNotificationConsumer.h"

#include <QObject>

#include "KL2Interfaces/IFSNotificationProducer.h"

QObject* IFSNotificationConsumer::getQObject()
{
    return nullptr;
}

bool IFSNotificationConsumer::connectProducer(IFSNotificationProducer* producer)
{
    return CSignalSetLink::attach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IFSNotificationProducer::signalSet(), CSignalSetLink::eThrow);
}

bool IFSNotificationConsumer::disconnectProducer(IFSNotificationProducer* producer)
{
    return CSignalSetLink::detach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IFSNotificationProducer::signalSet(), CSignalSetLink::eThrow);
}
