#pragma once

#include <QList>
#include <QString>
#include <QVector>

#include "KL2Interfaces/CSignalSetLink.h"

class QObject;
class IGuiNotificationConsumer;

// What job processing tells the user interface: paths and versions to refresh, trash totals, conflicts and name collisions, and the start and end of event processing.
// The implementing class declares every signal of the set with exactly these
// argument types; attaching connects them to the consumer by signature.
class IGuiNotificationProducer
{
public:
    IGuiNotificationProducer() = default;
    virtual ~IGuiNotificationProducer() = default;

    virtual QObject* getQObject();
    virtual bool connectConsumer(IGuiNotificationConsumer* consumer);
    virtual bool disconnectConsumer(IGuiNotificationConsumer* consumer);

    // The signals of the set in the order of attaching.
    static const QVector<CSignalSetLink::TConnection>& signalSet();

protected:
    QList<IGuiNotificationConsumer*> m_Consumers;
};
