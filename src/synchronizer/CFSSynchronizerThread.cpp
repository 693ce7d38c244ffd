#include "synchronizer/CFSSynchronizerThread.h"

#include "synchronizer/CFSJobSynchronizer.h"
#include "threading/logging/createLogStream.h"

CFSSynchronizerThread::CFSSynchronizerThread(QObject* parent)
    : CBasicThread(false, parent, "CFSSynchronizerThread")
{
}

int CFSSynchronizerThread::runMethod()
{
    KL_DEBUG << "entering runMethod() ...";
    if (auto* job = dynamic_cast<CFSJobSynchronizer*>(getImplementation()))
        job->startProcessing();
    KL_DEBUG << "leaving runMethod() ...";
    return 0;
}
