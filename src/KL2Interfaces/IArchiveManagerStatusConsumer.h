#pragma once

#include <QList>

class QObject;
class IArchiveManagerStatusProducer;

// The supervisor's side of the archive-manager status set; the implementing
// class declares the reply signal doStoppedArchiveAccess().
class IArchiveManagerStatusConsumer
{
public:
    IArchiveManagerStatusConsumer() = default;
    virtual ~IArchiveManagerStatusConsumer() = default;

    virtual QObject* getQObject();
    virtual void onStopArchiveAccess() = 0;
    virtual void onStartArchiveAccess() = 0;
    virtual void onStopArchiveAccessAborted() = 0;
    virtual bool connectProducer(IArchiveManagerStatusProducer* producer);
    virtual bool disconnectProducer(IArchiveManagerStatusProducer* producer);

protected:
    QList<IArchiveManagerStatusProducer*> m_Producers;
};
