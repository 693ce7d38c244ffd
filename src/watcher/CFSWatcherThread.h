#pragma once

#include "threading/threads/CBasicThread.h"

// The thread of one space's watcher: its run is the watcher's observation.
class CFSWatcherThread : public CBasicThread
{
    Q_OBJECT

public:
    explicit CFSWatcherThread(QObject* parent);
    CFSWatcherThread(QObject* parent, const char* name);

protected:
    int runMethod() override;
};
