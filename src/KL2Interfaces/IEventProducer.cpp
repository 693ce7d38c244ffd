#include "KL2Interfaces/IEventProducer.h"

#include <QObject>

#include "KL2Interfaces/IEventConsumer.h"

QObject* IEventProducer::getQObject()
{
    return nullptr;
}

bool IEventProducer::connectConsumer(IEventConsumer* consumer)
{
    return CSignalSetLink::attach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

bool IEventProducer::disconnectConsumer(IEventConsumer* consumer)
{
    return CSignalSetLink::detach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

const QVector<CSignalSetLink::TConnection>& IEventProducer::signalSet()
{
    static const QVector<CSignalSetLink::TConnection> connections = {
        {SIGNAL(doActivateSpace(const quint32)), SLOT(onActivateSpace(const quint32)), Qt::AutoConnection, false},
        {SIGNAL(newEvent(AEvent*)), SLOT(onNewEvent(AEvent*)), Qt::AutoConnection, false},
        {SIGNAL(doDeleteFileFinally(const quint32, const QString)), SLOT(onDeleteFileFinally(const quint32, const QString)), Qt::AutoConnection, false},
        {SIGNAL(doReDownloadBlob(const quint32, const QString, const QString)), SLOT(onReDownloadBlob(const quint32, const QString, const QString)), Qt::AutoConnection, false},
    };
    return connections;
}
