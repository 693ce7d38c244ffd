#pragma once

#include "threading/threads/CBasicThread.h"

// The delayed job processor's thread: an event loop, so that the processor's
// retry timer can bring it back while delayed jobs wait.
class CDelayedArchiverThread : public CBasicThread
{
    Q_OBJECT

public:
    explicit CDelayedArchiverThread(QObject* parent);
    ~CDelayedArchiverThread() override;
};
