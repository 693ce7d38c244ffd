#pragma once

#include <QList>
#include <QObject>
#include <QVector>

#include "threading/assertions/assertion.h"

// The attach and detach shared by every producer/consumer interface pair:
// connects (or disconnects) each signal of a set to its slot by signature and
// records the peer on the side through which the pair was attached.
class CSignalSetLink
{
public:
    struct TConnection
    {
        const char* signal; // SIGNAL() notation
        const char* slot;   // SLOT() notation
        Qt::ConnectionType type;
        bool fromConsumer; // the consumer's object sends this one (a reply)
    };

    enum TFailure
    {
        eThrow,
        eReturnFalse
    };

    template <class TPeer>
    static bool attach(QList<TPeer*>& peers, TPeer* peer, QObject* producer, QObject* consumer,
                       const QVector<TConnection>& connections, TFailure failure)
    {
        if (!peer)
            return false;
        if (peers.contains(peer))
            return true;
        if (!connectAll(producer, consumer, connections, failure))
            return false;
        peers.append(peer);
        return true;
    }

    template <class TPeer>
    static bool detach(QList<TPeer*>& peers, TPeer* peer, QObject* producer, QObject* consumer,
                       const QVector<TConnection>& connections, TFailure failure)
    {
        if (!peer)
            return false;
        if (!peers.contains(peer))
            return true;
        if (!disconnectAll(producer, consumer, connections, failure))
            return false;
        peers.removeAll(peer);
        return true;
    }

private:
    static bool connectAll(QObject* producer, QObject* consumer, const QVector<TConnection>& connections,
                           TFailure failure);
    static bool disconnectAll(QObject* producer, QObject* consumer, const QVector<TConnection>& connections,
                              TFailure failure);
};
