#pragma once

#include "threading/threads/CBasicThread.h"

// Works through the job queue of the CZipper handed to startThread once, then ends.
class CZipWorkerThread : public CBasicThread
{
public:
    explicit CZipWorkerThread(QObject* parent = nullptr);

protected:
    int runMethod() override;
};
