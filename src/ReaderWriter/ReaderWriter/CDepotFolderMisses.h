#pragma once

#include <QHash>
#include <QtGlobal>

// Counts the answers "this space's folder is not on the depot". A proxy or a
// server restarting its storage may answer so for a while about a folder that
// is there; only answers spaced by the retry pause count, so that no short
// fault reports a live space as deleted. Times are milliseconds of a monotonic
// clock, handed in by the caller.
class CDepotFolderMisses
{
public:
    static constexpr int kMissesForGone = 3;

    // Counts a miss at `nowMs`, unless it comes sooner than `pauseMs` after
    // the last one counted; answers the count.
    int recordMiss(quint32 spaceID, qint64 nowMs, qint64 pauseMs);
    void clear(quint32 spaceID) { m_Misses.remove(spaceID); }
    int count(quint32 spaceID) const { return m_Misses.value(spaceID).count; }

private:
    struct TMisses
    {
        int count = 0;
        qint64 lastMs = 0;
    };
    QHash<quint32, TMisses> m_Misses;
};
