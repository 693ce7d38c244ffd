#pragma once

#include <QString>

#include "synchronizer/CSyncMoveOptions.h"

// Pure decisions of the folder handlers, apart from their disk and database
// steps.
class CSyncFolderDecisions
{
public:
    // A folder cannot go below itself: the target parent (its full path
    // with the trailing "/") is the folder or lies inside it. Letter case
    // does not count, as in the database's names.
    static bool isInsideOwnSubtree(const QString& folderFullPath, const QString& targetParentPath);

    // Whether entries kept off the disk below the folder may fit now and are
    // put back after the change: the folder was made at its new place, or it
    // was renamed or moved to a shorter place on disk.
    static bool putsBackContent(bool trashed, const CSyncMoveOptions::TDirectoryActions& actions,
                                bool isTargetPathTooLong, int lengthComparison);

    // An incoming folder is made on disk unless its path breaks the
    // path-length rule or its parent is in the trash (the trash lives in the
    // database only).
    static bool makesFolderOnDisk(bool isPathTooLong, bool parentTrashed);
};
