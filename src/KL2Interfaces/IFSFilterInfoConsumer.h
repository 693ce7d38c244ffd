#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "KL2Interfaces/CFilterCodes.h"

class QObject;
class IFSFilterInfoProducer;

// A path left out by a filter, and a path found invalid.
// The implementing class declares its overrides of these slots in its slots section.
class IFSFilterInfoConsumer
{
public:
    IFSFilterInfoConsumer() = default;
    virtual ~IFSFilterInfoConsumer() = default;

    virtual void onPathFiltered(const quint32 spaceID, const QString path, const QString name, const quint32 type) = 0;
    virtual void onPathInvalid(const quint32 spaceID, const QString path, const QString name) = 0;

    virtual QObject* getQObject();
    virtual bool connectProducer(IFSFilterInfoProducer* producer);
    virtual bool disconnectProducer(IFSFilterInfoProducer* producer);
    static qint32 toFilterType(quint32 value);

protected:
    QList<IFSFilterInfoProducer*> m_Producers;
};
