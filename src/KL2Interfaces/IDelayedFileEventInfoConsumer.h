#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "IniFile/CBlobConverter.h"

class QObject;
class IDelayedFileEventInfoProducer;

// The synchronizer's report that applying an incoming event was put off or skipped.
// The implementing class declares its overrides of these slots in its slots section.
class IDelayedFileEventInfoConsumer
{
public:
    IDelayedFileEventInfoConsumer() = default;
    virtual ~IDelayedFileEventInfoConsumer() = default;

    virtual void onFileEventDelayed(const quint32 spaceID, const quint32 eventID, const quint8 eventType, const QString path, const QString name, const CBlobConverter::TConvertError error) = 0;
    virtual void onBlobExchangeDelayed(const quint32 spaceID, const quint32 eventID, const quint8 eventType, const QString path, const QString name, const CBlobConverter::TConvertError error) = 0;
    virtual void onFileEventSkipped(const quint32 spaceID, const quint32 eventID, const quint8 eventType, const QString path, const QString name, const CBlobConverter::TConvertError error) = 0;

    virtual QObject* getQObject();
    virtual bool connectProducer(IDelayedFileEventInfoProducer* producer);
    virtual bool disconnectProducer(IDelayedFileEventInfoProducer* producer);

protected:
    QList<IDelayedFileEventInfoProducer*> m_Producers;
};
