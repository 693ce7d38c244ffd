#pragma once

#include <QList>
#include <QVector>

#include "KL2Interfaces/CSignalSetLink.h"

class QObject;
class IArchiveManagerStatusConsumer;

// The archive manager's requests to stop the modules' work on the archive, to
// start it again or to abort a stop, and the supervisor's reply that the work
// has stopped. The requests are always queued, so that the supervisor never
// runs inside the archive manager's emission.
class IArchiveManagerStatusProducer
{
public:
    IArchiveManagerStatusProducer() = default;
    virtual ~IArchiveManagerStatusProducer() = default;

    virtual QObject* getQObject();
    virtual void onStoppedArchiveAccess() = 0;
    virtual bool connectConsumer(IArchiveManagerStatusConsumer* consumer);
    virtual bool disconnectConsumer(IArchiveManagerStatusConsumer* consumer);

    static const QVector<CSignalSetLink::TConnection>& signalSet();

protected:
    QList<IArchiveManagerStatusConsumer*> m_Consumers;
};
