#include "ReaderWriter/HostServerCom/CDownload.h"

#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "ReaderWriter/HostServerCom/CHostServerTransferData.h"
#include "ReaderWriter/HostServerCom/CKL2Message.h"
#include "ReaderWriter/HostServerCom/CWebDAVServerTransferData.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

CDownload::CDownload(ATransferObject* transferObject, AProtocol* protocol, const CTransferUrl2& url,
                     quint64 blockSize, quint64 jobID, quint64 received, bool useRange)
    : m_TransferObject(transferObject)
    , m_Protocol(protocol)
    , m_TransferURL(url)
    , m_BlockSize(blockSize)
    , m_JobID(jobID)
    , m_Received(received)
    , m_UseRange(useRange)
{
    bool connRes = true;
    if (m_Protocol) {
        connRes = connect(protocol, &AProtocol::doDownloadComplete, this, &CDownload::onFinished, Qt::QueuedConnection)
                  && connect(protocol, &AProtocol::doInternalError, this, &CDownload::onInternalError)
                  && connect(protocol, &AProtocol::doCorrectRestoreID, this, &CDownload::onCorrectRestoreID,
                             Qt::QueuedConnection)
                  && connect(protocol, &AProtocol::doTimeOut, this, &CDownload::onTimeOut)
                  && connect(protocol, &AProtocol::doProxyAuthenticationFailed, this,
                             &ITransfer::doProxyAuthenticationFailed)
                  && connect(protocol, &AProtocol::doShowInBrowser, this, &ITransfer::doShowInBrowser);
    }
    if (connRes && m_TransferObject)
        connRes = connect(transferObject, &ATransferObject::doErrorWritingDestination, this,
                          &CDownload::onErrorWritingDestination);
    if (!connRes)
        klThrowAssert("connRes", __FILE__, __LINE__);
}

CDownload::~CDownload()
{
    if (m_TransferObject) {
        disconnect(m_TransferObject, nullptr, this, nullptr);
        delete m_TransferObject;
        m_TransferObject = nullptr;
    }
    if (m_Protocol) {
        disconnect(m_Protocol, nullptr, this, nullptr);
        // The protocol may be inside its own signal: it goes when control is back.
        m_Protocol->deleteLater();
        m_Protocol = nullptr;
    }
    m_Data.clear();
}

void CDownload::processObject()
{
    if (!m_Protocol) {
        KL_CRITICAL << "No Protocol!";
        return;
    }
    if (!m_TransferObject) {
        KL_CRITICAL << "No Transfer-Object!";
        return;
    }
    if (m_InProgress) {
        KL_CRITICAL << "Already in Progress!";
        return;
    }
    m_InProgress = true;
    if (m_Protocol->isVerificationUnsupported(m_TransferURL.getHost(), m_TransferURL.getScheme())) {
        m_TransferObject->removeOnSource();
        m_Received = 0;
    }
    quint64 length = m_BlockSize;
    if (m_Protocol->isDAV())
        length = qMin<quint64>(quint64(m_TransferObject->getSize()), m_BlockSize);
    m_Protocol->download(quint64(m_TransferObject->getPosition()), length, m_TransferURL, m_UseRange);
}

void CDownload::countReceived(quint64 n, quint64 expected)
{
    m_Received += n;
    if (m_Received > expected) {
        KL_CRITICAL << "Blob too big! " << m_Received << expected << n;
    }
}

