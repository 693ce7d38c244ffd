#include "app/spaces/CSpaceDeleterThread.h"

#include "app/spaces/CSpaceDeleter.h"
#include "threading/logging/createLogStream.h"

CSpaceDeleterThread::CSpaceDeleterThread()
    : CBasicThread(false, nullptr, "CSpaceDeleterThread")
{
}

CSpaceDeleterThread::~CSpaceDeleterThread()
{
    KL_DEBUG << "space deleter thread ends";
}

int CSpaceDeleterThread::runMethod()
{
    KL_DEBUG << "space deleter thread runs";
    if (CSpaceDeleter* deleter = qobject_cast<CSpaceDeleter*>(getImplementation())) {
        deleter->deleteSpace();
    } else {
        KL_CRITICAL << "space deleter thread started without a deleter";
    }
    return 0;
}
