#pragma once

#include "threading/threads/CBasicThread.h"

// Runs the archive cache worker given to startThread once and ends.
class CArchiveCacheWorkerThread : public CBasicThread
{
    Q_OBJECT

public:
    explicit CArchiveCacheWorkerThread(QObject* parent);

protected:
    int runMethod() override;
};
