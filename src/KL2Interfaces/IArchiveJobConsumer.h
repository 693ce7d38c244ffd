#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

class CArchiveJob;
class QObject;
class IArchiveJobProducer;

// Changes to record in the database and archive.
// The implementing class declares its overrides of these slots in its slots section.
class IArchiveJobConsumer
{
public:
    IArchiveJobConsumer() = default;
    virtual ~IArchiveJobConsumer() = default;

    virtual void onNewArchiveJob(CArchiveJob* job) = 0;

    virtual QObject* getQObject();
    virtual bool connectProducer(IArchiveJobProducer* producer);
    virtual bool disconnectProducer(IArchiveJobProducer* producer);

protected:
    QList<IArchiveJobProducer*> m_Producers;
};
