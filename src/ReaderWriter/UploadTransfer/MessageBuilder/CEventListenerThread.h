#pragma once

#include "threading/threads/CBasicThread.h"

// The thread of the upload event listener, its builder pool and the pool's
// database object: an event loop and nothing of its own.
class CEventListenerThread : public CBasicThread
{
    Q_OBJECT

public:
    explicit CEventListenerThread(QObject* parent);
};
