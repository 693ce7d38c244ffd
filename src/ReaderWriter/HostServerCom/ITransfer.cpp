#include "ReaderWriter/HostServerCom/ITransfer.h"

ITransfer::ITransfer()
{
    AProtocol::registerMetaTypes();
}

ITransfer::~ITransfer() = default;
