#pragma once

#include "threading/threads/CBasicThread.h"

// The thread whose event loop a CZipper lives in, so that queued calls of its
// processZipJobs and abort slots run there.
class CZipperThread : public CBasicThread
{
    Q_OBJECT

public:
    explicit CZipperThread(QObject* parent = nullptr);
};
