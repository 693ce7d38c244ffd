#include "ReaderWriter/HostServerCom/CWebDAV2_p.h"

#include <QBuffer>

#include "IniFile/CIniFileSettings.h"
#include "ReaderWriter/HostServerCom/CWebDAVDepotLayout.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
constexpr int kTimeoutError = 4;

bool is2xx(int status)
{
    return status >= 200 && status <= 299;
}

bool is4xx(int status)
{
    return status >= 400 && status <= 499;
}

CPath raised(CPath path, int levels)
{
    for (int i = 0; i < levels; ++i)
        path = path.parentPath();
    return path;
}

CTransferUrl2 withPath(CTransferUrl2 url, const CPath& path)
{
    url.setPath(path);
    return url;
}
} // namespace

CWebDavVerdict judgeWebDavReply(EWebDavReplyRule rule, bool error, int networkError, int httpStatus)
{
    if (!error && is2xx(httpStatus))
        return {EWebDavOutcome::eSucceeded, false};
    const bool timeOut = networkError == kTimeoutError;
    switch (rule) {
    case EWebDavReplyRule::eDefault:
        if (is4xx(httpStatus) || timeOut)
            return {EWebDavOutcome::eError, true};
        return {EWebDavOutcome::eFatal, true};
    case EWebDavReplyRule::eGet:
        if (httpStatus == 404)
            return {EWebDavOutcome::eFatal, true};
        if (is4xx(httpStatus) || timeOut)
            return {EWebDavOutcome::eError, true};
        return {EWebDavOutcome::eFatal, true};
    case EWebDavReplyRule::eMove:
        if (is4xx(httpStatus))
            return {EWebDavOutcome::eError, true};
        if (timeOut)
            return {EWebDavOutcome::eFatal, true};
        if (httpStatus == 500)
            return {EWebDavOutcome::eError, true};
        return {EWebDavOutcome::eFatal, true};
    case EWebDavReplyRule::eDelete:
        if (httpStatus == 404)
            return {EWebDavOutcome::eNotFound, true};
        if (is4xx(httpStatus) || timeOut)
            return {EWebDavOutcome::eError, true};
        return {EWebDavOutcome::eFatal, true};
    case EWebDavReplyRule::eExists:
        if (httpStatus == 404)
            return {EWebDavOutcome::eNotFound, false};
        if (is4xx(httpStatus) || timeOut)
            return {EWebDavOutcome::eError, true};
        return {EWebDavOutcome::eFatal, true};
    case EWebDavReplyRule::eLogPosition:
        if (httpStatus == 404)
            return {EWebDavOutcome::eMissing, true};
        if (is4xx(httpStatus) || timeOut)
            return {EWebDavOutcome::eError, true};
        return {EWebDavOutcome::eFatal, true};
    }
    return {EWebDavOutcome::eFatal, true};
}

// --- transfer step ---------------------------------------------------------

CWebDavTransferStep::CWebDavTransferStep(QSharedPointer<CWebDAVImpl> webDav, CWebDAV2* dav, int pathIndex,
                                         QState* parent)
    : CWebDavStep(std::move(webDav), parent)
    , m_Dav(dav)
    , m_PathIndex(pathIndex)
{
}

void CWebDavTransferStep::onEntry(QEvent* event)
{
    CWebDavStep::onEntry(event);
    m_WebDav->setRequestURL(m_Dav->getUrl(m_PathIndex).getUrl());
    startRequest();
}

void CWebDavTransferStep::counted(void (CWebDavTransferStep::*signal)())
{
    if (m_Retries-- <= 0)
        emit fatal();
    else
        emit(this->*signal)();
}

void CWebDavTransferStep::countedLater(void (CWebDavTransferStep::*signal)())
{
    QMetaObject::invokeMethod(this, [this, signal] { counted(signal); }, Qt::QueuedConnection);
}

