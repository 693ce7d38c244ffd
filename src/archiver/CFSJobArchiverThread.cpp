#include "archiver/CFSJobArchiverThread.h"

#include "archiver/CFSJobArchiver.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"

CFSJobArchiverThread::CFSJobArchiverThread(QObject* parent)
    : CBasicThread(false, parent, "CFSJobArchiverThread")
{
    KL_DEBUG;
}

CFSJobArchiverThread::~CFSJobArchiverThread()
{
    KL_DEBUG;
}

int CFSJobArchiverThread::runMethod()
{
    KL_DEBUG << "entering runMethod() ...";
    auto* processor = qobject_cast<CFSJobArchiver*>(getImplementation());
    catchAndLog("startProcessing", [processor]() {
        if (processor)
            processor->startProcessing();
    });
    KL_DEBUG << "leaving runMethod() ...";
    return 0;
}
