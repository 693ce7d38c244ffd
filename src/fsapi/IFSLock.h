#pragma once

#include <QString>

// Whether a file may be taken now, judged from how other processes (and this
// one) hold it open. The answers hold for the moment of the call only.
class IFSLock
{
public:
    // No process holds the file open at all.
    virtual bool lockExclusive(const QString& path) = 0;
    virtual bool isNotOpenedForWriting(const QString& path) = 0;
    virtual bool isNotOpened(const QString& path) = 0;
    // No process holds the file open for writing.
    virtual bool lockShared(const QString& path) = 0;
    virtual bool releaseLock() = 0;
    virtual bool isLocked() = 0;

    virtual ~IFSLock() = default;
};
