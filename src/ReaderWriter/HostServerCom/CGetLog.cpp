#include "ReaderWriter/HostServerCom/CGetLog.h"

#include "ReaderWriter/HostServerCom/ALogicalProtocol.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

CGetLog::CGetLog(ALogicalProtocol* protocol)
    : m_LogicalProtocol(protocol)
{
    if (!m_LogicalProtocol) {
        KL_CRITICAL << "No logical Protocol!";
        return;
    }
    using L = ALogicalProtocol;
    const bool connRes =
        connect(protocol, &L::doTimeOut, this, &ITransfer::doTimeOut)
        && connect(protocol, &L::doProxyAuthenticationFailed, this, &ITransfer::doProxyAuthenticationFailed)
        && connect(protocol, &L::doTransferProgress, this, &ITransfer::doTransferProgress)
        && connect(protocol, &L::doTransferFailedInternal, this, &ITransfer::doTransferFailedInternal)
        && connect(protocol, &L::doCorrectRestoreID, this, &ITransfer::doCorrectRestoreID, Qt::QueuedConnection)
        && connect(protocol, &L::doTransferFinished, this, &ITransfer::doTransferFinished)
        && connect(protocol, &L::doTransferFailed, this, &ITransfer::doTransferFailed)
        && connect(protocol, &L::doNextTransfer, this, &ITransfer::doNextTransfer)
        && connect(protocol, &L::doNewMessage, this, &ITransfer::doNewMessage)
        && connect(protocol, &L::doChangeLogPage, this, &ITransfer::doChangeLogPage)
        && connect(protocol, &L::doShowInBrowser, this, &ITransfer::doShowInBrowser);
    if (!connRes)
        klThrowAssert("connRes", __FILE__, __LINE__);
}

CGetLog::~CGetLog()
{
    if (m_LogicalProtocol) {
        disconnect(m_LogicalProtocol, nullptr, this, nullptr);
        m_LogicalProtocol->deleteLater();
        m_LogicalProtocol = nullptr;
    }
}

void CGetLog::processObject()
{
    if (!m_LogicalProtocol) {
        KL_CRITICAL << "No logical Protocol!";
        return;
    }
    m_LogicalProtocol->getLog();
}

void CGetLog::abort()
{
    if (!m_LogicalProtocol) {
        KL_CRITICAL << "No logical Protocol!";
        return;
    }
    m_LogicalProtocol->abort();
}

void CGetLog::reset()
{
    if (!m_LogicalProtocol) {
        KL_CRITICAL << "No logical Protocol!";
        return;
    }
    m_LogicalProtocol->reset();
}

bool CGetLog::isDAV() const
{
    if (!m_LogicalProtocol) {
        KL_CRITICAL << "No logical Protocol!";
        return true;
    }
    return m_LogicalProtocol->isDAV();
}
