#include "synchronizer/CSyncFilePlacement.h"

#include "fsapi/CPathOperations.h"
#include "synchronizer/CSyncPlaceholder.h"

CSyncFilePlacement::TLengths CSyncFilePlacement::measure(const QString& rootPath, const QString& sourcePath,
                                                         const QString& sourceName, const QString& targetPath,
                                                         const QString& targetName)
{
    TLengths lengths;
    lengths.sourceTooLong = CPathOperations::isPathTooLong(rootPath, sourcePath, sourceName, false);
    lengths.targetTooLong = CPathOperations::isPathTooLong(rootPath, targetPath, targetName, false);
    lengths.sourcePlaceholderTooLong =
        CPathOperations::isPathTooLong(rootPath, sourcePath, CSyncPlaceholder::nameFor(sourceName), false);
    lengths.targetPlaceholderTooLong =
        CPathOperations::isPathTooLong(rootPath, targetPath, CSyncPlaceholder::nameFor(targetName), false);
    lengths.comparison = CPathOperations::compareLocal8BitLength(targetPath + targetName, sourcePath + sourceName);
    return lengths;
}

CSyncFilePlacement::TRestoreKind CSyncFilePlacement::restoreKind(const QString& rowPath, const QString& rowName,
                                                                 const QString& targetPath, const QString& targetName)
{
    const bool samePath = rowPath == targetPath;
    const bool sameName = rowName == targetName;
    if (samePath && sameName)
        return eInPlace;
    if (samePath)
        return eRename;
    if (sameName)
        return eMove;
    return eMoveAndRename;
}

CSyncFilePlacement::TDiskSteps CSyncFilePlacement::diskSteps(const CSyncMoveOptions::TFileActions& actions,
                                                             bool targetTooLong, bool targetPlaceholderTooLong,
                                                             bool fileTrashed, bool targetTrashed)
{
    TDiskSteps steps;
    steps.createPlaceholder = actions.createZeroByteFileInFS && !targetPlaceholderTooLong && !targetTrashed;
    steps.exchange = actions.exchangeInFS && !targetTooLong && !targetTrashed;
    steps.remove = actions.deleteInFS && !fileTrashed;
    steps.move = actions.renameInFS && !fileTrashed && !targetTrashed;
    steps.reset = actions.resetCurrentVersionInFS;
    steps.useExchangeFolder = actions.useExchangeFolder;
    return steps;
}

bool CSyncFilePlacement::isInPlace(const QString& rowPath, const QString& rowName, const QString& targetPath,
                                   const QString& targetName)
{
    return rowPath == targetPath && rowName == targetName;
}
