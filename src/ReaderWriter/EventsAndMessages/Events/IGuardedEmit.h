#pragma once

#include <QAtomicInt>

// Holder counting for objects passed by pointer through queued signals to several
// threads: every holder releases the object once, and the last release deletes it,
// in the thread of that holder. Nobody deletes such an object directly.
//
// An emitter clones the object it holds, adds one hold per receiver of the signal
// to the clone, emits it and then releases its own hold on the clone; with no
// receivers the clone dies right there.
class IGuardedEmit
{
public:
    IGuardedEmit() = default;
    virtual ~IGuardedEmit();

    // A new copy of the whole object with a count of 1.
    virtual IGuardedEmit* clone() const = 0;

    // Adds `count` holds and returns the object.
    IGuardedEmit* addConnections(int count);
    // Drops one hold of `object` (null is ignored) and deletes it with the last one.
    static void releaseConnection(IGuardedEmit* object);

    int getConnectionCount() const { return m_connectionCount.loadAcquire(); }

protected:
    // A copy starts with its own single hold.
    IGuardedEmit(const IGuardedEmit& other);
    IGuardedEmit& operator=(const IGuardedEmit&) = delete;

private:
    QAtomicInt m_connectionCount { 1 };
};
