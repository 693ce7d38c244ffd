#pragma once

#include "threading/threads/CBasicThread.h"

// The worker thread of the download listener.
class CDownLoadMessageThread : public CBasicThread
{
    Q_OBJECT

public:
    explicit CDownLoadMessageThread(QObject* parent);
};
