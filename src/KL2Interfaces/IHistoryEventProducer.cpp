#include "KL2Interfaces/IHistoryEventProducer.h"

#include <QObject>

#include "KL2Interfaces/IHistoryEventConsumer.h"

QObject* IHistoryEventProducer::getQObject()
{
    return nullptr;
}

bool IHistoryEventProducer::connectConsumer(IHistoryEventConsumer* consumer)
{
    return CSignalSetLink::attach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

bool IHistoryEventProducer::disconnectConsumer(IHistoryEventConsumer* consumer)
{
    return CSignalSetLink::detach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

const QVector<CSignalSetLink::TConnection>& IHistoryEventProducer::signalSet()
{
    static const QVector<CSignalSetLink::TConnection> connections = {
        {SIGNAL(newHistoryEvent(AEvent*)), SLOT(onNewHistoryEvent(AEvent*)), Qt::AutoConnection, false},
    };
    return connections;
}
