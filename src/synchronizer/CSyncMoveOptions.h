#pragma once

#include <QtGlobal>

// What the disk must do when another member moves or renames a file or a
// folder, given where the local copy stands: on disk or not, in the trash or
// not, and whether the old and new places keep the path-length rule. Pure
// decisions; the handlers carry the actions out.
class CSyncMoveOptions
{
public:
    struct TFileActions
    {
        bool renameInFS = false;
        bool createZeroByteFileInFS = false;
        bool deleteInFS = false;
        bool exchangeInFS = false;
        bool resetCurrentVersionInFS = false;
        bool useExchangeFolder = false;
    };

    struct TDirectoryActions
    {
        bool renameInFS = false;
        bool createInFS = false;
        bool deleteInFS = false;
        bool resetCurrentVersionInFS = false;
        bool changeInFS = false;
    };

    // False for inputs that contradict each other; actions are written only
    // on true. isTargetPathTooLong is kept only where the target is longer
    // or the source is too long already. downloadContent: the space's mode
    // (bit value 1: contents are not downloaded).
    static bool decideFile(quint32 currentVersionInFSID, int lengthComparison, bool isSourceZeroByteFilePathTooLong,
                           bool isTargetZeroByteFilePathTooLong, bool& isSourcePathTooLong, bool& isTargetPathTooLong,
                           bool trashed, bool trashedByGlobalID, quint32 downloadContent, TFileActions& actions);
    static bool decideDirectory(quint32 currentVersionInFSID, bool trashed, bool secondTrashed, int lengthComparison,
                                bool& isSourcePathTooLong, bool& isTargetPathTooLong, TDirectoryActions& actions);
};
