#include "KL2Interfaces/IDelayedFileInfoProducer.h"

#include <QObject>

#include "KL2Interfaces/IDelayedFileInfoConsumer.h"

QObject* IDelayedFileInfoProducer::getQObject()
{
    return nullptr;
}

bool IDelayedFileInfoProducer::connectConsumer(IDelayedFileInfoConsumer* consumer)
{
    return CSignalSetLink::attach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

bool IDelayedFileInfoProducer::disconnectConsumer(IDelayedFileInfoConsumer* consumer)
{
    return CSignalSetLink::detach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

const QVector<CSignalSetLink::TConnection>& IDelayedFileInfoProducer::signalSet()
{
    static const QVector<CSignalSetLink::TConnection> connections = {
        {SIGNAL(fileDelayed(const quint32, const QString, const QString, const quint32)), SLOT(onFileDelayed(const quint32, const QString, const QString, const quint32)), Qt::AutoConnection, false},
        {SIGNAL(fileUnDelayed(const quint32, const QString, const QString, const quint32)), SLOT(onFileUnDelayed(const quint32, const QString, const QString, const quint32)), Qt::AutoConnection, false},
    };
    return connections;
}
