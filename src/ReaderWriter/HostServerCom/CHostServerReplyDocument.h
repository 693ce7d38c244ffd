#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "ReaderWriter/HostServerCom/AProtocol.h"

// The document in which a host server refuses a request: XML with the root
// "velmistarova" holding "status" (a bit set), "errorcode" and, for a
// restored space, "restoreid", "logoffset" and "lastlog". What the client
// makes of it is decided here, apart from the network code.
class CHostServerReplyDocument
{
public:
    struct TOutcome
    {
        // eRestore: the space was restored; continue from these values.
        enum TKind
        {
            eError,
            eRestore
        };
        TKind kind = eError;
        AProtocol::TInternalErrorType error = AProtocol::eUnknownError;
        quint64 restoreID = 0;
        quint64 logNumber = 0;
        quint64 logPosition = 0;
    };

    // The body with the broken closing tag some servers send repaired.
    static QByteArray repair(const QByteArray& body);
    // Whether the (repaired) body is a reply document; then outcome is filled.
    // Every document ends in one outcome: a refusal the client does not know
    // still fails the request.
    static bool evaluate(const QByteArray& body, quint64 requestRestoreID, TOutcome& outcome);
};
