#include "KL2Interfaces/ISpaceObserverNotificationProducer.h"

#include <QObject>

#include "KL2Interfaces/ISpaceObserverNotificationConsumer.h"

QObject* ISpaceObserverNotificationProducer::getQObject()
{
    return nullptr;
}

bool ISpaceObserverNotificationProducer::connectConsumer(ISpaceObserverNotificationConsumer* consumer)
{
    return CSignalSetLink::attach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

bool ISpaceObserverNotificationProducer::disconnectConsumer(ISpaceObserverNotificationConsumer* consumer)
{
    return CSignalSetLink::detach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

const QVector<CSignalSetLink::TConnection>& ISpaceObserverNotificationProducer::signalSet()
{
    static const QVector<CSignalSetLink::TConnection> connections = {
        {SIGNAL(spaceRootPathChanged(const quint32, const QString, const QString)), SLOT(onSpaceRootPathChanged(const quint32, const QString, const QString)), Qt::AutoConnection, false},
        {SIGNAL(spaceRootPathLost(const quint32, const QString)), SLOT(onSpaceRootPathLost(const quint32, const QString)), Qt::AutoConnection, false},
        {SIGNAL(invalidSpaceRootPath(const quint32, const QString)), SLOT(onInvalidSpaceRootPath(const quint32, const QString)), Qt::AutoConnection, false},
    };
    return connections;
}
