#pragma once

#include <QList>
#include <QString>
#include <QVector>

#include "KL2Interfaces/CSignalSetLink.h"
#include "KL2Interfaces/TArchiveFolderType.h"

class QObject;
class IArchiveCacheProgressInfoConsumer;

// Progress of the archive cache worker's operations.
// The implementing class declares every signal of the set with exactly these
// argument types; attaching connects them to the consumer by signature.
class IArchiveCacheProgressInfoProducer
{
public:
    IArchiveCacheProgressInfoProducer() = default;
    virtual ~IArchiveCacheProgressInfoProducer() = default;

    virtual QObject* getQObject();
    virtual bool connectConsumer(IArchiveCacheProgressInfoConsumer* consumer);
    virtual bool disconnectConsumer(IArchiveCacheProgressInfoConsumer* consumer);

    // The signals of the set in the order of attaching.
    static const QVector<CSignalSetLink::TConnection>& signalSet();
    static TArchiveFolderType toArchiveFolderType(quint32 value);
    static QString archiveFolderName(TArchiveFolderType type);

protected:
    QList<IArchiveCacheProgressInfoConsumer*> m_Consumers;
};