void CDownload::onFinished(ITransferData* data)
{
    // Cleared first: a request that brought nothing must not block the next one.
    m_InProgress = false;
    if (!data) {
        KL_CRITICAL << "No Data!";
        emit doTransferFailed(m_JobID);
        return;
    }
    QByteArray lengthText;
    if (data->getType() == ITransferData::eHostServer) {
        const auto* reply = static_cast<CHostServerTransferData*>(data);
        m_Data = reply->m_Data;
        lengthText = reply->m_Length;
    } else if (data->getType() == ITransferData::eWebDAV) {
        const auto* reply = static_cast<CWebDAVServerTransferData*>(data);
        m_Data = reply->m_Content;
        lengthText = reply->m_Length;
    } else {
        KL_CRITICAL << "Unknown Transferdata-Type!";
        IGuardedEmit::releaseConnection(data);
        emit doTransferFailed(m_JobID);
        return;
    }
    const bool hostServerData = data->getType() == ITransferData::eHostServer;
    IGuardedEmit::releaseConnection(data);
    bool ok = false;
    const quint64 total = lengthText.toULongLong(&ok);
    if (!ok) {
        // A reply must say how long the object is; without it nothing can be checked.
        KL_CRITICAL << "No total length in the reply:" << lengthText;
        emit doTransferFailed(m_JobID);
        return;
    }
    m_TransferObject->setSize(qint64(total));
    m_FirstRequest = false;
    if (!m_Data.isEmpty() && quint64(m_Data.size()) > total) {
        KL_WARNING << "Too much Data, resize!";
        m_Data.truncate(int(total));
    }
    const quint64 n = quint64(m_Data.size());
    m_TransferObject->addToBuffer(m_Data);
    m_TransferObject->flush();

    bool lastReply = n != m_BlockSize;
    if (!lastReply && hostServerData && m_TransferObject->getKey() == CKL2Message::kKey)
        lastReply = static_cast<CKL2Message*>(m_TransferObject)->getCheckEachReply();
    if (!lastReply) {
        countReceived(n, total);
        emit doTransferProgress(m_JobID, qint64(m_Received), qint64(total));
        processObject();
        return;
    }
    bool restart = false;
    const bool complete = m_TransferObject->isComplete(restart);
    if (restart) {
        KL_DEBUG << "Removing " << quoted(m_TransferObject->getFilePath());
        m_TransferObject->removeOnSource();
    }
    if (complete) {
        countReceived(n, total);
        emit doTransferProgress(m_JobID, qint64(m_Received), qint64(total));
        if (total == 0) {
            KL_CRITICAL << "0-Blob!";
        }
        KL_DEBUG << "Object downloaded sucessfully. " << m_JobID;
        if (restart)
            m_Received = 0;
        emit doTransferFinished(m_JobID);
        return;
    }
    KL_DEBUG << "Object downloaded not sucessfully. " << m_JobID;
    if (restart)
        m_Received = 0;
    emit doTransferFailed(m_JobID);
}

void CDownload::onInternalError(AProtocol::TInternalErrorType error)
{
    if (error != AProtocol::eRequestRangeNotSatisfiable || m_RangeRetried) {
        m_InProgress = false;
        emit doTransferFailedInternal(m_JobID, error);
        return;
    }
    // A refused range is corrected once; a server that refuses again is reported.
    m_RangeRetried = true;
    if (m_FirstRequest) {
        m_Protocol->download(quint64(m_TransferObject->getPosition()), 0, m_TransferURL, m_UseRange);
        return;
    }
    const qint64 remaining = m_TransferObject->getSize() - m_TransferObject->getPosition();
    if (remaining != 0) {
        m_Protocol->download(quint64(m_TransferObject->getPosition()), quint64(remaining), m_TransferURL, m_UseRange);
        return;
    }
    m_InProgress = false;
    bool restart = false;
    if (m_TransferObject->isComplete(restart))
        emit doTransferFinished(m_JobID);
    else
        emit doTransferFailed(m_JobID);
}

void CDownload::onTimeOut()
{
    // Ended, so that a late reply does not mix with the owner's next attempt.
    m_Protocol->abort();
    m_InProgress = false;
    emit doTimeOut(m_JobID);
}

void CDownload::onErrorWritingDestination()
{
    m_InProgress = false;
    emit doTransferFailedInternal(m_JobID, AProtocol::eWritingDestination);
}

void CDownload::onCorrectRestoreID(quint64 restoreID, quint64 logNumber, quint64 logPosition)
{
    emit doCorrectRestoreID(m_JobID, restoreID, logNumber, logPosition);
}

void CDownload::abort()
{
    if (!m_Protocol) {
        KL_CRITICAL << "No Protocol!";
        return;
    }
    m_InProgress = false;
    m_Protocol->abort();
}

void CDownload::reset()
{
    KL_CRITICAL << "Not implemented!";
}

bool CDownload::removesSourceOnStart() const
{
    return m_Protocol ? m_Protocol->isVerificationUnsupported(m_TransferURL.getHost(), m_TransferURL.getScheme())
                      : false;
}

bool CDownload::isDAV() const
{
    if (!m_Protocol) {
        KL_CRITICAL << "No Protocol!";
        return true;
    }
    return m_Protocol->isDAV();
}

void CDownload::changeToLastLog()
{
    CPath path = m_TransferURL.getPath();
    if (!path.endsWithSlash())
        path = path.parentPath();
    path += CPath(QStringLiteral("last.log"));
    m_TransferURL.setPath(path);
    if (!m_TransferURL.isValid())
        klThrowAssert("m_TransferURL.isValid()", __FILE__, __LINE__);
    KL_DEBUG << m_TransferURL;
    processObject();
}
