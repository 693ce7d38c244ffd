#include "KL2Interfaces/IFSNotificationProducer.h"

#include <QObject>

#include "KL2Interfaces/IFSNotificationConsumer.h"

QObject* IFSNotificationProducer::getQObject()
{
    return nullptr;
}

bool IFSNotificationProducer::connectConsumer(IFSNotificationConsumer* consumer)
{
    return CSignalSetLink::attach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eReturnFalse);
}

bool IFSNotificationProducer::disconnectConsumer(IFSNotificationConsumer* consumer)
{
    return CSignalSetLink::detach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eReturnFalse);
}

const QVector<CSignalSetLink::TConnection>& IFSNotificationProducer::signalSet()
{
    static const QVector<CSignalSetLink::TConnection> connections = {
        {SIGNAL(newFSNotification(CFSNotification *)), SLOT(onNewFSNotification(CFSNotification *)), Qt::AutoConnection, false},
    };
    return connections;
}
