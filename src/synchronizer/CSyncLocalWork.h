#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// Whether a file found on disk holds work of this device that the database
// does not know, and so exists nowhere else: no archive or trash could give
// it back once it is written over or taken away. Every handler that replaces,
// moves away or deletes a copy asks this one rule; the disk and database
// look-ups that fill its input live in the synchronizer.
class CSyncLocalWork
{
public:
    // The file as the disk shows it.
    struct TFileOnDisk
    {
        QString name;
        qint64 size = 0;
        QDateTime modified;
    };

    // What the database records at the file's path and name.
    struct TRecord
    {
        bool hasLiveRow = false;
        // A version is recorded as on disk; size and modified are its own.
        bool versionOnDisk = false;
        qint64 size = 0;
        QDateTime modified;
    };

    enum TComparison
    {
        // A copy at its own name that is about to be replaced or taken away:
        // it must be the recorded version to the byte and the whole second
        // (what the disk keeps reliably); with no version recorded nothing
        // explains it.
        eExactCopy,
        // The files found below a folder: measured as a copy is, but a file
        // whose row records no version on disk is the row's (its content is
        // still to come).
        eFoundBelowFolder
    };

    // Files of a space this device does not write to, and files the space's
    // filter excludes, never count; nor does a zero-byte placeholder, which
    // stands for a recorded file.
    static bool isLocalWork(const TFileOnDisk& disk, const TRecord& record, TComparison comparison,
                            bool readOnlySpace, bool excluded);

    // The disk copy is that content: same size and, where both times are
    // known, the same whole second.
    static bool isSameContent(const TFileOnDisk& disk, qint64 size, const QDateTime& modified);
};
