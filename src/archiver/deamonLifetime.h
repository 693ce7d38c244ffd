#pragma once

// A module facade runs its worker object in a deamon thread of its own: the
// worker starts when the thread's event loop does and shuts down when the
// thread ends, whichever way it ends.

#include <QObject>

#include "threading/assertions/assertion.h"
#include "threading/threads/CBasicThread.h"

namespace deamonLifetime
{
// The thread's start reaches the worker's startUp(), its end (finished or
// terminated) the worker's shutDown(). Connect once per facade: a second
// connection would start the worker twice.
template <class TWorker>
void connectWorker(CBasicThread& thread, TWorker& worker)
{
    bool connres =
        static_cast<bool>(QObject::connect(&thread, &CBasicThread::threadStarted, &worker, &TWorker::startUp));
    KL_THROW_ASSERT(connres);
    connres = static_cast<bool>(
        QObject::connect(&thread, &CBasicThread::threadFinished, &worker, qOverload<>(&TWorker::shutDown)));
    KL_THROW_ASSERT(connres);
    connres = static_cast<bool>(
        QObject::connect(&thread, &CBasicThread::threadTerminated, &worker, qOverload<>(&TWorker::shutDown)));
    KL_THROW_ASSERT(connres);
}

// Moves the worker into the thread with the caller's priority; false while
// the thread still runs.
inline bool start(CBasicThread& thread, QObject* worker)
{
    if (thread.isRunning())
        return false;
    return thread.startThread(worker, CBasicThread::eInheritPriority);
}
} // namespace deamonLifetime
