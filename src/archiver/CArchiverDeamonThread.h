#pragma once

#include "threading/threads/CBasicThread.h"

// The archiver module's thread: its event loop holds the job queues.
class CArchiverDeamonThread : public CBasicThread
{
    Q_OBJECT

public:
    explicit CArchiverDeamonThread(QObject* parent);
};
