#include "ReaderWriter/ReaderWriter/CDepotFolderMisses.h"

int CDepotFolderMisses::recordMiss(quint32 spaceID, qint64 nowMs, qint64 pauseMs)
{
    TMisses& misses = m_Misses[spaceID];
    if (misses.count == 0 || nowMs - misses.lastMs >= pauseMs) {
        ++misses.count;
        misses.lastMs = nowMs;
    }
    return misses.count;
}
