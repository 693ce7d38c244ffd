#pragma once

#include "threading/threads/CBasicThread.h"

// Runs one log backup: the CLogBackup handed to startThread, then ends with
// exit code 0 on success and 1 on failure.
class CLogBackupThread : public CBasicThread
{
    Q_OBJECT

public:
    CLogBackupThread();

protected:
    int runMethod() override;
};
