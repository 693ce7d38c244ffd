#pragma once

#include "ReaderWriter/HostServerCom/AProtocol.h"
#include "ReaderWriter/ReaderWriter/CTransferManager.h"

// What a transfer that failed with a protocol error does next: how many
// attempts it keeps, what the transfer list is told, and whether the rest
// of its space waits. Conditions of the network or the server hold the
// space but let the failed transfer go on as the probe whose success frees
// the others; conditions of the space or the depot hold everything.
class CTransferFailurePolicy
{
public:
    enum EHold
    {
        eNoHold,
        eHoldKeepRunning,
        eHoldAll
    };

    struct TDecision
    {
        CTransferManager::TTransferMessage message;
        // The transfer waits for a release or a reset instead of retrying.
        bool stopRetrying;
        // The message carries the attempt count.
        bool counted;
        EHold hold;
    };

    // Kinds that need more than a decision (a restart of an upload, a space
    // gone, a fatal server answer, a missing file) are handled by the caller;
    // their rows here give the message and hold.
    static TDecision forUpload(AProtocol::TInternalErrorType type);
    static TDecision forDownload(AProtocol::TInternalErrorType type);

    // The rest before the attempt that follows the step-th failure in a row:
    // the first rest, doubled with every further failure up to the limit.
    static qint64 retryPauseMs(int step, qint64 firstMs, qint64 limitMs);
};
