#include "ReaderWriter/HostServerCom/CPutLog.h"

#include "ReaderWriter/HostServerCom/ALogicalProtocol.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

CPutLog::CPutLog(ALogicalProtocol* protocol)
    : m_LogicalProtocol(protocol)
{
    if (!isValid())
        return;
    using L = ALogicalProtocol;
    const bool connRes =
        connect(protocol, &L::doTimeOut, this, &ITransfer::doTimeOut)
        && connect(protocol, &L::doProxyAuthenticationFailed, this, &ITransfer::doProxyAuthenticationFailed)
        && connect(protocol, &L::doTransferProgress, this, &ITransfer::doTransferProgress)
        && connect(protocol, &L::doTransferFailedInternal, this, &ITransfer::doTransferFailedInternal)
        && connect(protocol, &L::doCorrectRestoreID, this, &ITransfer::doCorrectRestoreID, Qt::QueuedConnection)
        && connect(protocol, &L::doTransferFinished, this, &ITransfer::doTransferFinished)
        && connect(protocol, &L::doTransferFailed, this, &ITransfer::doTransferFailed)
        && connect(protocol, &L::doShowInBrowser, this, &ITransfer::doShowInBrowser);
    if (!connRes)
        klThrowAssert("connRes", __FILE__, __LINE__);
}

CPutLog::~CPutLog()
{
    if (m_LogicalProtocol) {
        disconnect(m_LogicalProtocol, nullptr, this, nullptr);
        m_LogicalProtocol->deleteLater();
        m_LogicalProtocol = nullptr;
    }
}

bool CPutLog::isValid() const
{
    if (m_LogicalProtocol)
        return true;
    KL_CRITICAL << "No logical Protocol!";
    return false;
}

void CPutLog::processObject()
{
    if (isValid())
        m_LogicalProtocol->putLog();
}

void CPutLog::abort()
{
    if (isValid())
        m_LogicalProtocol->abort();
}

void CPutLog::reset()
{
    if (isValid())
        m_LogicalProtocol->reset();
}

bool CPutLog::isDAV() const
{
    return isValid() ? m_LogicalProtocol->isDAV() : true;
}
