#pragma once

#include <QMutex>
#include <QSet>

// The spaces a queue currently ignores. The facade changes the set from the
// supervisor's thread while the workers ask it from theirs, so every access
// takes the set's own mutex. Nothing else is locked while it is held, so it
// may be taken under a queue's mutex.
class CLockedSpaceSet
{
public:
    void insert(quint32 spaceID);
    void remove(quint32 spaceID);
    bool contains(quint32 spaceID) const;

private:
    mutable QMutex m_Mutex;
    QSet<quint32> m_SpaceIDs;
};
