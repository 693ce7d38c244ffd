#pragma once

#include "threading/threads/CBasicThread.h"

// The scanner module's thread: an event loop for the scan-job queue.
class CScannerDeamonThread : public CBasicThread
{
    Q_OBJECT

public:
    explicit CScannerDeamonThread(QObject* parent);
};
