#include "scanner/CScanJobWorkerThread.h"

#include "scanner/CScanJobWorker.h"
#include "threading/exceptions/catchAndLog.h"
#include "threading/logging/createLogStream.h"

CScanJobWorkerThread::CScanJobWorkerThread(QObject* parent)
    : CBasicThread(false, parent, "CScanJobWorkerThread")
{
}

int CScanJobWorkerThread::runMethod()
{
    KL_DEBUG << "entering runMethod() ...";
    auto* worker = qobject_cast<CScanJobWorker*>(getImplementation());
    const bool finished = catchAndLog("startProcessing", [worker]() {
        if (worker)
            worker->startProcessing();
    });
    if (finished) {
        KL_DEBUG << "leaving runMethod() ...";
    }
    return 0;
}
