#include "ReaderWriter/TransferCommands/CTransferCommandDeleteBlob.h"

#include "ReaderWriter/HostServerCom/CDelete.h"
#include "threading/assertions/assertion.h"

void CTransferCommandDeleteBlob::start()
{
    if (!hasOperation())
        klThrowAssert("m_Delete", __FILE__, __LINE__);
    startOperation();
    setInTransfer(true);
}

void CTransferCommandDeleteBlob::abort()
{
    if (!hasOperation())
        klThrowAssert("m_Delete", __FILE__, __LINE__);
    abortOperation();
    setInTransfer(false);
}

void CTransferCommandDeleteBlob::reset()
{
    if (!hasOperation())
        klThrowAssert("m_Delete", __FILE__, __LINE__);
    resetOperation();
}

bool CTransferCommandDeleteBlob::hasOperationCapability()
{
    if (!hasOperation())
        klThrowAssert("m_Delete", __FILE__, __LINE__);
    return false;
}

void CTransferCommandDeleteBlob::setDelete(CDelete* operation)
{
    attachOperation(operation);
}
