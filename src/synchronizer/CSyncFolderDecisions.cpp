#include "synchronizer/CSyncFolderDecisions.h"

namespace
{
QString withTrailingSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}
} // namespace

bool CSyncFolderDecisions::isInsideOwnSubtree(const QString& folderFullPath, const QString& targetParentPath)
{
    const QString folder = withTrailingSlash(folderFullPath);
    // The root holds everything, but nothing moves the root.
    if (folder == QLatin1String("/"))
        return true;
    return withTrailingSlash(targetParentPath).startsWith(folder, Qt::CaseInsensitive);
}

bool CSyncFolderDecisions::putsBackContent(bool trashed, const CSyncMoveOptions::TDirectoryActions& actions,
                                           bool isTargetPathTooLong, int lengthComparison)
{
    if (trashed)
        return false;
    return (actions.createInFS && !isTargetPathTooLong) || (actions.renameInFS && lengthComparison == -1);
}

bool CSyncFolderDecisions::makesFolderOnDisk(bool isPathTooLong, bool parentTrashed)
{
    return !isPathTooLong && !parentTrashed;
}
