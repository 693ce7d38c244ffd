#include "KL2Interfaces/CSignalSetLink.h"

#include "KL2Interfaces/CSignalSetMetaTypes.h"

bool CSignalSetLink::connectAll(QObject* producer, QObject* consumer, const QVector<TConnection>& connections,
                                TFailure failure)
{
    CSignalSetMetaTypes::registerAll();
    for (const TConnection& connection : connections) {
        QObject* sender = connection.fromConsumer ? consumer : producer;
        QObject* receiver = connection.fromConsumer ? producer : consumer;
        const bool connres =
            static_cast<bool>(QObject::connect(sender, connection.signal, receiver, connection.slot, connection.type));
        if (!connres) {
            if (failure == eReturnFalse)
                return false;
            KL_THROW_ASSERT(connres);
        }
    }
    return true;
}

bool CSignalSetLink::disconnectAll(QObject* producer, QObject* consumer, const QVector<TConnection>& connections,
                                   TFailure failure)
{
    for (const TConnection& connection : connections) {
        QObject* sender = connection.fromConsumer ? consumer : producer;
        QObject* receiver = connection.fromConsumer ? producer : consumer;
        const bool connres = QObject::disconnect(sender, connection.signal, receiver, connection.slot);
        if (!connres) {
            if (failure == eReturnFalse)
                return false;
            KL_THROW_ASSERT(connres);
        }
    }
    return true;
}
