#include "ReaderWriter/TransferCommands/CTransferCommandSendMessages.h"

#include "ReaderWriter/HostServerCom/CPutLog.h"
#include "threading/assertions/assertion.h"

CTransferCommandSendMessages::CTransferCommandSendMessages(const CTransferCommandSendMessages& other)
    : ATransferCommand(other), m_EventCount(other.m_EventCount)
{
}

void CTransferCommandSendMessages::start()
{
    if (!hasOperation())
        klThrowAssert("m_PutLog", __FILE__, __LINE__);
    setInTransfer(true);
    startOperation();
}

void CTransferCommandSendMessages::abort()
{
    abortOperation();
}

void CTransferCommandSendMessages::reset()
{
    resetOperation();
}

CPutLog* CTransferCommandSendMessages::getPutLog() const
{
    if (!hasOperation())
        klThrowAssert("m_PutLog", __FILE__, __LINE__);
    return dynamic_cast<CPutLog*>(getOperation());
}

void CTransferCommandSendMessages::setPutLog(CPutLog* putLog)
{
    attachOperation(putLog);
}