void CWebDavTransferStep::emitVerdict(const CWebDavVerdict& verdict)
{
    switch (verdict.m_Outcome) {
    case EWebDavOutcome::eSucceeded:
        emit succeeded();
        return;
    case EWebDavOutcome::eError:
        counted(&CWebDavTransferStep::error);
        return;
    case EWebDavOutcome::eFatal:
        counted(&CWebDavTransferStep::fatal);
        return;
    case EWebDavOutcome::eNotFound:
        emitNotFound(verdict.m_Counted);
        return;
    case EWebDavOutcome::eMissing:
        emitMissing();
        return;
    }
}

void CWebDavTransferStep::onFinished(bool error)
{
    emitVerdict(judgeWebDavReply(m_Rule, error, m_WebDav->getNetworkError(), m_WebDav->getHttpStatusCode()));
}

// --- the kinds -------------------------------------------------------------

CWebDavGet::CWebDavGet(QSharedPointer<CWebDAVImpl> webDav, CWebDAV2* dav, int pathIndex, QState* parent)
    : CWebDavTransferStep(std::move(webDav), dav, pathIndex, parent)
{
    m_Rule = EWebDavReplyRule::eGet;
}

void CWebDavGet::startRequest()
{
    m_WebDav->get(m_Dav->getRange());
}

CWebDavPut::CWebDavPut(QSharedPointer<CWebDAVImpl> webDav, CWebDAV2* dav, int pathIndex, QState* parent)
    : CWebDavTransferStep(std::move(webDav), dav, pathIndex, parent)
{
}

void CWebDavPut::startRequest()
{
    QIODevice* dev = m_Dav->device();
    if (dev) {
        if (!dev->isOpen()) {
            criticalAssert("dev->isOpen()", __FILE__, __LINE__);
            countedLater(&CWebDavTransferStep::fatal);
            return;
        }
        dev->seek(0);
        m_WebDav->put(dev, true);
        return;
    }
    KL_CRITICAL_ASSERT(m_Dav->data().length());
    m_WebDav->put(m_Dav->data(), true);
}

void CWebDavPut::onFinished(bool error)
{
    QIODevice* dev = m_Dav->device();
    if (dev && !dev->isOpen())
        criticalAssert("dev->isOpen()", __FILE__, __LINE__);
    CWebDavTransferStep::onFinished(error);
}

CWebDavMove::CWebDavMove(QSharedPointer<CWebDAVImpl> webDav, CWebDAV2* dav, int pathIndex, QState* parent)
    : CWebDavTransferStep(std::move(webDav), dav, pathIndex, parent)
{
    m_Rule = EWebDavReplyRule::eMove;
    m_Retries = 6;
}

void CWebDavMove::startRequest()
{
    m_WebDav->move(m_Dav->getUrl(1).getUrl(), false);
}

CWebDavMkCol::CWebDavMkCol(QSharedPointer<CWebDAVImpl> webDav, CWebDAV2* dav, int pathIndex, int levels,
                           QState* parent)
    : CWebDavTransferStep(std::move(webDav), dav, pathIndex, parent)
    , m_Levels(levels)
{
}

void CWebDavMkCol::startRequest()
{
    const CTransferUrl2 url = m_Dav->getUrl(m_PathIndex);
    m_WebDav->setRequestURL(withPath(url, raised(url.getPath(), m_Levels)).getUrl());
    m_WebDav->mkcol();
}

void CWebDavMkCol::onFinished(bool error)
{
    // Making a missing parent folder: when another writer made it meanwhile
    // it is there, which is all that was asked.
    if (m_Levels > 0 && m_WebDav->getHttpStatusCode() == 405) {
        emit succeeded();
        return;
    }
    // A server refuses the second of two MKCOLs of one folder that arrive at
    // once; asked again, it tells that the folder is there.
    if (m_Levels > 0 && m_WebDav->getHttpStatusCode() == 403) {
        countedOwn(&CWebDavMkCol::retry);
        return;
    }
    CWebDavTransferStep::onFinished(error);
}

