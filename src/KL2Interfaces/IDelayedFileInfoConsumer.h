#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

class QObject;
class IDelayedFileInfoProducer;

// The archiver's report that work on a file was put off and later resumed.
// The implementing class declares its overrides of these slots in its slots section.
class IDelayedFileInfoConsumer
{
public:
    IDelayedFileInfoConsumer() = default;
    virtual ~IDelayedFileInfoConsumer() = default;

    virtual void onFileDelayed(const quint32 spaceID, const QString path, const QString name, const quint32 fileID) = 0;
    virtual void onFileUnDelayed(const quint32 spaceID, const QString path, const QString name, const quint32 fileID) = 0;

    virtual QObject* getQObject();
    virtual bool connectProducer(IDelayedFileInfoProducer* producer);
    virtual bool disconnectProducer(IDelayedFileInfoProducer* producer);

protected:
    QList<IDelayedFileInfoProducer*> m_Producers;
};
