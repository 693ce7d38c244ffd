#pragma once

#include "threading/threads/CBasicThread.h"

// The thread the log poller and its reads and requests run in.
class CLogPollerThread : public CBasicThread
{
    Q_OBJECT

public:
    explicit CLogPollerThread(QObject* parent)
        : CBasicThread(true, parent, "CLogPollerThread")
    {
    }
};
