#include "archiver/CDelayedArchiverThread.h"

#include "threading/logging/createLogStream.h"

CDelayedArchiverThread::CDelayedArchiverThread(QObject* parent)
    : CBasicThread(true, parent, "CDelayedArchiverThread")
{
    KL_DEBUG;
}

CDelayedArchiverThread::~CDelayedArchiverThread()
{
    KL_DEBUG;
}
