#pragma once

#include <QList>
#include <QString>
#include <QVector>

#include "KL2Interfaces/CSignalSetLink.h"
#include "IniFile/CBlobConverter.h"

class QObject;
class IDelayedFileEventInfoConsumer;

// The synchronizer's report that applying an incoming event was put off or skipped.
// The implementing class declares every signal of the set with exactly these
// argument types; attaching connects them to the consumer by signature.
class IDelayedFileEventInfoProducer
{
public:
    IDelayedFileEventInfoProducer() = default;
    virtual ~IDelayedFileEventInfoProducer() = default;

    virtual QObject* getQObject();
    virtual bool connectConsumer(IDelayedFileEventInfoConsumer* consumer);
    virtual bool disconnectConsumer(IDelayedFileEventInfoConsumer* consumer);

    // The signals of the set in the order of attaching.
    static const QVector<CSignalSetLink::TConnection>& signalSet();

protected:
    QList<IDelayedFileEventInfoConsumer*> m_Consumers;
};
