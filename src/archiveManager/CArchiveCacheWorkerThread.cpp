#include "archiveManager/CArchiveCacheWorkerThread.h"

#include "archiveManager/CArchiveCacheWorker.h"
#include "threading/logging/createLogStream.h"

CArchiveCacheWorkerThread::CArchiveCacheWorkerThread(QObject* parent)
    : CBasicThread(false, parent, "CArchiveCacheWorkerThread")
{
}

int CArchiveCacheWorkerThread::runMethod()
{
    KL_DEBUG << "entering runMethod() ...";
    if (CArchiveCacheWorker* worker = qobject_cast<CArchiveCacheWorker*>(getImplementation())) {
        worker->startProcessing();
    } else {
        KL_CRITICAL << "archive cache worker thread started without a worker";
    }
    KL_DEBUG << "leaving runMethod() ...";
    return 0;
}
