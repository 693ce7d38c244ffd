#include "ReaderWriter/HostServerCom/CDelete.h"

#include "ReaderWriter/HostServerCom/CHostServerTransferData.h"
#include "ReaderWriter/HostServerCom/calculateKeyCode.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

CDelete::CDelete(AProtocol* protocol, const CTransferUrl2& url, quint64 jobID)
    : m_Protocol(protocol)
    , m_TransferURL(url)
    , m_JobID(jobID)
{
    if (!m_Protocol) {
        KL_CRITICAL << "No Protocol!";
    } else {
        const bool connRes =
            connect(protocol, &AProtocol::doLoginSuccessful, this, &CDelete::onLoginSuccessful)
            && connect(protocol, &AProtocol::doInternalError, this, &CDelete::onInternalError)
            && connect(protocol, &AProtocol::doCorrectRestoreID, this, &CDelete::onCorrectRestoreID,
                       Qt::QueuedConnection)
            && connect(protocol, &AProtocol::doTimeOut, this, &CDelete::onTimeOut)
            && connect(protocol, &AProtocol::doProxyAuthenticationFailed, this, &ITransfer::doProxyAuthenticationFailed)
            && connect(protocol, &AProtocol::doDeleted, this, &CDelete::onFinished);
        if (!connRes)
            klThrowAssert("connRes", __FILE__, __LINE__);
    }
    if (!m_TransferURL.isValid()) {
        KL_CRITICAL << "No TransferURL!";
    }
}

CDelete::~CDelete()
{
    if (m_Protocol) {
        disconnect(m_Protocol, nullptr, this, nullptr);
        m_Protocol->deleteLater();
        m_Protocol = nullptr;
    }
}

void CDelete::processObject()
{
    if (!m_Protocol) {
        KL_CRITICAL << "No Protocol!";
        return;
    }
    m_Aborted = false;
    m_Protocol->login(m_TransferURL);
}

void CDelete::onLoginSuccessful(ITransferData* data)
{
    if (m_Aborted) {
        KL_WARNING << "Already aborted!";
        IGuardedEmit::releaseConnection(data);
        return;
    }
    if (!data) {
        KL_CRITICAL << "No Data!";
        emit doTransferFailed(m_JobID);
        return;
    }
    if (data->getType() == ITransferData::eHostServer) {
        const auto* login = static_cast<CHostServerTransferData*>(data);
        auto* request = new CHostServerTransferData();
        request->m_Session = login->m_Session;
        request->m_KeyCode = calculateKeyCode(login->m_KeyCode, m_TransferURL.getPassword());
        IGuardedEmit::releaseConnection(data);
        m_Protocol->del(m_TransferURL, request);
    } else if (data->getType() == ITransferData::eWebDAV) {
        IGuardedEmit::releaseConnection(data);
        m_Protocol->del(m_TransferURL, nullptr);
    } else {
        KL_CRITICAL << "Unknown Transferdata-Type!";
        IGuardedEmit::releaseConnection(data);
        emit doTransferFailed(m_JobID);
    }
}

void CDelete::onFinished()
{
    if (m_Aborted) {
        KL_WARNING << "Already aborted!";
        return;
    }
    emit doTransferFinished(m_JobID);
}

void CDelete::onInternalError(AProtocol::TInternalErrorType error)
{
    if (m_Aborted) {
        KL_WARNING << "Already aborted!";
        return;
    }
    emit doTransferFailedInternal(m_JobID, error);
}

void CDelete::onTimeOut()
{
    if (m_Aborted) {
        KL_WARNING << "Already aborted!";
        return;
    }
    // A late answer must not report the delete a second time.
    m_Protocol->abort();
    emit doTimeOut(m_JobID);
}

void CDelete::onCorrectRestoreID(quint64 restoreID, quint64 logNumber, quint64 logPosition)
{
    emit doCorrectRestoreID(m_JobID, restoreID, logNumber, logPosition);
}

void CDelete::abort()
{
    if (!m_Protocol) {
        KL_CRITICAL << "No Protocol!";
        return;
    }
    m_Aborted = true;
    m_Protocol->abort();
}

void CDelete::reset()
{
    KL_CRITICAL << "Not implemented!";
}

bool CDelete::isDAV() const
{
    if (!m_Protocol) {
        KL_CRITICAL << "No Protocol!";
        return true;
    }
    return m_Protocol->isDAV();
}
