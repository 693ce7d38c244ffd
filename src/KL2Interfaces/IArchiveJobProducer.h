#pragma once

#include <QList>
#include <QString>
#include <QVector>

#include "KL2Interfaces/CSignalSetLink.h"

class QObject;
class IArchiveJobConsumer;

// Changes to record in the database and archive.
// The implementing class declares every signal of the set with exactly these
// argument types; attaching connects them to the consumer by signature.
class IArchiveJobProducer
{
public:
    IArchiveJobProducer() = default;
    virtual ~IArchiveJobProducer() = default;

    virtual QObject* getQObject();
    virtual bool connectConsumer(IArchiveJobConsumer* consumer);
    virtual bool disconnectConsumer(IArchiveJobConsumer* consumer);

    // The signals of the set in the order of attaching.
    static const QVector<CSignalSetLink::TConnection>& signalSet();

protected:
    QList<IArchiveJobConsumer*> m_Consumers;
};
