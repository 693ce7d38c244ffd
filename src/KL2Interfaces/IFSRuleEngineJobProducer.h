#pragma once

#include <QList>
#include <QString>
#include <QVector>

#include "KL2Interfaces/CSignalSetLink.h"

class QObject;
class IFSRuleEngineJobConsumer;

// Requests to run the rule engine.
// The implementing class declares every signal of the set with exactly these
// argument types; attaching connects them to the consumer by signature.
class IFSRuleEngineJobProducer
{
public:
    IFSRuleEngineJobProducer() = default;
    virtual ~IFSRuleEngineJobProducer() = default;

    virtual QObject* getQObject();
    virtual bool connectConsumer(IFSRuleEngineJobConsumer* consumer);
    virtual bool disconnectConsumer(IFSRuleEngineJobConsumer* consumer);

    // The signals of the set in the order of attaching.
    static const QVector<CSignalSetLink::TConnection>& signalSet();

protected:
    QList<IFSRuleEngineJobConsumer*> m_Consumers;
};
