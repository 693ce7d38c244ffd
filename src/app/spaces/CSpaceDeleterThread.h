#pragma once

#include "threading/threads/CBasicThread.h"

// The run-once thread of one space deletion: it runs the deleter given to
// startThread and ends.
class CSpaceDeleterThread : public CBasicThread
{
    Q_OBJECT

public:
    CSpaceDeleterThread();
    ~CSpaceDeleterThread() override;

protected:
    int runMethod() override;
};
