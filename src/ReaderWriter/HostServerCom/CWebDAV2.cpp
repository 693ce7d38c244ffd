#include "ReaderWriter/HostServerCom/CWebDAV2.h"

#include <QAtomicInt>
#include <QFinalState>
#include <QMetaEnum>

#include "ReaderWriter/HostServerCom/CWebDAV2_p.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
QAtomicInt s_SleepUnit(1000);

QString urlForLog(const CTransferUrl2& url)
{
    return url.toString(QUrl::RemoveUserInfo);
}
} // namespace

QString CWebDAV2::CRequestStatus::toString() const
{
    const QMetaEnum meta = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    const char* key = meta.valueToKey(m_NetworkError);
    const QString name = key ? QString::fromLatin1(key) : QStringLiteral("NetworkError(%1)").arg(m_NetworkError);
    return QStringLiteral("Status(\"%1\", %2)").arg(name).arg(m_HttpStatus);
}

void CWebDAV2::setSleepUnitForTests(int milliseconds)
{
    s_SleepUnit.storeRelaxed(milliseconds);
}

int CWebDAV2::sleepUnit()
{
    return s_SleepUnit.loadRelaxed();
}

CWebDAV2::CWebDAV2()
    : m_Impl(new CWebDAVImpl())
{
    bool ok = connect(m_Impl.data(), &CWebDAVImpl::uploadProgress, this, &CWebDAV2::uploadProgress)
              && connect(m_Impl.data(), &CWebDAVImpl::downloadProgress, this, &CWebDAV2::onDownloadProgress);
    auto* successState = new QFinalState(&m_StateMachine);
    auto* failState = new QFinalState(&m_StateMachine);
    m_SuccessState = successState;
    m_FailState = failState;
    ok = ok && connect(successState, &QState::entered, this, &CWebDAV2::success, Qt::QueuedConnection)
         && connect(failState, &QState::entered, this, &CWebDAV2::fail, Qt::QueuedConnection);
    if (!ok)
        klThrowAssert("ok", __FILE__, __LINE__);
    buildChains();
}

CWebDAV2::~CWebDAV2()
{
    // No signal of the dying chain may reach its states or the owner.
    disconnect(m_Impl.data(), nullptr, nullptr, nullptr);
    if (m_Running) {
        KL_CRITICAL << identity() << "killing current network request to" << quoted(urlForLog(m_Url));
        m_Impl->abort();
    }
    m_StateMachine.stop();
}

namespace
{
template <class Step>
Step* step(QSharedPointer<CWebDAVImpl> impl, CWebDAV2* dav, int slot, QState* parent)
{
    return new Step(impl, dav, slot, parent);
}
} // namespace

