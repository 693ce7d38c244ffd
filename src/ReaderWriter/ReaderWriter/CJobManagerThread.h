#pragma once

#include "threading/threads/CBasicThread.h"

// The thread the job manager's slots run in.
class CJobManagerThread : public CBasicThread
{
    Q_OBJECT

public:
    explicit CJobManagerThread(QObject* parent)
        : CBasicThread(true, parent, "CJobManagerThread")
    {
    }
};
