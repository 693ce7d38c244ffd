#include "synchronizer/CSyncContentDecision.h"

bool CSyncContentDecision::sameContent(const TFileOnDisk& disk, const TRecordedVersion& version)
{
    if (!version.known || !version.modified.isValid() || !disk.modified.isValid())
        return false;
    return disk.size == version.size
           && disk.modified.toUTC().toSecsSinceEpoch() == version.modified.toUTC().toSecsSinceEpoch();
}

bool CSyncContentDecision::hasLocalWork(const TFileOnDisk& disk, const TRecordedVersion& onDisk,
                                        const TRecordedVersion& incoming, bool readOnlySpace)
{
    if (readOnlySpace || !disk.exists)
        return false;
    // An earlier exchange may have put the content in place without getting
    // to record it: that is no edit.
    if (sameContent(disk, incoming))
        return false;
    return !sameContent(disk, onDisk);
}
