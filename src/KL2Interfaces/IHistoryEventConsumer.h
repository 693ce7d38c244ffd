#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

class AEvent;
class QObject;
class IHistoryEventProducer;

// Events for the history list.
// The implementing class declares its overrides of these slots in its slots section.
class IHistoryEventConsumer
{
public:
    IHistoryEventConsumer() = default;
    virtual ~IHistoryEventConsumer() = default;

    virtual void onNewHistoryEvent(AEvent* event) = 0;

    virtual QObject* getQObject();
    virtual bool connectProducer(IHistoryEventProducer* producer);
    virtual bool disconnectProducer(IHistoryEventProducer* producer);

protected:
    QList<IHistoryEventProducer*> m_Producers;
};
