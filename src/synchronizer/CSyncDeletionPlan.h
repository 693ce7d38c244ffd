#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// What the deletion handlers take off the disk, decided before anything is
// touched. Another member's deletion may only remove what this device can
// get back: a recorded version is in the archive, the trash keeps its rows.
// Work the database does not know (a file without a live row, or one that is
// not the version recorded on disk to the byte count and the second) exists
// nowhere else and is kept; so are symbolic links, which are never followed.
class CSyncDeletionPlan
{
public:
    // One item found below a folder that is to go, by its path below that
    // folder ("a", "a/b.txt").
    struct TEntry
    {
        QString relativePath;
        bool isDirectory = false;
        bool isLink = false;
        bool localWork = false;
    };

    struct TFolderPlan
    {
        QStringList files;   // files and links to delete
        QStringList folders; // folders to remove, deepest first
        QStringList kept;    // what stays, in the order found
        bool removeFolder = true;
    };

    // keepLocalWork: false for the user's own deletion, which means all of it.
    static TFolderPlan planFolderDeletion(const QList<TEntry>& entries, bool keepLocalWork);

    // The name a file has on disk: its own when a version is there, else its
    // zero-byte placeholder, unless that name would be too long.
    static QString diskName(const QString& name, quint32 currentVersionInFSID, bool placeholderTooLong);

    // The steps of freeing a file's local copy.
    struct TPurgeSteps
    {
        bool createPlaceholder = false;
        bool deleteLocalFile = false;
        bool resetMarker = false;
    };
    static TPurgeSteps planPurge(quint32 currentVersionInFSID, bool pathTooLong, bool placeholderTooLong);

    // The disk steps of deleting one version of a file for good.
    struct TVersionSteps
    {
        bool touchDisk = false;            // the parent folder is checked
        bool replaceByPlaceholder = false; // the version is the one on disk
        bool createPlaceholder = false;
    };
    static TVersionSteps planVersionDeletion(quint32 versionID, quint32 currentVersionInFSID, bool trashed,
                                             bool pathTooLong, bool placeholderTooLong);
};
