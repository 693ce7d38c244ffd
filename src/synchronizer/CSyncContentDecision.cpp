#include "synchronizer/CSyncContentDecision.h"

#include "synchronizer/CSyncLocalWork.h"

bool CSyncContentDecision::hasLocalWork(const TFileOnDisk& disk, const TRecordedVersion& onDisk,
                                        const TRecordedVersion& incoming, bool readOnlySpace)
{
    if (!disk.exists)
        return false;
    CSyncLocalWork::TFileOnDisk file;
    file.size = disk.size;
    file.modified = disk.modified;
    // An earlier exchange may have put the content in place without getting
    // to record it: that is no edit.
    if (incoming.known && CSyncLocalWork::isSameContent(file, incoming.size, incoming.modified))
        return false;
    CSyncLocalWork::TRecord recorded;
    recorded.hasLiveRow = true;
    recorded.versionOnDisk = onDisk.known;
    recorded.size = onDisk.size;
    recorded.modified = onDisk.modified;
    return CSyncLocalWork::isLocalWork(file, recorded, CSyncLocalWork::eExactCopy, readOnlySpace, false);
}
