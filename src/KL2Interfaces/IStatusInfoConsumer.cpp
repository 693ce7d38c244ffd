#include "KL2Interfaces/IStatusInfoConsumer.h"

#include <QObject>

#include "KL2Interfaces/IStatusInfoProducer.h"

QObject* IStatusInfoConsumer::getQObject()
{
    return nullptr;
}

bool IStatusInfoConsumer::connectProducer(IStatusInfoProducer* producer)
{
    return CSignalSetLink::attach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IStatusInfoProducer::signalSet(), CSignalSetLink::eThrow);
}

bool IStatusInfoConsumer::disconnectProducer(IStatusInfoProducer* producer)
{
    return CSignalSetLink::detach(m_Producers, producer, producer ? producer->getQObject() : nullptr, getQObject(),
                                  IStatusInfoProducer::signalSet(), CSignalSetLink::eThrow);
}

CModuleTypes::TModuleType IStatusInfoConsumer::toModuleType(quint32 value)
{
    return CModuleTypes::toModuleType(value);
}

QString IStatusInfoConsumer::moduleTypeName(CModuleTypes::TModuleType type)
{
    return CModuleTypes::moduleTypeName(type);
}
