#include "ReaderWriter/HostServerCom/CWebDAV.h"

#include "ReaderWriter/HostServerCom/CWebDAV2.h"
#include "ReaderWriter/HostServerCom/CWebDAVServerTransferData.h"
#include "ReaderWriter/HostServerCom/enumToString.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

KL_REGISTER_PROTOTYPE(CWebDAV)

CWebDAV::CWebDAV() = default;

CWebDAV::CWebDAV(const CWebDAV& other)
    : CPrototype<CWebDAV, 1, AProtocol, AProtocol>(other)
{
}

CWebDAV::~CWebDAV()
{
    delete m_Impl;
    m_Impl = nullptr;
    m_UploadDevice.clear();
}

bool CWebDAV::initialize()
{
    KL_CRITICAL_ASSERT(!m_Impl);
    m_Impl = new CWebDAV2();
    const bool ok =
        connect(m_Impl, &CWebDAV2::requestFinished, this, &CWebDAV::onRequestFinished, Qt::QueuedConnection)
        && connect(m_Impl, &CWebDAV2::uploadProgress, this, &AProtocol::doUploadProgress)
        && connect(m_Impl, &CWebDAV2::downloadProgress, this, &AProtocol::doUploadProgress);
    if (!ok)
        klThrowAssert("ok", __FILE__, __LINE__);
    return true;
}

void CWebDAV::download(quint64 seekPos, quint64 maximumLength, const CTransferUrl2& url, bool)
{
    m_CurrentJob = eDownload;
    m_Impl->download(url, CWebDAVImpl::CDownloadRange(qint64(seekPos), qint64(maximumLength)));
}

void CWebDAV::login(const CTransferUrl2&)
{
    emitTransferData(&AProtocol::doLoginSuccessful, SIGNAL(doLoginSuccessful(ITransferData*)),
                     new CWebDAVServerTransferData());
}

bool CWebDAV::refusedLogPath(const CTransferUrl2& url) const
{
    if (url.getPath().toString().contains(QLatin1String("/log/0L"))) {
        criticalAssert("!transferURL.getPath().toString().contains(\"/log/0L\")", __FILE__, __LINE__);
        return true;
    }
    return false;
}

void CWebDAV::upload(quint64, quint64, const CTransferUrl2& url, ITransferData* transferData, const QByteArray& data)
{
    IGuardedEmit::releaseConnection(transferData);
    if (refusedLogPath(url))
        return;
    m_CurrentJob = eUpload;
    m_Impl->uploadBlob(data, url);
}

void CWebDAV::upload(quint64, quint64, const CTransferUrl2& url, ITransferData* transferData,
                     QSharedPointer<QIODevice> source)
{
    IGuardedEmit::releaseConnection(transferData);
    if (refusedLogPath(url))
        return;
    if (!source) {
        KL_CRITICAL << "unable to upload anything to" << quoted(url.toString(QUrl::RemoveUserInfo));
        emit doInternalError(eReadingSource);
        return;
    }
    m_UploadDevice = source;
    m_CurrentJob = eUpload;
    m_Impl->uploadBlob(m_UploadDevice.data(), url);
}

void CWebDAV::uploadPerPost(const CTransferUrl2&, const QByteArray&)
{
    criticalAssert("false", __FILE__, __LINE__);
}

void CWebDAV::abort()
{
    if (m_Impl)
        m_Impl->abort();
}

void CWebDAV::ping(const CTransferUrl2&, const QByteArray&)
{
    criticalAssert("false", __FILE__, __LINE__);
}

void CWebDAV::del(const CTransferUrl2& url, ITransferData* transferData)
{
    IGuardedEmit::releaseConnection(transferData);
    m_CurrentJob = eDelete;
    m_Impl->del(url);
}

void CWebDAV::createSpace(const CTransferUrl2&, ITransferData* transferData, const QByteArray&)
{
    // The caller's hold is taken over like every other operation's.
    IGuardedEmit::releaseConnection(transferData);
}

void CWebDAV::move(const CTransferUrl2& source, const CTransferUrl2& destination, int, bool directory,
                   ITransferData* transferData)
{
    KL_CRITICAL_ASSERT(source.getPath().endsWithSlash() == directory);
    IGuardedEmit::releaseConnection(transferData);
    CTransferUrl2 from = source;
    CTransferUrl2 to = destination;
    CPath fromPath = from.getPath();
    CPath toPath = to.getPath();
    fromPath.setTrailingSlash(directory);
    toPath.setTrailingSlash(directory);
    from.setPath(fromPath);
    to.setPath(toPath);
    m_CurrentJob = eMove;
    m_Impl->move(from, to);
}

void CWebDAV::createDirectory(const CTransferUrl2& url)
{
    m_CurrentJob = eCreateDirectory;
    m_Impl->createDirectory(url);
}

