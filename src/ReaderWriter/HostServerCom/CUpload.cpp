#include "ReaderWriter/HostServerCom/CUpload.h"

#include <QFileInfo>

#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "ReaderWriter/HostServerCom/CHostServerTransferData.h"
#include "ReaderWriter/HostServerCom/CNetworkSettings.h"
#include "ReaderWriter/HostServerCom/CWebDAVServerTransferData.h"
#include "ReaderWriter/HostServerCom/calculateKeyCode.h"
#include "ReaderWriter/HostServerCom/storeTransferOutPosition.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

CUpload::CUpload(ATransferObject* transferObject, AProtocol* protocol, const CTransferUrl2& url, quint64 blockSize,
                 quint64 jobID, quint64 transferID, CDBSpaceModelAPI* db)
    : m_TransferObject(transferObject)
    , m_Protocol(protocol)
    , m_TransferURL(url)
    , m_BlockSize(blockSize)
    , m_JobID(jobID)
    , m_TransferID(transferID)
    , m_DBAPI(db)
{
    bool connRes = true;
    if (m_Protocol) {
        const auto queued = Qt::QueuedConnection;
        connRes = connect(protocol, &AProtocol::doDownloadComplete, this, &CUpload::onFinishedDEBUG, queued)
                  && connect(protocol, &AProtocol::doLoginSuccessful, this, &CUpload::onLoginSuccessful, queued)
                  && connect(protocol, &AProtocol::doUploadComplete, this, &CUpload::onFinished, queued)
                  && connect(protocol, &AProtocol::doUploadAllComplete, this, &CUpload::onAllFinished, queued)
                  && connect(protocol, &AProtocol::doUploadProgress, this, &CUpload::onUploadProgress, queued)
                  && connect(protocol, &AProtocol::doInternalError, this, &CUpload::onUploadFailedInternal, queued)
                  && connect(protocol, &AProtocol::doCorrectRestoreID, this, &CUpload::onCorrectRestoreID, queued)
                  && connect(protocol, &AProtocol::doTimeOut, this, &CUpload::onTimeOut, queued)
                  && connect(protocol, &AProtocol::doProxyAuthenticationFailed, this,
                             &ITransfer::doProxyAuthenticationFailed, queued)
                  && connect(protocol, &AProtocol::doFileExists, this, &CUpload::onFileExists, queued);
    } else {
        KL_CRITICAL << "No Protocol!";
    }
    if (m_TransferObject) {
        // Direct: a read that failed is known before its block could be sent,
        // and no late report reaches a later attempt.
        connRes = connRes
                  && connect(transferObject, &ATransferObject::doErrorReadingSource, this,
                             &CUpload::onErrorReadingSource, Qt::DirectConnection);
    } else {
        KL_CRITICAL << "No Transfer-Object!";
    }
    if (!connRes)
        klThrowAssert("connRes", __FILE__, __LINE__);
}

CUpload::~CUpload()
{
    if (m_TransferObject) {
        disconnect(m_TransferObject, nullptr, this, nullptr);
        delete m_TransferObject;
        m_TransferObject = nullptr;
    }
    if (m_Protocol) {
        disconnect(m_Protocol, nullptr, this, nullptr);
        m_Protocol->deleteLater();
        m_Protocol = nullptr;
    }
    m_Session.clear();
    m_Block.clear();
}

void CUpload::processObject()
{
    m_Aborted = false;
    m_Verifying = false;
    m_SourceFailed = false;
    if (!m_Protocol) {
        KL_CRITICAL << "No Protocol!";
        return;
    }
    m_Protocol->login(m_TransferURL);
}

void CUpload::abort()
{
    m_Aborted = true;
    if (!m_Protocol) {
        criticalAssert("m_Protocol", __FILE__, __LINE__);
        return;
    }
    if (!m_TransferObject) {
        criticalAssert("m_TransferObject", __FILE__, __LINE__);
        return;
    }
    m_Protocol->abort();
    m_TransferObject->rollback();
}

void CUpload::reset()
{
    if (m_TransferObject)
        m_TransferObject->reset();
}

bool CUpload::isDAV() const
{
    return m_Protocol ? m_Protocol->isDAV() : true;
}

qint64 CUpload::localFileSize() const
{
    const QFileInfo info(m_TransferObject->getFilePath());
    return info.exists() ? info.size() : 0;
}