void CWebDAV2::buildChains()
{
    QStateMachine* machine = &m_StateMachine;
    QAbstractState* success = m_SuccessState;
    QAbstractState* fail = m_FailState;
    using Step = CWebDavTransferStep;
    using Stage = CWebDavTransferStage;

    {
        auto* exists = step<CWebDavExists>(m_Impl, this, 0, machine);
        addWebDavTransition(exists, exists, &Step::succeeded, success);
        addWebDavTransition(exists, exists, &Step::error, exists);
        addWebDavTransition(exists, exists, &Step::fatal, fail);
        addWebDavTransition(exists, exists, &CWebDavExists::notFound, fail);
        m_InitialSteps.insert(eExists, exists);
    }
    {
        auto* del = new CWebDavDeleteStage(this, 0, m_Impl, machine);
        addWebDavTransition(del, del, &Stage::succeeded, success);
        addWebDavTransition(del, del, &Stage::error, fail);
        addWebDavTransition(del, del, &Stage::fatal, fail);
        m_InitialSteps.insert(eDelete, del);
    }
    {
        auto* folder = new CWebDavCheckFolderStage(this, 0, m_Impl, 2, machine);
        auto* deletePart = new CWebDavDeleteStage(this, 0, m_Impl, machine);
        auto* deleteTarget = new CWebDavDeleteStage(this, 1, m_Impl, machine);
        auto* put = step<CWebDavPut>(m_Impl, this, 0, machine);
        auto* pause = new CWebDavSleepStage(sleepUnit(), machine);
        auto* move = step<CWebDavMove>(m_Impl, this, 0, machine);
        auto* deleteDotPart = new CWebDavDeleteStage(this, 2, m_Impl, machine);
        auto* verify = new CWebDavCheckUploadStage(this, 1, m_Impl, machine);
        addWebDavTransition(folder, folder, &Stage::succeeded, deletePart);
        addWebDavTransition(folder, folder, &Stage::error, fail);
        addWebDavTransition(folder, folder, &Stage::fatal, fail);
        addWebDavTransition(folder, folder, &Stage::created, put);
        addWebDavTransition(deletePart, deletePart, &Stage::succeeded, deleteTarget);
        addWebDavTransition(deletePart, deletePart, &Stage::error, fail);
        addWebDavTransition(deletePart, deletePart, &Stage::fatal, fail);
        addWebDavTransition(deleteTarget, deleteTarget, &Stage::succeeded, put);
        addWebDavTransition(deleteTarget, deleteTarget, &Stage::error, fail);
        addWebDavTransition(deleteTarget, deleteTarget, &Stage::fatal, fail);
        addWebDavTransition(put, put, &Step::succeeded, pause);
        addWebDavTransition(put, put, &Step::error, folder);
        addWebDavTransition(put, put, &Step::fatal, fail);
        addWebDavTransition(pause, pause, &Stage::succeeded, move);
        addWebDavTransition(pause, pause, &Stage::error, fail);
        addWebDavTransition(pause, pause, &Stage::fatal, fail);
        addWebDavTransition(move, move, &Step::succeeded, verify);
        addWebDavTransition(move, move, &Step::error, deleteDotPart);
        addWebDavTransition(move, move, &Step::fatal, fail);
        addWebDavTransition(deleteDotPart, deleteDotPart, &Stage::succeeded, deletePart);
        addWebDavTransition(deleteDotPart, deleteDotPart, &Stage::error, deletePart);
        addWebDavTransition(deleteDotPart, deleteDotPart, &Stage::fatal, fail);
        addWebDavTransition(verify, verify, &Stage::succeeded, success);
        addWebDavTransition(verify, verify, &Stage::error, deletePart);
        addWebDavTransition(verify, verify, &Stage::fatal, fail);
        m_InitialSteps.insert(eUploadBlob, folder);
        // A folder that held a blob before is not looked up again; when it
        // has gone meanwhile, the refused upload leads to the folder stage,
        // which creates it.
        m_BlobKnownFolderStart = deletePart;
        if (!connect(put, &Step::error, this, [this] { m_Impl->sharedConnection().forgetFolder(m_BlobFolder); }))
            klThrowAssert("ok", __FILE__, __LINE__);
    }
    {
        auto* deleteTemp = new CWebDavDeleteStage(this, 0, m_Impl, machine);
        auto* put = step<CWebDavPut>(m_Impl, this, 0, machine);
        auto* pause = new CWebDavSleepStage(sleepUnit(), machine);
        auto* endOfLog = new CWebDavEndOfLogStage(this, 1, m_Impl, machine);
        auto* move = step<CWebDavMove>(m_Impl, this, 0, machine);
        auto* verify = new CWebDavCheckUploadStage(this, 1, m_Impl, machine);
        auto* folder = new CWebDavCheckFolderStage(this, 1, m_Impl, 2, machine);
        auto* cleanup = new CWebDavDeleteStage(this, 0, m_Impl, machine);
        addWebDavTransition(deleteTemp, deleteTemp, &Stage::succeeded, put);
        addWebDavTransition(deleteTemp, deleteTemp, &Stage::error, folder);
        addWebDavTransition(deleteTemp, deleteTemp, &Stage::fatal, cleanup);
        addWebDavTransition(put, put, &Step::succeeded, pause);
        addWebDavTransition(put, put, &Step::error, folder);
        addWebDavTransition(put, put, &Step::fatal, cleanup);
        addWebDavTransition(pause, pause, &Stage::succeeded, move);
        addWebDavTransition(pause, pause, &Stage::error, cleanup);
        addWebDavTransition(pause, pause, &Stage::fatal, fail);
        addWebDavTransition(endOfLog, endOfLog, &Stage::succeeded, move);
        addWebDavTransition(endOfLog, endOfLog, &Stage::error, folder);
        addWebDavTransition(endOfLog, endOfLog, &Stage::fatal, cleanup);
        addWebDavTransition(move, move, &Step::succeeded, verify);
        addWebDavTransition(move, move, &Step::error, endOfLog);
        addWebDavTransition(move, move, &Step::fatal, cleanup);
        addWebDavTransition(verify, verify, &Stage::succeeded, success);
        addWebDavTransition(verify, verify, &Stage::error, folder);
        addWebDavTransition(verify, verify, &Stage::fatal, cleanup);
        addWebDavTransition(folder, folder, &Stage::succeeded, deleteTemp);
        addWebDavTransition(folder, folder, &Stage::error, cleanup);
        addWebDavTransition(folder, folder, &Stage::fatal, cleanup);
        addWebDavTransition(folder, folder, &Stage::created, put);
        addWebDavTransition(cleanup, cleanup, &Stage::succeeded, fail);
        addWebDavTransition(cleanup, cleanup, &Stage::error, fail);
        addWebDavTransition(cleanup, cleanup, &Stage::fatal, fail);
        m_InitialSteps.insert(eUploadMessage, put);
    }
    {
        auto* get = step<CWebDavGet>(m_Impl, this, 0, machine);
        addWebDavTransition(get, get, &Step::succeeded, success);
        addWebDavTransition(get, get, &Step::error, get);
        addWebDavTransition(get, get, &Step::fatal, fail);
        m_InitialSteps.insert(eDownload, get);
    }
    {
        auto* getBlob = step<CWebDavGetBlob>(m_Impl, this, 0, machine);
        addWebDavTransition(getBlob, getBlob, &Step::succeeded, success);
        addWebDavTransition(getBlob, getBlob, &Step::error, fail);
        addWebDavTransition(getBlob, getBlob, &Step::fatal, fail);
        addWebDavTransition(getBlob, getBlob, &CWebDavGetBlob::retry, getBlob);
        m_InitialSteps.insert(eDownloadToDevice, getBlob);
    }
    {
        auto* mkcol = new CWebDavMkCol(m_Impl, this, 0, 0, machine);
        addWebDavTransition(mkcol, mkcol, &Step::succeeded, success);
        addWebDavTransition(mkcol, mkcol, &Step::error, fail);
        addWebDavTransition(mkcol, mkcol, &Step::fatal, fail);
        m_InitialSteps.insert(eMkCol, mkcol);
    }
    {
        auto* move = step<CWebDavMove>(m_Impl, this, 0, machine);
        addWebDavTransition(move, move, &Step::succeeded, success);
        addWebDavTransition(move, move, &Step::error, fail);
        addWebDavTransition(move, move, &Step::fatal, fail);
        m_InitialSteps.insert(eMove, move);
    }
    {
        auto* post = step<CWebDavPostMultipart>(m_Impl, this, 0, machine);
        addWebDavTransition(post, post, &Step::succeeded, success);
        addWebDavTransition(post, post, &Step::error, post);
        addWebDavTransition(post, post, &Step::fatal, fail);
        m_InitialSteps.insert(eUploadSupportForm, post);
    }
}

