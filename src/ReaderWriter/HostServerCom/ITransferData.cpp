#include "ReaderWriter/HostServerCom/ITransferData.h"

ITransferData::~ITransferData() = default;
