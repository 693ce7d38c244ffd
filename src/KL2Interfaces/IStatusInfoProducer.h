#pragma once

#include <QList>
#include <QString>
#include <QVector>

#include "KL2Interfaces/CSignalSetLink.h"
#include "KL2Interfaces/CModuleTypes.h"

class QObject;
class IStatusInfoConsumer;

// Module states reported to the module supervisor.
// The implementing class declares every signal of the set with exactly these
// argument types; attaching connects them to the consumer by signature.
class IStatusInfoProducer
{
public:
    IStatusInfoProducer() = default;
    virtual ~IStatusInfoProducer() = default;

    virtual QObject* getQObject();
    virtual bool connectConsumer(IStatusInfoConsumer* consumer);
    virtual bool disconnectConsumer(IStatusInfoConsumer* consumer);

    // The signals of the set in the order of attaching.
    static const QVector<CSignalSetLink::TConnection>& signalSet();
    static CModuleTypes::TModuleType toModuleType(quint32 value);
    static QString moduleTypeName(CModuleTypes::TModuleType type);

protected:
    QList<IStatusInfoConsumer*> m_Consumers;
};