void CWebDAV::directoryExists(const CTransferUrl2& url)
{
    CTransferUrl2 copy = url;
    CPath path = copy.getPath();
    path.setTrailingSlash(true);
    copy.setPath(path);
    m_CurrentJob = eDirectoryExists;
    m_Impl->exists(copy);
}

void CWebDAV::fileExists(const CTransferUrl2& url)
{
    CTransferUrl2 copy = url;
    CPath path = copy.getPath();
    path.setTrailingSlash(false);
    copy.setPath(path);
    m_CurrentJob = eFileExists;
    m_Impl->exists(copy);
}

void CWebDAV::deleteDirectory(const CTransferUrl2&, ITransferData* transferData)
{
    IGuardedEmit::releaseConnection(transferData);
}

void CWebDAV::uploadSupportForm(const CTransferUrl2& dest, const CMultipartFormData& form)
{
    m_CurrentJob = eUpload;
    m_Impl->uploadSupportForm(form, dest);
}

void CWebDAV::onRequestFinished(bool error)
{
    KL_CRITICAL_ASSERT(m_CurrentJob != eInvalid);
    m_UploadDevice.clear();
    const int job = m_CurrentJob;
    m_CurrentJob = eInvalid;
    if (!error) {
        switch (job) {
        case eDownload: {
            bool ok = false;
            const qint64 size = m_Impl->getRemoteSize(&ok);
            emitTransferData(&AProtocol::doDownloadComplete, SIGNAL(doDownloadComplete(ITransferData*)),
                             new CWebDAVServerTransferData(m_Impl->getResponse(),
                                                           QByteArray::number(ok ? size : 0)));
            return;
        }
        case eUpload:
            emit doUploadAllComplete();
            return;
        case eMove:
            emit doMoveFinished();
            return;
        case eCreateDirectory:
            emit doDirectoryCreated(true);
            return;
        case eDirectoryExists:
            emit doDirectoryExists(true);
            return;
        case eFileExists:
            emit doFileExists(true, m_Impl->getContentLength());
            return;
        case eDelete:
            emit doDeleted();
            return;
        default:
            emit doInternalError(eUnknownError);
            return;
        }
    }
    const int status = m_Impl->getStatus().m_HttpStatus;
    switch (job) {
    case eMove:
        if (status == 403 || status == 412) {
            emit doMoveFailed();
            return;
        }
        break;
    case eCreateDirectory:
        if (status == 403 || status == 405) {
            emit doDirectoryCreated(false);
            return;
        }
        break;
    case eDirectoryExists:
        // Only a 404 says the folder is not there; a server or proxy that
        // does not allow PROPFIND (405) says nothing about the folder.
        if (status == 404) {
            emit doDirectoryExists(false);
            return;
        }
        break;
    case eFileExists:
        if (status == 404 || status == 405) {
            emit doFileExists(false, 0);
            return;
        }
        break;
    default:
        break;
    }
    emitGenericError();
}

void CWebDAV::emitGenericError()
{
    const CWebDAV2::CRequestStatus status = m_Impl->getStatus();
    const TInternalErrorType mapped = mapHttpStatus(status.m_HttpStatus, m_Impl);
    KL_CRITICAL << m_Impl->identity() << quoted(QString::number(status.m_HttpStatus)) << " - "
                << quoted(enumToString<QNetworkReply>(status.m_NetworkError, "NetworkError"))
                << quoted(enumToString<AProtocol>(mapped, "TInternalErrorType"));
    if (status.m_HttpStatus == 407)
        emit doProxyAuthenticationFailed();
    else if (status.m_NetworkError == QNetworkReply::TimeoutError
             || status.m_NetworkError == QNetworkReply::OperationCanceledError)
        emit doTimeOut();
    else
        emit doInternalError(mapped);
}

AProtocol::TInternalErrorType CWebDAV::mapHttpStatus(int httpStatus, const CWebDAV2* engine)
{
    return mapHttpStatus(httpStatus, httpStatus == 403 && engine ? engine->getResponse() : QByteArray());
}

AProtocol::TInternalErrorType CWebDAV::mapHttpStatus(int httpStatus, const QByteArray& body)
{
    if (httpStatus >= 300 && httpStatus <= 307)
        return eWebDAVRedirect;
    switch (httpStatus) {
    case 400:
        return eBadRequest;
    case 401:
        return eAuthenticationFailed;
    case 403:
        return body.contains("traffic") ? eRepositoryTrafficLimitReached : eForbidden;
    case 405:
        return eMethodNotAllowed;
    case 409:
        return eConflict;
    case 416:
        return eRequestRangeNotSatisfiable;
    case 500:
        return eInternalServerError;
    case 502:
        return eBadGateway;
    case 507:
        return eRepositoryDiskLimitReached;
    default:
        return eUnknownError;
    }
}
