#include "IniFile/CZipWorkerThread.h"

#include "IniFile/CZipper.h"

CZipWorkerThread::CZipWorkerThread(QObject* parent)
    : CBasicThread(false, parent, "CZipWorkerThread")
{
}

int CZipWorkerThread::runMethod()
{
    if (CZipper* zipper = qobject_cast<CZipper*>(getImplementation()))
        zipper->processZipJobs();
    return 0;
}
