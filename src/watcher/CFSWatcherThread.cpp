#include "watcher/CFSWatcherThread.h"

#include "threading/logging/createLogStream.h"
#include "watcher/CFSWatcher.h"

CFSWatcherThread::CFSWatcherThread(QObject* parent)
    : CBasicThread(false, parent, "CFSWatcherThread")
{
}

CFSWatcherThread::CFSWatcherThread(QObject* parent, const char* name)
    : CBasicThread(false, parent, name)
{
}

int CFSWatcherThread::runMethod()
{
    KL_DEBUG << "entering runMethod() ...";
    if (auto* watcher = qobject_cast<CFSWatcher*>(getImplementation()))
        watcher->startWatching();
    KL_DEBUG << "leaving runMethod() ...";
    return 0;
}
