#pragma once

#include "threading/threads/CBasicThread.h"

// The scan worker's thread: one processing run of the worker per start.
class CScanJobWorkerThread : public CBasicThread
{
    Q_OBJECT

public:
    explicit CScanJobWorkerThread(QObject* parent);

protected:
    int runMethod() override;
};
