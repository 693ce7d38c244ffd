#include "KL2Interfaces/ISpaceObserverNotificationConsumer.h"

#include <QObject>

#include "KL2Interfaces/ISpaceObserverNotificationProducer.h"

QObject* ISpaceObserverNotificationConsumer::getQObject()
{
    return nullptr;
}

bool ISpaceObserverNotificationConsumer::connectProducer(ISpaceObserverNotificationProducer* producer)
{
    return CSignalSetLink::attach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  ISpaceObserverNotificationProducer::signalSet(), CSignalSetLink::eThrow);
}

bool ISpaceObserverNotificationConsumer::disconnectProducer(ISpaceObserverNotificationProducer* producer)
{
    return CSignalSetLink::detach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  ISpaceObserverNotificationProducer::signalSet(), CSignalSetLink::eThrow);
}
