#include "synchronizer/CSyncLocalWork.h"

#include "synchronizer/CSyncPlaceholder.h"

bool CSyncLocalWork::isSameContent(const TFileOnDisk& disk, qint64 size, const QDateTime& modified)
{
    if (disk.size != size)
        return false;
    if (!disk.modified.isValid() || !modified.isValid())
        return true;
    return disk.modified.toUTC().toSecsSinceEpoch() == modified.toUTC().toSecsSinceEpoch();
}

bool CSyncLocalWork::isLocalWork(const TFileOnDisk& disk, const TRecord& record, TComparison comparison,
                                 bool readOnlySpace, bool excluded)
{
    if (readOnlySpace || excluded || CSyncPlaceholder::isPlaceholder(disk.name, disk.size))
        return false;
    if (!record.hasLiveRow)
        return true;
    if (!record.versionOnDisk)
        return comparison == eExactCopy;
    // An edit need not change the size (a fixed-width record, a letter for a
    // letter): only the time tells it from the recorded version.
    return !isSameContent(disk, record.size, record.modified);
}
