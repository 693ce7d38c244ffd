#include "ReaderWriter/UploadTransfer/MessageBuilder/CMessageBuilderThread.h"

#include "ReaderWriter/UploadTransfer/MessageBuilder/CMessageBuilder.h"
#include "threading/logging/createLogStream.h"

CMessageBuilderThread::CMessageBuilderThread()
    : CBasicThread(false, nullptr, "CMessageBuilderThread")
{
}

int CMessageBuilderThread::runMethod()
{
    if (auto* builder = qobject_cast<CMessageBuilder*>(getImplementation()))
        builder->start(getSpaceID());
    KL_DEBUG << "impl fertig";
    return 0;
}
