#include "KL2Interfaces/IArchiveCacheProgressInfoConsumer.h"

#include <QObject>

#include "KL2Interfaces/IArchiveCacheProgressInfoProducer.h"

QObject* IArchiveCacheProgressInfoConsumer::getQObject()
{
    return nullptr;
}

bool IArchiveCacheProgressInfoConsumer::connectProducer(IArchiveCacheProgressInfoProducer* producer)
{
    return CSignalSetLink::attach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IArchiveCacheProgressInfoProducer::signalSet(), CSignalSetLink::eThrow);
}

bool IArchiveCacheProgressInfoConsumer::disconnectProducer(IArchiveCacheProgressInfoProducer* producer)
{
    return CSignalSetLink::detach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IArchiveCacheProgressInfoProducer::signalSet(), CSignalSetLink::eThrow);
}

TArchiveFolderType IArchiveCacheProgressInfoConsumer::toArchiveFolderType(quint32 value)
{
    return archiveFolderTypeOf(value);
}

QString IArchiveCacheProgressInfoConsumer::archiveFolderName(TArchiveFolderType type)
{
    return archiveFolderTypeName(type);
}
