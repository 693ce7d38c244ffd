#pragma once

#include <QByteArray>
#include <QString>

#include "fsapi/IFSLock.h"

// The lock test on Linux locks nothing: it reads, from the links under
// /proc/<pid>/fd, in which modes the running processes that the user may
// inspect (this one included) hold the file open. A link's own permission
// bits show the open mode: owner read for reading, owner write for writing.
class CLinuxFSLock : public IFSLock
{
public:
    CLinuxFSLock() = default;
    ~CLinuxFSLock() override = default;

    bool lockExclusive(const QString& path) override;
    bool isNotOpenedForWriting(const QString& path) override;
    bool isNotOpened(const QString& path) override;
    bool lockShared(const QString& path) override;
    bool releaseLock() override;
    bool isLocked() override;

    // The whole text of a symbolic link however long it is; false when it
    // cannot be read.
    static bool readLinkText(const QByteArray& linkPath, QByteArray& text);

private:
    // The union of the open-mode bits (masked with 0666) of every descriptor
    // that names the file, 0 when none does; stops once both a reading and a
    // writing descriptor were seen.
    int runThroughProc(const QString& path);
};
