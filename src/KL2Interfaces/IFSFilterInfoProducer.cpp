#include "KL2Interfaces/IFSFilterInfoProducer.h"

#include <QObject>

#include "KL2Interfaces/IFSFilterInfoConsumer.h"

QObject* IFSFilterInfoProducer::getQObject()
{
    return nullptr;
}

bool IFSFilterInfoProducer::connectConsumer(IFSFilterInfoConsumer* consumer)
{
    return CSignalSetLink::attach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

bool IFSFilterInfoProducer::disconnectConsumer(IFSFilterInfoConsumer* consumer)
{
    return CSignalSetLink::detach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

const QVector<CSignalSetLink::TConnection>& IFSFilterInfoProducer::signalSet()
{
    static const QVector<CSignalSetLink::TConnection> connections = {
        {SIGNAL(pathFiltered(const quint32, const QString, const QString, const quint32)), SLOT(onPathFiltered(const quint32, const QString, const QString, const quint32)), Qt::AutoConnection, false},
        {SIGNAL(pathInvalid(const quint32, const QString, const QString)), SLOT(onPathInvalid(const quint32, const QString, const QString)), Qt::AutoConnection, false},
    };
    return connections;
}

qint32 IFSFilterInfoProducer::toFilterType(quint32 value)
{
    return CFilterCodes::toFilterType(value);
}
