#pragma once

#include "threading/threads/CBasicThread.h"

// The normal job processor's thread: one pass over the normal queue per start.
class CFSJobArchiverThread : public CBasicThread
{
    Q_OBJECT

public:
    explicit CFSJobArchiverThread(QObject* parent);
    ~CFSJobArchiverThread() override;

protected:
    int runMethod() override;
};