CWebDavDelete::CWebDavDelete(QSharedPointer<CWebDAVImpl> webDav, CWebDAV2* dav, int pathIndex, QState* parent)
    : CWebDavTransferStep(std::move(webDav), dav, pathIndex, parent)
{
    m_Rule = EWebDavReplyRule::eDelete;
}

void CWebDavDelete::startRequest()
{
    m_WebDav->del();
}

void CWebDavDelete::emitNotFound(bool)
{
    countedOwn(&CWebDavDelete::notFound);
}

CWebDavExists::CWebDavExists(QSharedPointer<CWebDAVImpl> webDav, CWebDAV2* dav, int pathIndex, QState* parent,
                             bool untilGone)
    : CWebDavTransferStep(std::move(webDav), dav, pathIndex, parent)
    , m_UntilGone(untilGone)
{
    m_Rule = EWebDavReplyRule::eExists;
}

void CWebDavExists::startRequest()
{
    m_WebDav->propfind(ePropfindAll, 0);
}

void CWebDavExists::emitNotFound(bool)
{
    emit notFound();
}

void CWebDavExists::onFinished(bool error)
{
    const CWebDavVerdict verdict =
        judgeWebDavReply(m_Rule, error, m_WebDav->getNetworkError(), m_WebDav->getHttpStatusCode());
    if (verdict.m_Outcome != EWebDavOutcome::eSucceeded) {
        emitVerdict(verdict);
        return;
    }
    if (!m_Dav->getPath(m_PathIndex).endsWithSlash()) {
        const QByteArray body = m_WebDav->getResponseData();
        if (!body.isEmpty()) {
            QByteArray result;
            QBuffer output(&result);
            const bool ok = CWebDAVDepotLayout::runXQuery(
                body, QStringLiteral("doc($xml)/*:multistatus/*:response/*:propstat/*:prop/*:getcontentlength/text()"),
                &output);
            bool number = false;
            const qint64 length = QString::fromUtf8(result).trimmed().toLongLong(&number);
            if (ok && number) {
                KL_DEBUG << m_Dav->identity() << length;
                m_Dav->setContentLength(length);
            }
        }
    }
    if (m_UntilGone)
        counted(&CWebDavTransferStep::succeeded);
    else
        emit succeeded();
}

CWebDavCheckHeader::CWebDavCheckHeader(QSharedPointer<CWebDAVImpl> webDav, CWebDAV2* dav, int pathIndex,
                                       QState* parent)
    : CWebDavTransferStep(std::move(webDav), dav, pathIndex, parent)
{
}

namespace
{
QByteArray localHead(CWebDAV2* dav, qint64* localLength)
{
    QIODevice* device = dav->device();
    if (device) {
        *localLength = device->size();
        const qint64 pos = device->pos();
        device->seek(0);
        const QByteArray head = device->read(50);
        device->seek(pos);
        return head;
    }
    *localLength = dav->data().size();
    return dav->data().left(50);
}
} // namespace

void CWebDavCheckHeader::startRequest()
{
    qint64 size = 0;
    if (m_Dav->device()) {
        KL_CRITICAL_ASSERT(m_Dav->device()->isOpen());
        KL_CRITICAL_ASSERT(m_Dav->device()->size() > 0);
        size = m_Dav->device()->size();
    } else {
        KL_CRITICAL_ASSERT(m_Dav->data().length());
        size = m_Dav->data().length();
    }
    m_WebDav->get(0, qMin<qint64>(size, 50));
}

