#pragma once

#include <QMetaType>
#include <QtGlobal>

// The transfer side's manager of running transfers. So far only the codes of
// its messages about transfers exist, which travel to the core and the views.
class CTransferManager
{
public:
    enum TTransferMessage : qint32
    {
        eLogReadFinished = -3,
        eUnknownNetworkError = -1,
        eTransferRetry = 0,
        eUploadError = 1,
        eDisabledForMaintenance = 2,
        eDisabledByOwner = 3,
        eSpaceDeleted = 4,
        ePhysicalDiskLimit = 5,
        eDepotLimit = 6,
        eTrafficLimit = 7,
        eSpaceReadOnly = 9,
        eDisabledByProvider = 10,
        eRestoreNecessary = 11,
        eUnableToWrite = 12,
        eUnableToRead = 13,
        eHostNotReachable = 14,
        eProxyNotReachable = 15,
        eTimeout = 16,
        eAuthenticationFailed = 17,
        eRemoveTransfer = 18,
        eTransferIgnored = 19,
        eInternalServerError = 20,
        eNoProgressAvailable = 21,
        eServerIncompatible = 22,
        eRedirectedToUnknownWebsite = 23,
        eCriticalLogError = 24,
        eWebDAVRedirect = 25,
        eDepotFileNotFound = 26,
        eFailedToPrepare = 27,
        eServerLoadTooHigh = 28,
        eS3AccessFailed = 29,
        eBlobTooSmall = 31,
        eTransferStarting = 32
    };
};

Q_DECLARE_METATYPE(CTransferManager::TTransferMessage)
