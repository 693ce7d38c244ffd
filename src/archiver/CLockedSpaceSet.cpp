#include "archiver/CLockedSpaceSet.h"

#include <QMutexLocker>

void CLockedSpaceSet::insert(quint32 spaceID)
{
    QMutexLocker locker(&m_Mutex);
    m_SpaceIDs.insert(spaceID);
}

void CLockedSpaceSet::remove(quint32 spaceID)
{
    QMutexLocker locker(&m_Mutex);
    m_SpaceIDs.remove(spaceID);
}

bool CLockedSpaceSet::contains(quint32 spaceID) const
{
    QMutexLocker locker(&m_Mutex);
    return m_SpaceIDs.contains(spaceID);
}
