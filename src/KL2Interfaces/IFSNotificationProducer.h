#pragma once

#include <QList>
#include <QString>
#include <QVector>

#include "KL2Interfaces/CSignalSetLink.h"

class QObject;
class IFSNotificationConsumer;

// File-system changes seen by the watcher.
// The implementing class declares every signal of the set with exactly these
// argument types; attaching connects them to the consumer by signature.
class IFSNotificationProducer
{
public:
    IFSNotificationProducer() = default;
    virtual ~IFSNotificationProducer() = default;

    virtual QObject* getQObject();
    virtual bool connectConsumer(IFSNotificationConsumer* consumer);
    virtual bool disconnectConsumer(IFSNotificationConsumer* consumer);

    // The signals of the set in the order of attaching.
    static const QVector<CSignalSetLink::TConnection>& signalSet();

protected:
    QList<IFSNotificationConsumer*> m_Consumers;
};
