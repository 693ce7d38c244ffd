#pragma once

#include <QList>
#include <QString>
#include <QVector>

#include "KL2Interfaces/CSignalSetLink.h"

class QObject;
class IScanJobConsumer;

// Requests to compare a path between disk and database.
// The implementing class declares every signal of the set with exactly these
// argument types; attaching connects them to the consumer by signature.
class IScanJobProducer
{
public:
    IScanJobProducer() = default;
    virtual ~IScanJobProducer() = default;

    virtual QObject* getQObject();
    virtual bool connectConsumer(IScanJobConsumer* consumer);
    virtual bool disconnectConsumer(IScanJobConsumer* consumer);

    // The signals of the set in the order of attaching.
    static const QVector<CSignalSetLink::TConnection>& signalSet();

protected:
    QList<IScanJobConsumer*> m_Consumers;
};
