#pragma once

#include <QList>
#include <QString>
#include <QVector>

#include "KL2Interfaces/CSignalSetLink.h"

class QObject;
class IEventConsumer;

// Change events passed between pipeline stages.
// The implementing class declares every signal of the set with exactly these
// argument types; attaching connects them to the consumer by signature.
class IEventProducer
{
public:
    IEventProducer() = default;
    virtual ~IEventProducer() = default;

    virtual QObject* getQObject();
    virtual bool connectConsumer(IEventConsumer* consumer);
    virtual bool disconnectConsumer(IEventConsumer* consumer);

    // The signals of the set in the order of attaching.
    static const QVector<CSignalSetLink::TConnection>& signalSet();

protected:
    QList<IEventConsumer*> m_Consumers;
};
