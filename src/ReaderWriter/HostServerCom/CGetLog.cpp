#include "ReaderWriter/HostServerCom/CGetLog.h"

#include "ReaderWriter/HostServerCom/ALogicalProtocol.h"
#include "threading/assertions/assertion.h"

CGetLog::CGetLog(ALogicalProtocol* protocol)
    : ALogOperation(protocol)
{
    if (!m_LogicalProtocol)
        return;
    // What only a read reports: the messages it found and where it goes on.
    using L = ALogicalProtocol;
    const bool connRes = connect(protocol, &L::doNextTransfer, this, &ITransfer::doNextTransfer)
                         && connect(protocol, &L::doNewMessage, this, &ITransfer::doNewMessage)
                         && connect(protocol, &L::doChangeLogPage, this, &ITransfer::doChangeLogPage);
    if (!connRes)
        klThrowAssert("connRes", __FILE__, __LINE__);
}

CGetLog::~CGetLog() = default;

void CGetLog::processObject()
{
    if (hasProtocol())
        m_LogicalProtocol->getLog();
}
