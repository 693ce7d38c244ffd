#pragma once

#include "threading/threads/CBasicThread.h"

// The synchronizer's event loop, which hosts the queue while the module runs.
class CSynchronizerDeamonThread : public CBasicThread
{
    Q_OBJECT

public:
    explicit CSynchronizerDeamonThread(QObject* parent = nullptr);
};
