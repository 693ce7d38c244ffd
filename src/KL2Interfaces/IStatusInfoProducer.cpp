#include "KL2Interfaces/IStatusInfoProducer.h"

#include <QObject>

#include "KL2Interfaces/IStatusInfoConsumer.h"

QObject* IStatusInfoProducer::getQObject()
{
    return nullptr;
}

bool IStatusInfoProducer::connectConsumer(IStatusInfoConsumer* consumer)
{
    return CSignalSetLink::attach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

bool IStatusInfoProducer::disconnectConsumer(IStatusInfoConsumer* consumer)
{
    return CSignalSetLink::detach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

const QVector<CSignalSetLink::TConnection>& IStatusInfoProducer::signalSet()
{
    static const QVector<CSignalSetLink::TConnection> connections = {
        {SIGNAL(startingUp(const quint32, const quint32)), SLOT(onStartingUp(const quint32, const quint32)), Qt::AutoConnection, false},
        {SIGNAL(started(const quint32, const quint32)), SLOT(onStarted(const quint32, const quint32)), Qt::AutoConnection, false},
        {SIGNAL(shuttingDown(const quint32, const quint32)), SLOT(onShuttingDown(const quint32, const quint32)), Qt::AutoConnection, false},
        {SIGNAL(shutDown(const quint32, const quint32)), SLOT(onShutDown(const quint32, const quint32)), Qt::AutoConnection, false},
        {SIGNAL(ready(const quint32, const quint32)), SLOT(onReady(const quint32, const quint32)), Qt::AutoConnection, false},
        {SIGNAL(busy(const quint32, const quint32)), SLOT(onBusy(const quint32, const quint32)), Qt::AutoConnection, false},
        {SIGNAL(abort(const quint32, const quint32)), SLOT(onAbort(const quint32, const quint32)), Qt::AutoConnection, false},
        {SIGNAL(overload(const quint32, const quint32)), SLOT(onOverload(const quint32, const quint32)), Qt::AutoConnection, false},
    };
    return connections;
}

CModuleTypes::TModuleType IStatusInfoProducer::toModuleType(quint32 value)
{
    return CModuleTypes::toModuleType(value);
}

QString IStatusInfoProducer::moduleTypeName(CModuleTypes::TModuleType type)
{
    return CModuleTypes::moduleTypeName(type);
}
