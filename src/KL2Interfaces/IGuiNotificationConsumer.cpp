#include "KL2Interfaces/IGuiNotificationConsumer.h"

#include <QObject>

#include "KL2Interfaces/IGuiNotificationProducer.h"

QObject* IGuiNotificationConsumer::getQObject()
{
    return nullptr;
}

bool IGuiNotificationConsumer::connectProducer(IGuiNotificationProducer* producer)
{
    return CSignalSetLink::attach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IGuiNotificationProducer::signalSet(), CSignalSetLink::eThrow);
}

bool IGuiNotificationConsumer::disconnectProducer(IGuiNotificationProducer* producer)
{
    return CSignalSetLink::detach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IGuiNotificationProducer::signalSet(), CSignalSetLink::eThrow);
}
