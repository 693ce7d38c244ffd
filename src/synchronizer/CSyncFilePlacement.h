#pragma once

#include <QDateTime>
#include <QString>

#include "synchronizer/CSyncMoveOptions.h"

// Where a file goes when another member renames, moves or restores it, and
// which disk steps follow from where its local copy stands. Pure decisions
// over the row and the event; the handlers carry the steps out.
class CSyncFilePlacement
{
public:
    // The path-length answers for a file leaving one place for another, each
    // for the file itself and for its zero-byte placeholder.
    struct TLengths
    {
        bool sourceTooLong = false;
        bool targetTooLong = false;
        bool sourcePlaceholderTooLong = false;
        bool targetPlaceholderTooLong = false;
        // Target path and name against source path and name, in local 8-bit
        // bytes: -1 shorter, 0 equal, 1 longer.
        int comparison = 0;
    };

    // The disk steps, in the order they run.
    struct TDiskSteps
    {
        bool createPlaceholder = false;
        bool exchange = false;
        bool remove = false;
        bool move = false;
        bool reset = false;
        bool useExchangeFolder = false;
    };

    // What a restore of a file that is live here amounts to.
    enum TRestoreKind
    {
        eInPlace,
        eRename,
        eMove,
        eMoveAndRename
    };

    static TLengths measure(const QString& rootPath, const QString& sourcePath, const QString& sourceName,
                            const QString& targetPath, const QString& targetName);
    static TRestoreKind restoreKind(const QString& rowPath, const QString& rowName, const QString& targetPath,
                                    const QString& targetName);
    // targetTooLong as the move options left it. Nothing lands in a trashed
    // folder and nothing is taken from the disk for a trashed file: it has no
    // copy there.
    static TDiskSteps diskSteps(const CSyncMoveOptions::TFileActions& actions, bool targetTooLong,
                                bool targetPlaceholderTooLong, bool fileTrashed, bool targetTrashed);
    // A rename or move already in place: the row stands where the event puts it.
    static bool isInPlace(const QString& rowPath, const QString& rowName, const QString& targetPath,
                          const QString& targetName);
};
