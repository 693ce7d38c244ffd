#include "KL2Interfaces/IGuiNotificationProducer.h"

#include <QObject>

#include "KL2Interfaces/IGuiNotificationConsumer.h"

QObject* IGuiNotificationProducer::getQObject()
{
    return nullptr;
}

bool IGuiNotificationProducer::connectConsumer(IGuiNotificationConsumer* consumer)
{
    return CSignalSetLink::attach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

bool IGuiNotificationProducer::disconnectConsumer(IGuiNotificationConsumer* consumer)
{
    return CSignalSetLink::detach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

const QVector<CSignalSetLink::TConnection>& IGuiNotificationProducer::signalSet()
{
    static const QVector<CSignalSetLink::TConnection> connections = {
        {SIGNAL(refreshDBPathInfo(const quint32, const QString)), SLOT(onRefreshDBPathInfo(const quint32, const QString)), Qt::AutoConnection, false},
        {SIGNAL(doUpdateVersionsByPath(const quint32, const QString)), SLOT(onUpdateVersionsByPath(const quint32, const QString)), Qt::AutoConnection, false},
        {SIGNAL(refreshTrash(const quint32, const int, const quint64)), SLOT(onRefreshTrash(const quint32, const int, const quint64)), Qt::AutoConnection, false},
        {SIGNAL(conflictDetected(const quint32, const QString, const QString)), SLOT(onConflictDetected(const quint32, const QString, const QString)), Qt::AutoConnection, false},
        {SIGNAL(nameCollisionDetected(const quint32, const QString, const QString)), SLOT(onNameCollisionDetected(const quint32, const QString, const QString)), Qt::AutoConnection, false},
        {SIGNAL(eventInStarted(const quint32)), SLOT(onEventInStarted(const quint32)), Qt::AutoConnection, false},
        {SIGNAL(eventInFinished(const quint32)), SLOT(onEventInFinished(const quint32)), Qt::AutoConnection, false},
        {SIGNAL(eventOutStarted(const quint32)), SLOT(onEventOutStarted(const quint32)), Qt::AutoConnection, false},
        {SIGNAL(eventOutFinished(const quint32)), SLOT(onEventOutFinished(const quint32)), Qt::AutoConnection, false},
    };
    return connections;
}