bool CWebDAV2::init(const CTransferUrl2& url, const CPath& first, const CPath& second, QIODevice* device,
                    ERequestType request)
{
    // A running request stays exactly as it is: nothing of the refused one
    // may reach its paths, device, range or budgets.
    if (m_Running || m_StateMachine.isRunning()) {
        criticalAssert("!m_StateMachine.isRunning()", __FILE__, __LINE__);
        return false;
    }
    if (!m_InitialSteps.value(request)) {
        criticalAssert("m_InitialSteps[request]", __FILE__, __LINE__);
        return false;
    }
    for (CWebDavTransferStep* transferStep : m_StateMachine.findChildren<CWebDavTransferStep*>())
        transferStep->resetRetries();
    for (CWebDavTransferStage* stage : m_StateMachine.findChildren<CWebDavTransferStage*>())
        stage->reset();
    KL_DEBUG << identity() << quoted(QStringLiteral("%1(%2)").arg(QStringLiteral("ERequestType")).arg(int(request)))
             << quoted(urlForLog(url));
    m_Impl->setRequestURL(url.getUrl());
    m_Impl->setCredentials(url.getUserName(), url.getPassword());
    KL_CRITICAL_ASSERT(!first.isEmpty());
    m_Paths.clear();
    m_Paths.insert(0, first);
    if (!second.isEmpty())
        m_Paths.insert(1, second);
    m_Url = url;
    KL_CRITICAL_ASSERT(!device || device->isOpen());
    m_LogPageSize = 0;
    m_Device = device;
    m_Data.clear();
    m_Range = CWebDAVImpl::CDownloadRange();
    m_ContentLength = 0;
    m_Request = request;
    QAbstractState* firstState = m_InitialSteps.value(request);
    if (request == eUploadBlob) {
        m_BlobFolder = url.getUrl()
                           .adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFilename | QUrl::RemoveQuery | QUrl::RemoveFragment)
                           .toString();
        if (m_Impl->sharedConnection().isFolderKnown(m_BlobFolder))
            firstState = m_BlobKnownFolderStart;
    }
    m_StateMachine.setInitialState(firstState);
    m_StateMachine.start();
    m_Running = true;
    return true;
}

