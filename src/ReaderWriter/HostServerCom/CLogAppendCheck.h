#pragma once

#include <QByteArray>
#include <QPair>
#include <QtGlobal>

#include "ReaderWriter/HostServerCom/AProtocol.h"

// Whether an entry appended to a server log whose answer never came is there
// after all: an append that timed out may or may not have been stored, and
// appending it again would put the message into the log twice. The log's
// size is asked first, then its tail is searched for the entry.
class CLogAppendCheck
{
public:
    // The most bytes of a log's tail read: other clients may have appended
    // behind the entry meanwhile.
    static constexpr quint64 kWindow = 1048576;

    // Start and length of the tail to read of a log of total bytes.
    static QPair<quint64, quint64> tailRange(quint64 total, int entryLength)
    {
        const quint64 window = qMax<quint64>(kWindow, quint64(entryLength));
        const quint64 start = total > window ? total - window : 0;
        return qMakePair(start, total - start);
    }

    static bool holds(const QByteArray& tail, const QByteArray& entry) { return tail.contains(entry); }

    // Whether an append that ended in this error may have been stored all
    // the same. A connection that broke after the request went out leaves it
    // open, and so does a refusal of the network layer's own resend of the
    // request, which carries the key code the first copy used up; so do the
    // answers of a server or proxy that fell over while it handled it. Only
    // a refusal of the request itself says it was not stored.
    static bool outcomeUnknown(AProtocol::TInternalErrorType error)
    {
        switch (error) {
        case AProtocol::eHostNotReachable:
        case AProtocol::eProxyNotReachable:
        case AProtocol::eUnknownError:
        case AProtocol::eInternalServerError:
        case AProtocol::eBadGateway:
        case AProtocol::eServiceUnavailable:
            return true;
        default:
            return false;
        }
    }
};
