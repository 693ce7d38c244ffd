#pragma once

#include "threading/threads/CBasicThread.h"

// A thread with an event loop named "CWatchDogThread"; the core holds one and
// never starts it.
class CWatchDogThread : public CBasicThread
{
    Q_OBJECT

public:
    CWatchDogThread();
};
