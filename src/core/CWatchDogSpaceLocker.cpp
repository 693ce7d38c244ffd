#include "core/CWatchDogSpaceLocker.h"

#include "core/CWatchDog.h"

CWatchDogSpaceLocker::CWatchDogSpaceLocker(quint32 moduleType, quint32 spaceID, bool waitForever, bool* locked)
    : m_Locked(false)
    , m_ModuleType(moduleType)
    , m_SpaceID(spaceID)
{
    if (CWatchDog* watchDog = CWatchDog::instance())
        m_Locked = watchDog->lock(m_ModuleType, m_SpaceID, waitForever ? -1 : 1000);
    if (locked)
        *locked = m_Locked;
}

CWatchDogSpaceLocker::~CWatchDogSpaceLocker()
{
    if (!m_Locked)
        return;
    if (CWatchDog* watchDog = CWatchDog::instance())
        watchDog->unlock(m_ModuleType, m_SpaceID);
}
