#include "KL2Interfaces/IFSRuleEngineJobProducer.h"

#include <QObject>

#include "KL2Interfaces/IFSRuleEngineJobConsumer.h"

QObject* IFSRuleEngineJobProducer::getQObject()
{
    return nullptr;
}

bool IFSRuleEngineJobProducer::connectConsumer(IFSRuleEngineJobConsumer* consumer)
{
    return CSignalSetLink::attach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

bool IFSRuleEngineJobProducer::disconnectConsumer(IFSRuleEngineJobConsumer* consumer)
{
    return CSignalSetLink::detach(m_Consumers, consumer, getQObject(), consumer ? consumer->getQObject() : nullptr,
                                  signalSet(), CSignalSetLink::eThrow);
}

const QVector<CSignalSetLink::TConnection>& IFSRuleEngineJobProducer::signalSet()
{
    static const QVector<CSignalSetLink::TConnection> connections = {
        {SIGNAL(newFSRuleEngineJob(CFSRuleEngineJob *)), SLOT(onNewFSRuleEngineJob(CFSRuleEngineJob *)), Qt::AutoConnection, false},
    };
    return connections;
}
