#include "synchronizer/CSyncFolderDecisions.h"

#include "misc/CNameEquality.h"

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
    // The separator composes with nothing, so the keys of the whole paths
    // begin alike exactly when the folder's components match.
    return CNameEquality::key(withTrailingSlash(targetParentPath)).startsWith(CNameEquality::key(folder));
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
