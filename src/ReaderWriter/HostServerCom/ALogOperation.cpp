#include "ReaderWriter/HostServerCom/ALogOperation.h"

#include "ReaderWriter/HostServerCom/ALogicalProtocol.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

ALogOperation::ALogOperation(ALogicalProtocol* protocol)
    : m_LogicalProtocol(protocol)
{
    if (!hasProtocol())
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

ALogOperation::~ALogOperation()
{
    if (m_LogicalProtocol) {
        disconnect(m_LogicalProtocol, nullptr, this, nullptr);
        m_LogicalProtocol->deleteLater();
        m_LogicalProtocol = nullptr;
    }
}

bool ALogOperation::hasProtocol() const
{
    if (m_LogicalProtocol)
        return true;
    KL_CRITICAL << "No logical Protocol!";
    return false;
}

void ALogOperation::abort()
{
    if (hasProtocol())
        m_LogicalProtocol->abort();
}

void ALogOperation::reset()
{
    if (hasProtocol())
        m_LogicalProtocol->reset();
}

bool ALogOperation::isDAV() const
{
    return hasProtocol() ? m_LogicalProtocol->isDAV() : true;
}