void CUpload::sendNextBlock(const QByteArray& nextCode)
{
    const QByteArray keyCode = calculateKeyCode(nextCode, m_TransferURL.getPassword());
    const qint64 position = m_TransferObject->getPosition();
    const qint64 expected = qMin(qint64(m_BlockSize), m_TransferObject->getSize() - position);
    m_Block.clear();
    m_TransferObject->getBuffer(qint64(m_BlockSize), m_Block);
    if (m_SourceFailed || m_Aborted)
        return;
    if (m_Block.size() < expected) {
        // A block short of the announced size would be stored at the same
        // position again and again: the source no longer is what we upload.
        KL_CRITICAL << "Source gave" << m_Block.size() << "of" << expected << "bytes at" << position;
        failReadingSource();
        return;
    }
    QByteArray md5Check;
    if (m_TransferObject->isAtEnd())
        md5Check = m_TransferObject->getHash();
    auto* request = new CHostServerTransferData(m_Session, keyCode, md5Check, QByteArray(), QByteArray());
    m_Protocol->upload(quint64(position), m_BlockSize, m_TransferURL, request, m_Block);
}

void CUpload::verify(bool retry)
{
    const QString host = m_TransferURL.getHost();
    const QString scheme = m_TransferURL.getScheme();
    if (CNetworkSettings::instance()->isVerificationWithHead(host, scheme)) {
        m_Verifying = true;
        m_Protocol->fileExists(m_TransferURL);
        return;
    }
    if (!retry && m_Protocol->isVerificationUnsupported(host, scheme)) {
        KL_WARNING << "Host unterstuetzt keine Verifikation!";
        emit doTransferProgress(m_JobID, m_TransferObject->getSize(), m_TransferObject->getSize());
        emit doTransferFinished(m_JobID);
        return;
    }
    m_Verifying = true;
    m_Protocol->download(0, 1, m_TransferURL, false);
}

void CUpload::onLoginSuccessful(ITransferData* data)
{
    if (m_Aborted) {
        IGuardedEmit::releaseConnection(data);
        return;
    }
    if (!data) {
        KL_CRITICAL << "No Data!";
        emit doTransferFailed(m_JobID);
        return;
    }
    const ITransferData::TTransferType type = data->getType();
    if (m_TransferObject->isAtEnd() && m_TransferObject->getSize() != 0) {
        // Restarted after the last block was stored: only the check is left.
        IGuardedEmit::releaseConnection(data);
        verify(false);
        return;
    }
    if (type == ITransferData::eHostServer) {
        const auto* login = static_cast<CHostServerTransferData*>(data);
        m_Session = login->m_Session;
        const QByteArray nextCode = login->m_KeyCode;
        IGuardedEmit::releaseConnection(data);
        sendNextBlock(nextCode);
        return;
    }
    IGuardedEmit::releaseConnection(data);
    if (type == ITransferData::eWebDAV) {
        const QSharedPointer<QIODevice> source = m_TransferObject->getSource();
        if (!source || m_SourceFailed) {
            failReadingSource();
            return;
        }
        m_Protocol->upload(quint64(m_TransferObject->getPosition()), m_BlockSize, m_TransferURL, nullptr, source);
        return;
    }
    KL_CRITICAL << "Unknown Transferdata-Type!";
    emit doTransferFailed(m_JobID);
}

void CUpload::onFinished(ITransferData* data)
{
    if (m_Aborted) {
        IGuardedEmit::releaseConnection(data);
        return;
    }
    if (!data) {
        KL_CRITICAL << "No data!";
        emit doTransferFailed(m_JobID);
        return;
    }
    if (m_TransferObject->isAtEnd()) {
        IGuardedEmit::releaseConnection(data);
        verify(false);
        return;
    }
    if (data->getType() == ITransferData::eWebDAV) {
        KL_CRITICAL << "WebDAV should not send this signal!";
        IGuardedEmit::releaseConnection(data);
        emit doTransferFailed(m_JobID);
        return;
    }
    if (data->getType() != ITransferData::eHostServer) {
        KL_CRITICAL << "Unknown Transferdata-Type!";
        IGuardedEmit::releaseConnection(data);
        emit doTransferFailed(m_JobID);
        return;
    }
    const QByteArray nextCode = static_cast<CHostServerTransferData*>(data)->m_KeyCode;
    IGuardedEmit::releaseConnection(data);
    const qint64 position = m_TransferObject->getPosition();
    emit doTransferProgress(m_JobID, position, m_TransferObject->getSize());
    storeTransferOutPosition(m_DBAPI, quint64(position), m_TransferID);
    sendNextBlock(nextCode);
}

