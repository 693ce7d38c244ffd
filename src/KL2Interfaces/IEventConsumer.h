#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

class AEvent;
class QObject;
class IEventProducer;

// Change events passed between pipeline stages.
// The implementing class declares its overrides of these slots in its slots section.
class IEventConsumer
{
public:
    IEventConsumer() = default;
    virtual ~IEventConsumer() = default;

    virtual void onNewEvent(AEvent* event) = 0;
    virtual void onActivateSpace(const quint32 spaceID) = 0;
    virtual void onDeleteFileFinally(const quint32 spaceID, const QString globalVersionID) = 0;
    virtual void onReDownloadBlob(const quint32 spaceID, const QString globalVersionID, const QString fileName) = 0;

    virtual QObject* getQObject();
    virtual bool connectProducer(IEventProducer* producer);
    virtual bool disconnectProducer(IEventProducer* producer);

protected:
    QList<IEventProducer*> m_Producers;
};
