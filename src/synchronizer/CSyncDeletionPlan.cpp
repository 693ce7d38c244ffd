#include "synchronizer/CSyncDeletionPlan.h"

#include <algorithm>

#include "synchronizer/CSyncPlaceholder.h"

namespace
{
// Whether item lies in folder or is folder itself.
bool isAtOrBelow(const QString& item, const QString& folder)
{
    return item == folder || item.startsWith(folder + QLatin1Char('/'));
}
} // namespace

CSyncDeletionPlan::TFolderPlan CSyncDeletionPlan::planFolderDeletion(const QList<TEntry>& entries, bool keepLocalWork)
{
    TFolderPlan plan;
    QStringList folders;
    for (const TEntry& entry : entries) {
        if (entry.isDirectory && !entry.isLink) {
            folders << entry.relativePath;
            continue;
        }
        if (keepLocalWork && (entry.isLink || entry.localWork))
            plan.kept << entry.relativePath;
        else
            plan.files << entry.relativePath;
    }
    for (const QString& folder : qAsConst(folders)) {
        const bool holdsKept = std::any_of(plan.kept.cbegin(), plan.kept.cend(),
                                           [&folder](const QString& kept) { return isAtOrBelow(kept, folder); });
        if (!holdsKept)
            plan.folders << folder;
    }
    // A folder's path sorts before everything inside it: reversed, every
    // folder comes after its content.
    std::sort(plan.folders.begin(), plan.folders.end(), std::greater<QString>());
    plan.removeFolder = plan.kept.isEmpty();
    return plan;
}

QString CSyncDeletionPlan::diskName(const QString& name, quint32 currentVersionInFSID, bool placeholderTooLong)
{
    if (currentVersionInFSID != 0 || placeholderTooLong)
        return name;
    return CSyncPlaceholder::nameFor(name);
}

CSyncDeletionPlan::TPurgeSteps CSyncDeletionPlan::planPurge(quint32 currentVersionInFSID, bool pathTooLong,
                                                            bool placeholderTooLong)
{
    TPurgeSteps steps;
    const bool onDisk = currentVersionInFSID != 0;
    steps.createPlaceholder = onDisk && !placeholderTooLong;
    steps.deleteLocalFile = onDisk && !pathTooLong;
    steps.resetMarker = onDisk;
    return steps;
}

CSyncDeletionPlan::TVersionSteps CSyncDeletionPlan::planVersionDeletion(quint32 versionID,
                                                                        quint32 currentVersionInFSID, bool trashed,
                                                                        bool pathTooLong, bool placeholderTooLong)
{
    TVersionSteps steps;
    steps.touchDisk = !pathTooLong && !trashed;
    steps.replaceByPlaceholder = steps.touchDisk && versionID != 0 && currentVersionInFSID == versionID;
    steps.createPlaceholder = steps.replaceByPlaceholder && !placeholderTooLong;
    return steps;
}
