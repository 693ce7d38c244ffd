#include "ReaderWriter/TransferCommands/CTransferCommandSendMessages.h"

#include "ReaderWriter/HostServerCom/CPutLog.h"

CTransferCommandSendMessages::CTransferCommandSendMessages(const CTransferCommandSendMessages& other)
    : ATransferCommand(other), m_EventCount(other.m_EventCount)
{
}

void CTransferCommandSendMessages::setPutLog(CPutLog* putLog)
{
    attachOperation(putLog);
}