void CWebDAV2::uploadBlob(QIODevice* src, const CTransferUrl2& dest)
{
    KL_CRITICAL_ASSERT(src);
    KL_CRITICAL_ASSERT(src && src->isOpen());
    KL_CRITICAL_ASSERT(src && !src->isSequential());
    KL_CRITICAL_ASSERT(!dest.getPath().endsWithSlash());
    const CPath path = dest.getPath();
    if (init(dest, path + CPath(QStringLiteral("_part")), path, src, eUploadBlob))
        m_Paths.insert(2, path + CPath(QStringLiteral(".part")));
}

void CWebDAV2::uploadBlob(const QByteArray& src, const CTransferUrl2& dest)
{
    KL_CRITICAL_ASSERT(src.length());
    KL_CRITICAL_ASSERT(!dest.getPath().endsWithSlash());
    const CPath path = dest.getPath();
    if (init(dest, path + CPath(QStringLiteral("_part")), path, nullptr, eUploadBlob)) {
        m_Data = src;
        m_Paths.insert(2, path + CPath(QStringLiteral(".part")));
    }
}

void CWebDAV2::uploadMessage(QIODevice* src, const CTransferUrl2& dest, const CTransferUrl2& temp, uint logPageSize)
{
    KL_CRITICAL_ASSERT(src);
    KL_CRITICAL_ASSERT(src && src->isOpen());
    KL_CRITICAL_ASSERT(src && !src->isSequential());
    KL_CRITICAL_ASSERT(!dest.getPath().endsWithSlash());
    if (init(dest, temp.getPath(), dest.getPath(), src, eUploadMessage))
        m_LogPageSize = logPageSize;
}

void CWebDAV2::uploadMessage(const QByteArray& src, const CTransferUrl2& dest, const CTransferUrl2& temp,
                             uint logPageSize)
{
    KL_CRITICAL_ASSERT(src.length());
    KL_CRITICAL_ASSERT(!dest.getPath().endsWithSlash());
    if (init(dest, temp.getPath(), dest.getPath(), nullptr, eUploadMessage)) {
        m_Data = src;
        m_LogPageSize = logPageSize;
    }
}

void CWebDAV2::download(const CTransferUrl2& src, CWebDAVImpl::CDownloadRange range)
{
    KL_CRITICAL_ASSERT(!src.getPath().endsWithSlash());
    if (init(src, src.getPath(), CPath(), nullptr, eDownload))
        m_Range = range;
}

void CWebDAV2::download(const CTransferUrl2& src, QIODevice* dest)
{
    KL_CRITICAL_ASSERT(!src.getPath().endsWithSlash());
    if (!dest) {
        KL_CRITICAL << "dest must me nonzero";
        emit requestFinished(true);
        criticalAssert("dest", __FILE__, __LINE__);
        return;
    }
    init(src, src.getPath(), CPath(), dest, eDownloadToDevice);
}