void CWebDavCheckHeader::onFinished(bool error)
{
    const int status = m_WebDav->getHttpStatusCode();
    if (error || !is2xx(status)) {
        if (is4xx(status) || m_WebDav->getNetworkError() == kTimeoutError)
            counted(&CWebDavTransferStep::error);
        else
            counted(&CWebDavTransferStep::fatal);
        return;
    }
    const QByteArray remote = m_WebDav->getResponseData().left(50);
    qint64 localLength = 0;
    const QByteArray local = localHead(m_Dav, &localLength);
    KL_CRITICAL_ASSERT(local.length());
    bool ok = false;
    const qint64 remoteSize = m_Dav->getRemoteSize(&ok);
    if (!ok) {
        KL_CRITICAL << "unable to get complete remote size";
    }
    // The first bytes alone pass a file cut short after them: the size the
    // server reports for the whole file must be the size sent. Only a full
    // answer or a range with its total tells that size.
    const bool sizeKnown = ok && (status == 200 || !m_WebDav->getRawHeader("Content-Range").isEmpty());
    if (remote == local && sizeKnown && remoteSize != localLength) {
        KL_CRITICAL << m_Dav->identity() << "Check Size Failed. expected:" << localLength << "got" << remoteSize;
        countedOwn(&CWebDavCheckHeader::mismatch);
        return;
    }
    if (remote == local) {
        emit succeeded();
        return;
    }
    KL_CRITICAL << m_Dav->identity() << "Check Header Failed.\nexpected:" << quoted(QString::fromLatin1(local.toHex()))
                << "\ngot:" << quoted(QString::fromLatin1(remote.toHex())) << "\nlength: exp:" << localLength << "got"
                << remoteSize;
    // Bytes that read back wrong are a damaged upload, whatever the size says.
    countedOwn(&CWebDavCheckHeader::mismatch);
}

CWebDavGetBlob::CWebDavGetBlob(QSharedPointer<CWebDAVImpl> webDav, CWebDAV2* dav, int pathIndex, QState* parent)
    : CWebDavTransferStep(std::move(webDav), dav, pathIndex, parent)
{
}

void CWebDavGetBlob::startRequest()
{
    CWebDAVImpl::CDownloadRange range = m_Dav->getRange();
    CIniFileSettings* settings = CIniFileSettings::instance();
    if (settings->getUseBlocks()) {
        const qint64 block = qint64(settings->getBlockSize());
        if (range.m_Length == 0 || range.m_Length > block)
            range.m_Length = block;
    }
    QIODevice* device = m_Dav->device();
    m_SizeBefore = device ? device->size() : 0;
    range.m_Offset = m_SizeBefore;
    m_Dav->setRange(range);
    m_Sent = range;
    if (!device || !device->isOpen()) {
        countedLater(&CWebDavTransferStep::fatal);
        return;
    }
    m_WebDav->get(range, device);
}

void CWebDavGetBlob::restart()
{
    QIODevice* device = m_Dav->device();
    device->close();
    if (!device->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        counted(&CWebDavTransferStep::fatal);
        return;
    }
    m_Dav->setRange(CWebDAVImpl::CDownloadRange());
    countedOwn(&CWebDavGetBlob::retry);
}

void CWebDavGetBlob::onFinished(bool error)
{
    QIODevice* device = m_Dav->device();
    if (!device || !device->isOpen()) {
        counted(&CWebDavTransferStep::fatal);
        return;
    }
    bool known = false;
    const qint64 remote = m_Dav->getRemoteSize(&known);
    const qint64 size = device->size();
    if (m_Sent.m_Offset != 0 || m_Sent.m_Length != 0) {
        KL_DEBUG << "target: " << (known ? "true" : "false") << remote << "current:" << size;
    }
    const int status = m_WebDav->getHttpStatusCode();
    bool goOn = false;
    if (!(error && m_WebDav->getNetworkError() != kTimeoutError) && is2xx(status)) {
        if (m_Sent.m_Offset == 0 && m_Sent.m_Length == 0) {
            emit succeeded();
            return;
        }
        if (!known) {
            restart();
            return;
        }
        if (size == remote) {
            emit succeeded();
            return;
        }
        if (size > remote) {
            KL_DEBUG << "more data, than expected";
            restart();
            return;
        }
        KL_DEBUG << "will rety";
        goOn = true;
    } else {
        // Nothing to resume from where the file is not there: the bytes that
        // arrived earlier stay for a later request.
        if (status < 400 || status > 499 || status == 404) {
            counted(&CWebDavTransferStep::fatal);
            return;
        }
        if (known && remote < size) {
            restart();
            return;
        }
        if (!(status == 416 && known)) {
            restart();
            return;
        }
        goOn = true;
    }
    if (goOn) {
        m_Dav->setRange(CWebDAVImpl::CDownloadRange(m_Sent.m_Offset, remote - size));
        // A block that brought bytes is progress, not a failure: only a
        // request that added nothing draws on the budget.
        if (size > m_SizeBefore)
            emit retry();
        else
            countedOwn(&CWebDavGetBlob::retry);
    }
}

