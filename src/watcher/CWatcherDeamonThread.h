#pragma once

#include "threading/threads/CBasicThread.h"

// The watcher module's thread: an event loop for the watcher implementation.
class CWatcherDeamonThread : public CBasicThread
{
    Q_OBJECT

public:
    explicit CWatcherDeamonThread(QObject* parent);
    ~CWatcherDeamonThread() override;
};