void CWebDAV2::move(const CTransferUrl2& src, const CTransferUrl2& dest)
{
    init(src, src.getPath(), dest.getPath(), nullptr, eMove);
}

void CWebDAV2::del(const CTransferUrl2& src)
{
    init(src, src.getPath(), CPath(), nullptr, eDelete);
}

void CWebDAV2::createDirectory(const CTransferUrl2& url)
{
    KL_CRITICAL_ASSERT(url.getPath().endsWithSlash());
    init(url, url.getPath(), CPath(), nullptr, eMkCol);
}

void CWebDAV2::exists(const CTransferUrl2& url)
{
    init(url, url.getPath(), CPath(), nullptr, eExists);
}

void CWebDAV2::uploadSupportForm(const CMultipartFormData& data, const CTransferUrl2& dest)
{
    if (init(dest, dest.getPath(), CPath(), nullptr, eUploadSupportForm))
        m_FormData = data;
}

void CWebDAV2::abort()
{
    if (m_Running)
        m_Impl->abort();
}

void CWebDAV2::success()
{
    KL_CRITICAL_ASSERT(!m_StateMachine.isRunning());
    KL_CRITICAL_ASSERT(m_Running);
    m_Running = false;
    if (m_Request == eUploadBlob)
        m_Impl->sharedConnection().rememberFolder(m_BlobFolder);
    emit requestFinished(false);
}

void CWebDAV2::fail()
{
    KL_CRITICAL_ASSERT(!m_StateMachine.isRunning());
    KL_CRITICAL_ASSERT(m_Running);
    // A file or folder that is not there is the answer a read or a check
    // asks for (the next free log slot on every poll): only the caller can
    // tell whether it is a fault.
    const bool notThere = getStatus().m_HttpStatus == 404
                          && (m_Request == eDownload || m_Request == eDownloadToDevice || m_Request == eExists);
    if (notThere)
        KL_DEBUG << identity() << "not found" << quoted(m_Paths.value(0).toString());
    else
        KL_CRITICAL << identity() << "failed" << quoted(m_Paths.value(0).toString());
    m_Running = false;
    emit requestFinished(true);
}

CWebDAV2::CRequestStatus CWebDAV2::getStatus() const
{
    const int networkError = m_Impl->getNetworkError();
    // Before any reply there is no status to read.
    const int status = networkError == 99 && !m_Running ? 0 : m_Impl->getHttpStatusCode();
    return CRequestStatus(networkError, status);
}

QByteArray CWebDAV2::getResponse() const
{
    return m_Impl->getResponseData();
}

QString CWebDAV2::getRawHeader(const QByteArray& name) const
{
    return m_Impl->getRawHeader(name);
}

QVariant CWebDAV2::getHeader(QNetworkRequest::KnownHeaders header) const
{
    return m_Impl->getHeader(header);
}

qint64 CWebDAV2::getRemoteSize(bool* ok) const
{
    bool parsed = false;
    qint64 size = 0;
    const QString range = m_Impl->getRawHeader("Content-Range");
    if (!range.isEmpty()) {
        const int slash = range.indexOf(QLatin1Char('/'));
        size = slash < 0 ? 0 : range.mid(slash + 1).trimmed().toLongLong(&parsed);
    } else {
        size = m_Impl->getRawHeader("Content-Length").trimmed().toLongLong(&parsed);
    }
    if (ok)
        *ok = parsed;
    return parsed ? size : 0;
}

uint CWebDAV2::getLogPageSize() const
{
    KL_CRITICAL_ASSERT(m_LogPageSize != 0);
    return m_LogPageSize;
}

CTransferUrl2 CWebDAV2::getUrl(int slot)
{
    CTransferUrl2 url = m_Url;
    url.setPath(m_Paths[slot]);
    return url;
}

void CWebDAV2::onDownloadProgress(qint64 bytes, qint64 total)
{
    bool ok = false;
    const qint64 remote = getRemoteSize(&ok);
    if (ok)
        emit downloadProgress(bytes + m_Range.m_Offset, remote);
    else
        emit downloadProgress(bytes, total);
}
