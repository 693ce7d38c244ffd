#include "ReaderWriter/ReaderWriter/CTransferFailurePolicy.h"

namespace {
using M = CTransferManager;
using P = CTransferFailurePolicy;

P::TDecision retried(M::TTransferMessage message, P::EHold hold = P::eHoldKeepRunning)
{
    return {message, false, true, hold};
}

P::TDecision stopped(M::TTransferMessage message, P::EHold hold = P::eHoldAll)
{
    return {message, true, false, hold};
}

// The rows both directions share.
bool common(AProtocol::TInternalErrorType type, P::TDecision& decision)
{
    switch (type) {
    case AProtocol::eForbidden:
        decision = retried(M::eTransferRetry);
        return true;
    case AProtocol::eDisabledByOwner:
        decision = stopped(M::eDisabledByOwner);
        return true;
    case AProtocol::ePhysicalDiskLimitReached:
        decision = stopped(M::ePhysicalDiskLimit);
        return true;
    case AProtocol::eRepositoryDiskLimitReached:
        decision = stopped(M::eDepotLimit);
        return true;
    case AProtocol::eRepositoryTrafficLimitReached:
        decision = stopped(M::eTrafficLimit);
        return true;
    case AProtocol::eSpaceReadOnly:
        decision = stopped(M::eSpaceReadOnly);
        return true;
    case AProtocol::eDisabledByProvider:
        decision = stopped(M::eDisabledByProvider);
        return true;
    case AProtocol::eDisabledToRestore:
        decision = stopped(M::eRestoreNecessary);
        return true;
    case AProtocol::eReadingSource:
        decision = stopped(M::eUnableToRead);
        return true;
    case AProtocol::eAuthenticationFailed:
        decision = stopped(M::eAuthenticationFailed);
        return true;
    case AProtocol::eInternalServerError:
        decision = retried(M::eInternalServerError);
        return true;
    case AProtocol::eBadRequest:
    case AProtocol::eMethodNotAllowed:
    case AProtocol::eBadGateway:
        decision = retried(M::eServerIncompatible);
        return true;
    case AProtocol::eProxyNotReachable:
        decision = retried(M::eProxyNotReachable);
        return true;
    case AProtocol::eHostNotReachable:
        decision = retried(M::eHostNotReachable);
        return true;
    case AProtocol::eWebDAVRedirect:
        decision = retried(M::eWebDAVRedirect);
        return true;
    case AProtocol::eServerPanic:
        // No attempts left, so the count shows the last of them.
        decision = {M::eServerLoadTooHigh, true, true, P::eHoldKeepRunning};
        return true;
    default:
        return false;
    }
}
}

P::TDecision CTransferFailurePolicy::forUpload(AProtocol::TInternalErrorType type)
{
    TDecision decision = retried(M::eUnknownNetworkError);
    if (common(type, decision))
        return decision;
    switch (type) {
    case AProtocol::eExpectationFailed:
        return retried(M::eUploadError, eNoHold);
    case AProtocol::eDisabledForMaintenance:
        return stopped(M::eDisabledForMaintenance, eHoldKeepRunning);
    case AProtocol::eSpaceDeleted:
        return stopped(M::eSpaceDeleted);
    case AProtocol::eFatalServerError:
        return stopped(M::eTransferIgnored);
    case AProtocol::eS3AccessFailed:
        return retried(M::eS3AccessFailed, eNoHold);
    default:
        return decision;
    }
}

P::TDecision CTransferFailurePolicy::forDownload(AProtocol::TInternalErrorType type)
{
    TDecision decision = retried(M::eUnknownNetworkError);
    if (common(type, decision))
        return decision;
    switch (type) {
    case AProtocol::eDisabledForMaintenance:
        return stopped(M::eDisabledForMaintenance);
    case AProtocol::eSpaceDeleted:
        return stopped(M::eSpaceDeleted, eNoHold);
    case AProtocol::eWritingDestination:
        return stopped(M::eUnableToWrite);
    case AProtocol::eRedirectedToUnknownWebsite:
        return retried(M::eRedirectedToUnknownWebsite);
    case AProtocol::eS3AccessFailed:
        return retried(M::eS3AccessFailed);
    case AProtocol::eNotFound:
        return stopped(M::eRemoveTransfer, eNoHold);
    default:
        return decision;
    }
}

qint64 CTransferFailurePolicy::retryPauseMs(int step, qint64 firstMs, qint64 limitMs)
{
    if (step <= 0 || firstMs <= 0)
        return 0;
    qint64 pause = firstMs;
    for (int i = 1; i < step && pause < limitMs; ++i)
        pause *= 2;
    return qMin(pause, limitMs);
}
