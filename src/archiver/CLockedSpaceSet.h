#pragma once

#include <QMutex>
#include <QSet>

// The spaces a queue currently ignores. The facade changes the set from the
// supervisor's thread while the workers ask it from theirs, so every access
// takes the set's own mutex; it is taken last, after any queue mutex.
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
