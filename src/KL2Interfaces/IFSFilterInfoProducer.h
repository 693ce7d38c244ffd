#pragma once

#include <QList>
#include <QString>
#include <QVector>

#include "KL2Interfaces/CSignalSetLink.h"
#include "KL2Interfaces/CFilterCodes.h"

class QObject;
class IFSFilterInfoConsumer;

// A path left out by a filter, and a path found invalid.
// The implementing class declares every signal of the set with exactly these
// argument types; attaching connects them to the consumer by signature.
class IFSFilterInfoProducer
{
public:
    IFSFilterInfoProducer() = default;
    virtual ~IFSFilterInfoProducer() = default;

    virtual QObject* getQObject();
    virtual bool connectConsumer(IFSFilterInfoConsumer* consumer);
    virtual bool disconnectConsumer(IFSFilterInfoConsumer* consumer);

    // The signals of the set in the order of attaching.
    static const QVector<CSignalSetLink::TConnection>& signalSet();
    static qint32 toFilterType(quint32 value);

protected:
    QList<IFSFilterInfoConsumer*> m_Consumers;
};
