#include "KL2Interfaces/IDelayedFileEventInfoProducer.h"

#include <QObject>

#include "KL2Interfaces/IDelayedFileEventInfoConsumer.h"

QObject* IDelayedFileEventInfoProducer::getQObject()
{
    return nullptr;
}

bool IDelayedFileEventInfoProducer::connectConsumer(IDelayedFileEventInfoConsumer* consumer)
{
    return CSignalSetLink::attach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

bool IDelayedFileEventInfoProducer::disconnectConsumer(IDelayedFileEventInfoConsumer* consumer)
{
    return CSignalSetLink::detach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

const QVector<CSignalSetLink::TConnection>& IDelayedFileEventInfoProducer::signalSet()
{
    static const QVector<CSignalSetLink::TConnection> connections = {
        {SIGNAL(fileEventDelayed(const quint32, const quint32, const quint8, const QString, const QString, const CBlobConverter::TConvertError)), SLOT(onFileEventDelayed(const quint32, const quint32, const quint8, const QString, const QString, const CBlobConverter::TConvertError)), Qt::AutoConnection, false},
        {SIGNAL(blobExchangeDelayed(const quint32, const quint32, const quint8, const QString, const QString, const CBlobConverter::TConvertError)), SLOT(onBlobExchangeDelayed(const quint32, const quint32, const quint8, const QString, const QString, const CBlobConverter::TConvertError)), Qt::AutoConnection, false},
        {SIGNAL(fileEventSkipped(const quint32, const quint32, const quint8, const QString, const QString, const CBlobConverter::TConvertError)), SLOT(onFileEventSkipped(const quint32, const quint32, const quint8, const QString, const QString, const CBlobConverter::TConvertError)), Qt::AutoConnection, false},
    };
    return connections;
}
