#pragma once

#include <QString>

#include "fsapi/IFSLock.h"

// The lock test for one path: made for one check and destroyed right after.
// Every call hands the kept path, in native form, to the platform's lock.
class CFSLock
{
public:
    explicit CFSLock(const QString& path);
    // For tests: the given platform lock is taken over (nullptr: none).
    CFSLock(const QString& path, IFSLock* platformLock);
    virtual ~CFSLock();
    CFSLock(const CFSLock&) = delete;
    CFSLock& operator=(const CFSLock&) = delete;

    bool lockExclusive();
    bool isNotOpenedForWriting();
    bool isNotOpened();
    bool lockShared();
    bool releaseLock();
    bool isLocked();

    bool isInvalid() const { return m_Lock == nullptr; }
    const QString& getPath() const { return m_Path; }

private:
    IFSLock* m_Lock;
    QString m_Path;
};
