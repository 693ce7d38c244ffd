#pragma once

#include <QDateTime>
#include <QtGlobal>

// Whether an incoming version's content may take the file's place on disk.
// A pure decision over what the disk shows and what the database records; the
// rule that protects the user's own edits is the local-work rule's.
class CSyncContentDecision
{
public:
    // What the disk shows at the file's own path (not its placeholder).
    struct TFileOnDisk
    {
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
    };

    // A version as the database records it; known false when there is none
    // (no version of the file is recorded as on disk).
    struct TRecordedVersion
    {
        bool known = false;
        qint64 size = 0;
        QDateTime modified;
    };

    // The file on disk is the user's own work when it is neither the version
    // recorded as on disk nor already the incoming content; a file at the
    // path while no version is recorded there counts as such work too. In a
    // read-only space the members' versions always win.
    static bool hasLocalWork(const TFileOnDisk& disk, const TRecordedVersion& onDisk,
                             const TRecordedVersion& incoming, bool readOnlySpace);
};