CWebDavParentFolderExists::CWebDavParentFolderExists(QSharedPointer<CWebDAVImpl> webDav, CWebDAV2* dav,
                                                     int pathIndex, QState* parent)
    : CWebDavTransferStep(std::move(webDav), dav, pathIndex, parent)
{
}

void CWebDavParentFolderExists::startRequest()
{
    const CTransferUrl2 url = m_Dav->getUrl(m_PathIndex);
    m_WebDav->setRequestURL(withPath(url, url.getPath().parentPath()).getUrl());
    m_WebDav->propfind(ePropfindAll, 0);
}

CWebDavPostMultipart::CWebDavPostMultipart(QSharedPointer<CWebDAVImpl> webDav, CWebDAV2* dav, int pathIndex,
                                           QState* parent)
    : CWebDavTransferStep(std::move(webDav), dav, pathIndex, parent)
{
}

void CWebDavPostMultipart::startRequest()
{
    m_WebDav->post(m_Dav->formData());
}

CWebDavUpdateLogPos::CWebDavUpdateLogPos(QSharedPointer<CWebDAVImpl> webDav, CWebDAV2* dav, int pathIndex,
                                         QState* parent)
    : CWebDavTransferStep(std::move(webDav), dav, pathIndex, parent)
{
    m_Rule = EWebDavReplyRule::eLogPosition;
}

void CWebDavUpdateLogPos::startRequest()
{
    const CTransferUrl2 url = m_Dav->getUrl(m_PathIndex);
    m_WebDav->setRequestURL(withPath(url, url.getPath().parentPath()).getUrl());
    m_WebDav->propfind(ePropfindDisplayName, 1);
}

void CWebDavUpdateLogPos::emitMissing()
{
    countedOwn(&CWebDavUpdateLogPos::missing);
}

void CWebDavUpdateLogPos::onFinished(bool error)
{
    const CWebDavVerdict verdict =
        judgeWebDavReply(m_Rule, error, m_WebDav->getNetworkError(), m_WebDav->getHttpStatusCode());
    if (verdict.m_Outcome != EWebDavOutcome::eSucceeded) {
        emitVerdict(verdict);
        return;
    }
    CPath target = m_Dav->getPath(m_PathIndex);
    const CWebDAVDepotLayout::TPositionOutcome outcome =
        CWebDAVDepotLayout::applyPositionRule(m_WebDav->getResponseData(), target, m_Dav->getLogPageSize());
    m_Dav->setPath(m_PathIndex, target);
    if (outcome == CWebDAVDepotLayout::eSamePage)
        emit succeeded();
    else
        emit logPageIncremented();
}

// --- stages ----------------------------------------------------------------

CWebDavTransferStage::CWebDavTransferStage(QState* parent)
    : QState(parent)
{
}

QFinalState* CWebDavTransferStage::addFinal(void (CWebDavTransferStage::*signal)())
{
    auto* final = new QFinalState(this);
    if (!connect(final, &QState::entered, this, signal))
        klThrowAssert("ok", __FILE__, __LINE__);
    return final;
}

void CWebDavTransferStage::reset()
{
    for (CWebDavTransferStep* step : findChildren<CWebDavTransferStep*>())
        step->resetRetries();
    for (CWebDavTransferStage* stage : findChildren<CWebDavTransferStage*>())
        stage->reset();
}

