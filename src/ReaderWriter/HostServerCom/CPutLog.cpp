#include "ReaderWriter/HostServerCom/CPutLog.h"

#include "ReaderWriter/HostServerCom/ALogicalProtocol.h"

CPutLog::CPutLog(ALogicalProtocol* protocol)
    : ALogOperation(protocol)
{
}

CPutLog::~CPutLog() = default;

bool CPutLog::isValid() const
{
    return hasProtocol();
}

void CPutLog::processObject()
{
    if (isValid())
        m_LogicalProtocol->putLog();
}
