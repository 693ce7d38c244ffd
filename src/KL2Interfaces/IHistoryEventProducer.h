#pragma once

#include <QList>
#include <QString>
#include <QVector>

#include "KL2Interfaces/CSignalSetLink.h"

class QObject;
class IHistoryEventConsumer;

// Events for the history list.
// The implementing class declares every signal of the set with exactly these
// argument types; attaching connects them to the consumer by signature.
class IHistoryEventProducer
{
public:
    IHistoryEventProducer() = default;
    virtual ~IHistoryEventProducer() = default;

    virtual QObject* getQObject();
    virtual bool connectConsumer(IHistoryEventConsumer* consumer);
    virtual bool disconnectConsumer(IHistoryEventConsumer* consumer);

    // The signals of the set in the order of attaching.
    static const QVector<CSignalSetLink::TConnection>& signalSet();

protected:
    QList<IHistoryEventConsumer*> m_Consumers;
};