CWebDavSleepStage::CWebDavSleepStage(int delay, QState* parent)
    : CWebDavTransferStage(parent)
    , m_Delay(delay)
{
    m_Timer.setSingleShot(true);
    if (!connect(&m_Timer, &QTimer::timeout, this, &CWebDavTransferStage::succeeded))
        klThrowAssert("ok", __FILE__, __LINE__);
}

void CWebDavSleepStage::reset()
{
    m_Count = 0;
}

void CWebDavSleepStage::onEntry(QEvent* event)
{
    CWebDavTransferStage::onEntry(event);
    m_Timer.start(m_Count * m_Count * m_Delay);
    ++m_Count;
}

void CWebDavSleepStage::onExit(QEvent* event)
{
    m_Timer.stop();
    CWebDavTransferStage::onExit(event);
}

CWebDavCheckUploadStage::CWebDavCheckUploadStage(CWebDAV2* dav, int pathIndex, QSharedPointer<CWebDAVImpl> webDav,
                                                 QState* parent)
    : CWebDavTransferStage(parent)
    , m_Dav(dav)
{
    m_Succeeded = addFinal(&CWebDavTransferStage::succeeded);
    m_Error = addFinal(&CWebDavTransferStage::error);
    m_Fatal = addFinal(&CWebDavTransferStage::fatal);
    auto* sizeCompare = new QFinalState(this);
    if (!connect(sizeCompare, &QState::entered, this, &CWebDavCheckUploadStage::onPropfindFinished))
        klThrowAssert("ok", __FILE__, __LINE__);
    auto* header = new CWebDavCheckHeader(webDav, dav, pathIndex, this);
    auto* exists = new CWebDavExists(webDav, dav, pathIndex, this);
    addWebDavTransition(header, header, &CWebDavTransferStep::succeeded, m_Succeeded);
    addWebDavTransition(header, header, &CWebDavTransferStep::error, exists);
    addWebDavTransition(header, header, &CWebDavTransferStep::fatal, m_Fatal);
    addWebDavTransition(header, header, &CWebDavCheckHeader::mismatch, m_Error);
    addWebDavTransition(exists, exists, &CWebDavTransferStep::succeeded, sizeCompare);
    addWebDavTransition(exists, exists, &CWebDavTransferStep::error, exists);
    addWebDavTransition(exists, exists, &CWebDavTransferStep::fatal, m_Fatal);
    addWebDavTransition(exists, exists, &CWebDavExists::notFound, m_Error);
    setInitialState(header);
}

void CWebDavCheckUploadStage::onPropfindFinished()
{
    const qint64 remote = m_Dav->getContentLength();
    const qint64 local = m_Dav->device() ? m_Dav->device()->size() : m_Dav->data().size();
    if (remote > 0 && remote == local)
        emit succeeded();
    else
        emit error();
}

CWebDavDeleteStage::CWebDavDeleteStage(CWebDAV2* dav, int pathIndex, QSharedPointer<CWebDAVImpl> webDav,
                                       QState* parent)
    : CWebDavTransferStage(parent)
{
    m_Succeeded = addFinal(&CWebDavTransferStage::succeeded);
    m_Error = addFinal(&CWebDavTransferStage::error);
    m_Fatal = addFinal(&CWebDavTransferStage::fatal);
    auto* del = new CWebDavDelete(webDav, dav, pathIndex, this);
    auto* sleep = new CWebDavSleepStage(CWebDAV2::sleepUnit(), this);
    auto* exists = new CWebDavExists(webDav, dav, pathIndex, this, true);
    addWebDavTransition(del, del, &CWebDavTransferStep::succeeded, sleep);
    addWebDavTransition(del, del, &CWebDavTransferStep::error, m_Error);
    addWebDavTransition(del, del, &CWebDavTransferStep::fatal, m_Fatal);
    addWebDavTransition(del, del, &CWebDavDelete::notFound, m_Succeeded);
    addWebDavTransition(sleep, sleep, &CWebDavTransferStage::succeeded, exists);
    addWebDavTransition(exists, exists, &CWebDavTransferStep::succeeded, sleep);
    addWebDavTransition(exists, exists, &CWebDavTransferStep::error, m_Error);
    addWebDavTransition(exists, exists, &CWebDavTransferStep::fatal, m_Fatal);
    addWebDavTransition(exists, exists, &CWebDavExists::notFound, m_Succeeded);
    setInitialState(del);
}

