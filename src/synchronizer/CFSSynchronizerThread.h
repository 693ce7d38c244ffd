#pragma once

#include "threading/threads/CBasicThread.h"

// The synchronizer's worker: one run of the dispatcher per start.
class CFSSynchronizerThread : public CBasicThread
{
    Q_OBJECT

public:
    explicit CFSSynchronizerThread(QObject* parent);

protected:
    int runMethod() override;
};
