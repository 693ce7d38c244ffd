#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

class CFSNotification;
class QObject;
class IFSNotificationProducer;

// File-system changes seen by the watcher.
// The implementing class declares its overrides of these slots in its slots section.
class IFSNotificationConsumer
{
public:
    IFSNotificationConsumer() = default;
    virtual ~IFSNotificationConsumer() = default;

    virtual void onNewFSNotification(CFSNotification* notification) = 0;

    virtual QObject* getQObject();
    virtual bool connectProducer(IFSNotificationProducer* producer);
    virtual bool disconnectProducer(IFSNotificationProducer* producer);

protected:
    QList<IFSNotificationProducer*> m_Producers;
};