void CUpload::onAllFinished()
{
    if (m_Aborted)
        return;
    verify(false);
}

void CUpload::onFinishedDEBUG(ITransferData* data)
{
    if (!data) {
        KL_CRITICAL << "No data!";
        emit doTransferFailed(m_JobID);
        return;
    }
    QByteArray lengthText;
    if (data->getType() == ITransferData::eHostServer) {
        lengthText = static_cast<CHostServerTransferData*>(data)->m_Length;
    } else if (data->getType() == ITransferData::eWebDAV) {
        lengthText = static_cast<CWebDAVServerTransferData*>(data)->m_Length;
    } else {
        KL_CRITICAL << "Unknown Transferdata-Type!";
    }
    IGuardedEmit::releaseConnection(data);
    bool ok = true;
    qint64 actual = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&ok);
    if (!ok) {
        // No stored size to compare: the check has not confirmed anything.
        KL_CRITICAL << "No total length in the check's reply:" << lengthText;
        actual = -1;
    }
    const qint64 expected = localFileSize();
    KL_DEBUG << "Erwartet: " << expected;
    KL_DEBUG << "Tatsaechlich: " << actual;
    if (actual == expected) {
        emit doTransferFinished(m_JobID);
        return;
    }
    KL_CRITICAL << "Blob unvollstaendig!";
    emit doTransferFailedInternal(m_JobID, AProtocol::eExpectationFailed);
}

void CUpload::onFileExists(bool exists, qint64 size)
{
    const qint64 expected = localFileSize();
    if (exists && size == expected) {
        emit doTransferFinished(m_JobID);
        return;
    }
    if (exists) {
        KL_CRITICAL << "Blob unvollstaendig! actual:" << size << "expected:" << expected;
    } else {
        KL_CRITICAL << "Blob nicht vorhanden!";
    }
    emit doTransferFailedInternal(m_JobID, AProtocol::eExpectationFailed);
}

void CUpload::onUploadProgress(qint64 done, qint64 total)
{
    emit doTransferProgress(m_JobID, done, total);
}

void CUpload::onUploadFailedInternal(AProtocol::TInternalErrorType error)
{
    if (m_Aborted)
        return;
    if (!m_Verifying) {
        m_TransferObject->rollback();
        // A source that went missing meanwhile has been reported instead.
        if (!m_SourceFailed)
            emit doTransferFailedInternal(m_JobID, error);
        return;
    }
    if (error == AProtocol::eNotFound) {
        KL_CRITICAL << "FEHLER! Upload nicht vollstaendig!";
        emit doTransferFailedInternal(m_JobID, AProtocol::eFatalServerError);
        return;
    }
    if (m_VerifyRetries >= kVerifyRetries) {
        m_VerifyRetries = 0;
        emit doTransferFailedInternal(m_JobID, error);
        return;
    }
    ++m_VerifyRetries;
    KL_WARNING << "Error bei Verifikation. Versuche nochmal!";
    verify(true);
}

void CUpload::onErrorReadingSource()
{
    failReadingSource();
}

void CUpload::failReadingSource()
{
    // One report per attempt; an aborted upload reports nothing.
    if (m_SourceFailed || m_Aborted)
        return;
    m_SourceFailed = true;
    emit doTransferFailedInternal(m_JobID, AProtocol::eReadingSource);
}

void CUpload::onTimeOut()
{
    // The timed-out request is ended, so that no late answer mixes with the next one.
    m_Protocol->abort();
    if (!m_Verifying) {
        // The block may or may not have been stored: it is sent again.
        m_TransferObject->rollback();
        if (!m_SourceFailed)
            emit doTimeOut(m_JobID);
        return;
    }
    if (m_VerifyRetries >= kVerifyRetries) {
        m_VerifyRetries = 0;
        emit doTimeOut(m_JobID);
        return;
    }
    ++m_VerifyRetries;
    KL_WARNING << "Timeout bei Verifikation. Versuche nochmal!";
    verify(true);
}

void CUpload::onCorrectRestoreID(quint64 restoreID, quint64 logNumber, quint64 logPosition)
{
    KL_DEBUG << "onCorrectRestoreID" << restoreID << logNumber << logPosition;
    emit doCorrectRestoreID(m_JobID, restoreID, logNumber, logPosition);
}
