#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "KL2Interfaces/CModuleTypes.h"

class QObject;
class IStatusInfoProducer;

// Module states reported to the module supervisor.
// The implementing class declares its overrides of these slots in its slots section.
class IStatusInfoConsumer
{
public:
    IStatusInfoConsumer() = default;
    virtual ~IStatusInfoConsumer() = default;

    virtual void onStartingUp(const quint32 type, const quint32 spaceID) = 0;
    virtual void onStarted(const quint32 type, const quint32 spaceID) = 0;
    virtual void onShuttingDown(const quint32 type, const quint32 spaceID) = 0;
    virtual void onShutDown(const quint32 type, const quint32 spaceID) = 0;
    virtual void onReady(const quint32 type, const quint32 spaceID) = 0;
    virtual void onBusy(const quint32 type, const quint32 spaceID) = 0;
    virtual void onAbort(const quint32 type, const quint32 spaceID) = 0;
    virtual void onOverload(const quint32 type, const quint32 spaceID) = 0;

    virtual QObject* getQObject();
    virtual bool connectProducer(IStatusInfoProducer* producer);
    virtual bool disconnectProducer(IStatusInfoProducer* producer);
    static CModuleTypes::TModuleType toModuleType(quint32 value);
    static QString moduleTypeName(CModuleTypes::TModuleType type);

protected:
    QList<IStatusInfoProducer*> m_Producers;
};
