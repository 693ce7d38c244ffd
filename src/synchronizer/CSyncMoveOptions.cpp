#include "synchronizer/CSyncMoveOptions.h"

#include "threading/logging/createLogStream.h"

bool CSyncMoveOptions::decideFile(quint32 currentVersionInFSID, int lengthComparison,
                                  bool isSourceZeroByteFilePathTooLong, bool isTargetZeroByteFilePathTooLong,
                                  bool& isSourcePathTooLong, bool& isTargetPathTooLong, bool trashed,
                                  bool trashedByGlobalID, quint32 downloadContent, TFileActions& actions)
{
    const bool onDisk = currentVersionInFSID != 0;
    if ((isSourcePathTooLong && !isSourceZeroByteFilePathTooLong)
        || (isTargetPathTooLong && !isTargetZeroByteFilePathTooLong) || (onDisk && isSourcePathTooLong)
        || (onDisk && trashed)) {
        KL_CRITICAL << "assertion failed";
        return false;
    }
    KL_DEBUG << currentVersionInFSID << isSourceZeroByteFilePathTooLong << isTargetZeroByteFilePathTooLong
             << isSourcePathTooLong << isTargetPathTooLong << trashed << trashedByGlobalID << downloadContent;
    isTargetPathTooLong = isTargetPathTooLong && (lengthComparison > 0 || isSourcePathTooLong);

    TFileActions result;
    result.renameInFS = !trashed && !trashedByGlobalID
                        && (onDisk ? !isTargetPathTooLong
                                   : !isSourceZeroByteFilePathTooLong && !isTargetZeroByteFilePathTooLong);
    result.createZeroByteFileInFS = !onDisk && !isTargetZeroByteFilePathTooLong
                                    && (isSourceZeroByteFilePathTooLong || (trashed && !trashedByGlobalID));
    result.deleteInFS = !trashed
                        && (onDisk ? (isTargetPathTooLong || trashedByGlobalID)
                                   : (!isSourceZeroByteFilePathTooLong
                                      && (isTargetZeroByteFilePathTooLong || trashedByGlobalID)));
    const bool downloads = (downloadContent & 1u) == 0;
    result.exchangeInFS = !onDisk && downloads
                          && ((trashed && !trashedByGlobalID)
                                  ? !isTargetPathTooLong
                                  : (isSourceZeroByteFilePathTooLong && !isTargetZeroByteFilePathTooLong));
    result.resetCurrentVersionInFS = onDisk && (isTargetPathTooLong || trashedByGlobalID);
    result.useExchangeFolder = onDisk;
    KL_DEBUG << result.renameInFS << result.createZeroByteFileInFS << result.deleteInFS << result.exchangeInFS
             << result.resetCurrentVersionInFS << result.useExchangeFolder;

    if ((result.renameInFS && (result.createZeroByteFileInFS || result.exchangeInFS || result.deleteInFS))
        || (result.deleteInFS && (result.createZeroByteFileInFS || result.exchangeInFS))) {
        KL_CRITICAL << "assertion failed";
        return false;
    }
    actions = result;
    return true;
}

bool CSyncMoveOptions::decideDirectory(quint32 currentVersionInFSID, bool trashed, bool secondTrashed,
                                       int lengthComparison, bool& isSourcePathTooLong, bool& isTargetPathTooLong,
                                       TDirectoryActions& actions)
{
    KL_DEBUG << currentVersionInFSID << isSourcePathTooLong << isTargetPathTooLong << trashed << secondTrashed;
    const bool onDisk = currentVersionInFSID != 0;
    if (onDisk) {
        if (isSourcePathTooLong) {
            KL_WARNING << "CurrentVersionInFSID != 0 && isSourcePathTooLong";
            isSourcePathTooLong = false;
        }
        if (trashed) {
            KL_CRITICAL << "assertion failed";
            return false;
        }
    } else if (!isSourcePathTooLong && !trashed) {
        KL_CRITICAL << "assertion failed";
        return false;
    }
    isTargetPathTooLong = isTargetPathTooLong && (lengthComparison > 0 || isSourcePathTooLong);

    TDirectoryActions result;
    result.renameInFS = !trashed && !secondTrashed && !isSourcePathTooLong && !isTargetPathTooLong;
    result.createInFS = !secondTrashed && isSourcePathTooLong && (!isTargetPathTooLong || trashed);
    result.deleteInFS = !isSourcePathTooLong && !trashed && (secondTrashed || isTargetPathTooLong);
    result.resetCurrentVersionInFS = result.deleteInFS && onDisk;
    result.changeInFS = result.renameInFS || result.createInFS || result.deleteInFS;
    KL_DEBUG << result.renameInFS << result.createInFS << result.deleteInFS << result.resetCurrentVersionInFS
             << result.changeInFS;

    if ((result.renameInFS && (result.createInFS || result.deleteInFS)) || (result.createInFS && result.deleteInFS)) {
        KL_CRITICAL << "assertion failed";
        return false;
    }
    actions = result;
    return true;
}
