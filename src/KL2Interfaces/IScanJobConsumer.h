#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

class CFileSystemScanJob;
class QObject;
class IScanJobProducer;

// Requests to compare a path between disk and database.
// The implementing class declares its overrides of these slots in its slots section.
class IScanJobConsumer
{
public:
    IScanJobConsumer() = default;
    virtual ~IScanJobConsumer() = default;

    virtual void onNewFileSystemScanJob(CFileSystemScanJob* job) = 0;

    virtual QObject* getQObject();
    virtual bool connectProducer(IScanJobProducer* producer);
    virtual bool disconnectProducer(IScanJobProducer* producer);

protected:
    QList<IScanJobProducer*> m_Producers;
};
