#include "ReaderWriter/HostServerCom/CSpecialDAVDownload.h"

#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "ReaderWriter/HostServerCom/CWebDAV.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

CSpecialDAVDownload::CSpecialDAVDownload(ATransferObject* transferObject, AProtocol* protocol,
                                         const CTransferUrl2& url, qint64, quint64 transferID)
    : CDownload(nullptr, nullptr, CTransferUrl2(), 0, transferID, 0, false)
    , m_DAV2(new CDAV2())
    , m_Url(url)
    , m_TransferID(transferID)
{
    if (!transferObject) {
        criticalAssert("transferObject", __FILE__, __LINE__);
    } else {
        m_Path = CPath(transferObject->getFilePath());
        const int key = transferObject->getKey();
        if (key == 0)
            m_Kind = 1;
        else if (key == 2)
            m_Kind = 2;
        else {
            KL_CRITICAL << "don't know how to handle" << key;
        }
        delete transferObject;
    }
    delete protocol;
    const bool ok = connect(m_DAV2, &CDAV2::doProgress, this, &CSpecialDAVDownload::onProgress)
                    && connect(m_DAV2, &CDAV2::doRequestFinished, this, &CSpecialDAVDownload::onRequestFinished);
    if (!ok)
        klThrowAssert("ok", __FILE__, __LINE__);
}

CSpecialDAVDownload::~CSpecialDAVDownload()
{
    delete m_DAV2;
}

void CSpecialDAVDownload::processObject()
{
    if (m_Kind == 1)
        m_DAV2->getBlob(m_Url, m_Path);
    else if (m_Kind == 2)
        m_DAV2->getLog(m_Url, m_Path);
    else
        criticalAssert("false", __FILE__, __LINE__);
}

void CSpecialDAVDownload::abort()
{
    m_DAV2->abort();
}

void CSpecialDAVDownload::reset()
{
    m_DAV2->abort();
    KL_CRITICAL << "Not implemented!";
}

void CSpecialDAVDownload::onRequestFinished(CDAV2::CStatus status)
{
    if (status.m_Kind == CDAV2::eOk) {
        emit doTransferFinished(m_TransferID);
    } else if (status.m_Kind == CDAV2::eBadMessage) {
        emit doTransferFailed(m_TransferID);
    } else if (status.m_Kind == CDAV2::eDestinationError) {
        emit doTransferFailedInternal(m_TransferID, AProtocol::eWritingDestination);
    } else if (status.m_NetworkError == QNetworkReply::ContentNotFoundError) {
        emit doTransferFailedInternal(m_TransferID, AProtocol::eNotFound);
    } else if (status.m_HttpStatus == 407) {
        emit doProxyAuthenticationFailed();
        criticalAssert("false", __FILE__, __LINE__);
    } else if (status.m_NetworkError == QNetworkReply::TimeoutError) {
        emit doTimeOut(m_TransferID);
        criticalAssert("false", __FILE__, __LINE__);
    } else {
        emit doTransferFailedInternal(m_TransferID, CWebDAV::mapHttpStatus(status.m_HttpStatus, m_DAV2->engine()));
    }
}

void CSpecialDAVDownload::onProgress(qint64 done, qint64 total)
{
    emit doTransferProgress(m_TransferID, done, total);
}
