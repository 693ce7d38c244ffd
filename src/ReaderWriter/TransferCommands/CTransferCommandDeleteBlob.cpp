#include "ReaderWriter/TransferCommands/CTransferCommandDeleteBlob.h"

#include "ReaderWriter/HostServerCom/CDelete.h"

void CTransferCommandDeleteBlob::setDelete(CDelete* operation)
{
    attachOperation(operation);
}
