#include "KL2Interfaces/IFSFilterInfoConsumer.h"

#include <QObject>

#include "KL2Interfaces/IFSFilterInfoProducer.h"

QObject* IFSFilterInfoConsumer::getQObject()
{
    return nullptr;
}

bool IFSFilterInfoConsumer::connectProducer(IFSFilterInfoProducer* producer)
{
    return CSignalSetLink::attach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IFSFilterInfoProducer::signalSet(), CSignalSetLink::eThrow);
}

bool IFSFilterInfoConsumer::disconnectProducer(IFSFilterInfoProducer* producer)
{
    return CSignalSetLink::detach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IFSFilterInfoProducer::signalSet(), CSignalSetLink::eThrow);
}

qint32 IFSFilterInfoConsumer::toFilterType(quint32 value)
{
    return CFilterCodes::toFilterType(value);
}
