#include "threading/logging/CLogBackupThread.h"

#include "threading/logging/CLogBackup.h"

CLogBackupThread::CLogBackupThread()
    : CBasicThread(false, nullptr, "CLogBackupThread")
{
}

int CLogBackupThread::runMethod()
{
    CLogBackup* backup = qobject_cast<CLogBackup*>(getImplementation());
    if (!backup)
        return 1;
    return backup->processBackup() ? 0 : 1;
}
