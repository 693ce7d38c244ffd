#pragma once

#include <QList>
#include <QString>
#include <QVector>

#include "KL2Interfaces/CSignalSetLink.h"

class QObject;
class ISpaceObserverNotificationConsumer;

// Changes of a space's root folder.
// The implementing class declares every signal of the set with exactly these
// argument types; attaching connects them to the consumer by signature.
class ISpaceObserverNotificationProducer
{
public:
    ISpaceObserverNotificationProducer() = default;
    virtual ~ISpaceObserverNotificationProducer() = default;

    virtual QObject* getQObject();
    bool connectConsumer(ISpaceObserverNotificationConsumer* consumer);
    bool disconnectConsumer(ISpaceObserverNotificationConsumer* consumer);

    // The signals of the set in the order of attaching.
    static const QVector<CSignalSetLink::TConnection>& signalSet();

protected:
    QList<ISpaceObserverNotificationConsumer*> m_Consumers;
};