CWebDavCheckFolderStage::CWebDavCheckFolderStage(CWebDAV2* dav, int pathIndex, QSharedPointer<CWebDAVImpl> webDav,
                                                 int levels, QState* parent)
    : CWebDavTransferStage(parent)
{
    m_Succeeded = addFinal(&CWebDavTransferStage::succeeded);
    m_Error = addFinal(&CWebDavTransferStage::error);
    m_Fatal = addFinal(&CWebDavTransferStage::fatal);
    QFinalState* created = addFinal(&CWebDavTransferStage::created);
    auto* parentExists = new CWebDavParentFolderExists(webDav, dav, pathIndex, this);
    QList<CWebDavMkCol*> mkcols;
    for (int i = 1; i <= levels; ++i)
        mkcols.append(new CWebDavMkCol(webDav, dav, pathIndex, i, this));
    addWebDavTransition(parentExists, parentExists, &CWebDavTransferStep::succeeded, m_Succeeded);
    addWebDavTransition(parentExists, parentExists, &CWebDavTransferStep::error,
                        levels > 0 ? static_cast<QAbstractState*>(mkcols.first()) : m_Error);
    addWebDavTransition(parentExists, parentExists, &CWebDavTransferStep::fatal, m_Fatal);
    for (int i = 1; i <= levels; ++i) {
        CWebDavMkCol* mkcol = mkcols.at(i - 1);
        addWebDavTransition(mkcol, mkcol, &CWebDavTransferStep::succeeded,
                            i == 1 ? static_cast<QAbstractState*>(created) : mkcols.at(i - 2));
        addWebDavTransition(mkcol, mkcol, &CWebDavTransferStep::error,
                            i < levels ? static_cast<QAbstractState*>(mkcols.at(i)) : m_Error);
        addWebDavTransition(mkcol, mkcol, &CWebDavTransferStep::fatal, m_Fatal);
        addWebDavTransition(mkcol, mkcol, &CWebDavMkCol::retry, mkcol);
    }
    setInitialState(parentExists);
}

CWebDavEndOfLogStage::CWebDavEndOfLogStage(CWebDAV2* dav, int pathIndex, QSharedPointer<CWebDAVImpl> webDav,
                                           QState* parent)
    : CWebDavTransferStage(parent)
{
    m_Succeeded = addFinal(&CWebDavTransferStage::succeeded);
    m_Error = addFinal(&CWebDavTransferStage::error);
    m_Fatal = addFinal(&CWebDavTransferStage::fatal);
    auto* logPos = new CWebDavUpdateLogPos(webDav, dav, pathIndex, this);
    auto* folder = new CWebDavCheckFolderStage(dav, pathIndex, webDav, 2, this);
    addWebDavTransition(logPos, logPos, &CWebDavTransferStep::succeeded, m_Succeeded);
    addWebDavTransition(logPos, logPos, &CWebDavTransferStep::error, m_Error);
    addWebDavTransition(logPos, logPos, &CWebDavTransferStep::fatal, m_Fatal);
    addWebDavTransition(logPos, logPos, &CWebDavUpdateLogPos::missing, folder);
    addWebDavTransition(logPos, logPos, &CWebDavUpdateLogPos::logPageIncremented, logPos);
    addWebDavTransition(folder, folder, &CWebDavTransferStage::succeeded, m_Succeeded);
    addWebDavTransition(folder, folder, &CWebDavTransferStage::error, m_Error);
    addWebDavTransition(folder, folder, &CWebDavTransferStage::fatal, m_Fatal);
    addWebDavTransition(folder, folder, &CWebDavTransferStage::created, m_Succeeded);
    setInitialState(logPos);
}
