#pragma once

#include <QList>
#include <QString>
#include <QVector>

#include "KL2Interfaces/CSignalSetLink.h"

class QObject;
class IDelayedFileInfoConsumer;

// The archiver's report that work on a file was put off and later resumed.
// The implementing class declares every signal of the set with exactly these
// argument types; attaching connects them to the consumer by signature.
class IDelayedFileInfoProducer
{
public:
    IDelayedFileInfoProducer() = default;
    virtual ~IDelayedFileInfoProducer() = default;

    virtual QObject* getQObject();
    virtual bool connectConsumer(IDelayedFileInfoConsumer* consumer);
    virtual bool disconnectConsumer(IDelayedFileInfoConsumer* consumer);

    // The signals of the set in the order of attaching.
    static const QVector<CSignalSetLink::TConnection>& signalSet();

protected:
    QList<IDelayedFileInfoConsumer*> m_Consumers;
};
