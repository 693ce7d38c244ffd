#pragma once

#include <QtGlobal>

// Holds the module supervisor's lock of one space for one module type for the
// lifetime of a local object; the destructor gives a granted lock back in the
// thread that took it.
class CWatchDogSpaceLocker
{
public:
    // Waits without limit when waitForever is set, at most 1000 ms otherwise
    // (the supervisor may wait less for some module types). Whether the lock
    // was granted goes to *locked when given, and to isLocked().
    CWatchDogSpaceLocker(quint32 moduleType, quint32 spaceID, bool waitForever, bool* locked = nullptr);
    virtual ~CWatchDogSpaceLocker();

    CWatchDogSpaceLocker(const CWatchDogSpaceLocker&) = delete;
    CWatchDogSpaceLocker& operator=(const CWatchDogSpaceLocker&) = delete;

    bool isLocked() const { return m_Locked; }

private:
    bool m_Locked;
    quint32 m_ModuleType;
    quint32 m_SpaceID;
};
