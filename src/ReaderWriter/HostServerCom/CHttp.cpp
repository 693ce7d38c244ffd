#include "ReaderWriter/HostServerCom/CHttp.h"

#include <QTimer>
#include <climits>

#include "IniFile/CIniFileSettings.h"
#include "ReaderWriter/HostServerCom/CHostServerTransferData.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

KL_REGISTER_PROTOTYPE(CHttp)

CHttp::CHttp() = default;

CHttp::CHttp(const CHttp& other)
    : CPrototype<CHttp, 0, AProtocol, AProtocol>(other)
{
}

CHttp::~CHttp()
{
    doCleanup();
}

bool CHttp::initialize()
{
    makeNetworkAccessManager();
    m_TimeOut = CIniFileSettings::instance()->getTimeout();
    return true;
}

void CHttp::makeNetworkAccessManager()
{
    m_NetworkAccessManager = new QNetworkAccessManager();
    const bool connRes = connect(m_NetworkAccessManager, &QNetworkAccessManager::finished, this, &CHttp::onFinish);
    if (!connRes)
        klThrowAssert("connRes", __FILE__, __LINE__);
}

void CHttp::doCleanup()
{
    stopTimer();
    IGuardedEmit::releaseConnection(m_TransferData);
    m_TransferData = nullptr;
    dropReply(m_LoginReply);
    dropReply(m_DownloadReply);
    dropReply(m_UploadReply);
    dropReply(m_PingReply);
    dropReply(m_RemoveReply);
    dropReply(m_DeleteReply);
    dropReply(m_CreateSpaceReply);
    dropReply(m_MoveReply);
    dropReply(m_PostReply);
    if (m_NetworkAccessManager) {
        disconnect(m_NetworkAccessManager, nullptr, this, nullptr);
        m_NetworkAccessManager->deleteLater();
        m_NetworkAccessManager = nullptr;
    }
}

void CHttp::dropReply(QNetworkReply*& field)
{
    if (!field)
        return;
    disconnect(field, nullptr, this, nullptr);
    field->deleteLater();
    field = nullptr;
}

void CHttp::setProxy(const QNetworkProxy& proxy)
{
    if (m_NetworkAccessManager)
        m_NetworkAccessManager->setProxy(proxy);
}

bool CHttp::isVerificationUnsupported(const QString& /*host*/, const QString& /*scheme*/) const
{
    return false;
}

bool CHttp::setTransferData(ITransferData* transferData)
{
    if (!transferData) {
        criticalAssert("transferData", __FILE__, __LINE__);
        return false;
    }
    if (transferData->getType() != ITransferData::eHostServer) {
        criticalAssert("(transferData->getType() == ITransferData::eHostServer)", __FILE__, __LINE__);
        // The caller handed its hold over; a refused object must not linger.
        if (transferData != m_TransferData)
            IGuardedEmit::releaseConnection(transferData);
        return false;
    }
    if (transferData != m_TransferData) {
        IGuardedEmit::releaseConnection(m_TransferData);
        m_TransferData = transferData;
    }
    return true;
}

bool CHttp::checkAndCorrectRestoreID(CTransferUrl2& url, bool required)
{
    const bool logLayout = url.getType() == CTransferUrl2::eKL2 || url.getType() == CTransferUrl2::eKLP;
    if (required && logLayout)
        return url.getRestoreID() > 0;
    url.removeRestoreID();
    return true;
}

void CHttp::restartTimer(int interval)
{
    if (m_ActualTimerID != 0)
        killTimer(m_ActualTimerID);
    m_ActualTimerID = startTimer(interval);
}

void CHttp::stopTimer()
{
    if (m_ActualTimerID != 0) {
        killTimer(m_ActualTimerID);
        m_ActualTimerID = 0;
    }
}

void CHttp::setUserAgent(QNetworkRequest& request)
{
    const QByteArray agent = CIniFileSettings::instance()->getUserAgent();
    if (!agent.isEmpty())
        request.setRawHeader("User-Agent", agent);
}

void CHttp::beginRequest()
{
    m_ErrorOccurred = false;
    m_RequestAborted = false;
    if (!m_Resending)
        m_RedirectCount = 0;
}

void CHttp::refuse(const char* condition, int line)
{
    criticalAssert(condition, __FILE__, line);
    failLater(eUnknownError);
}

bool CHttp::prepareUrl(CTransferUrl2& url, TRestoreRule rule, const char* ruleText)
{
    if (rule != eRestoreIDLeftAlone && !checkAndCorrectRestoreID(url, rule == eRestoreIDRequired)) {
        refuse(ruleText, __LINE__);
        return false;
    }
    url.setRequestID(QString());
    if (!url.isValid()) {
        refuse("url.isValid()", __LINE__);
        return false;
    }
    return true;
}

bool CHttp::takeTransferData(ITransferData* transferData)
{
    if (!setTransferData(transferData)) {
        refuse("res", __LINE__);
        return false;
    }
    return true;
}

bool CHttp::openRequest(CTransferUrl2& url, TRestoreRule rule, const char* ruleText, TKeptUrl kept, const char* name,
                        QNetworkRequest& request)
{
    if (!prepareUrl(url, rule, ruleText))
        return false;
    if (!(kept == eKeptWhileResending ? m_Resending : m_Redirected))
        m_TransferURL = url;
    KL_DEBUG << name << url;
    request = buildRequest(url);
    return true;
}

bool CHttp::prepareUpload(quint64 seekPos, quint64 length, const CTransferUrl2& url, bool hasSource,
                          QNetworkRequest& request)
{
    m_SeekPos = seekPos;
    m_RequestLength = length;
    beginRequest();
    if (!hasSource) {
        refuse("source", __LINE__);
        return false;
    }
    CTransferUrl2 requestUrl(url);
    if (!openRequest(requestUrl, eRestoreIDRequired, "checkAndCorrectRestoreID(url, true)", eKeptUntilRedirected,
                     "upload", request))
        return false;
    setSessionHeaders(request);
    const QByteArray md5 = static_cast<CHostServerTransferData*>(m_TransferData)->m_MD5Check;
    if (!md5.isEmpty()) {
        const QByteArray hex = md5.toHex();
        KL_DEBUG << "Hash " << quoted(QString::fromLatin1(hex));
        request.setRawHeader("Y3MD5Check", hex);
    }
    if (seekPos != 0)
        request.setRawHeader("Seek-Pos", QByteArray::number(seekPos));
    else if (length == 0)
        request.setRawHeader("Seek-Pos", "EOF");
    request.setRawHeader("Connection", "Close");
    setOctetStream(request);
    setUserAgent(request);
    return true;
}

QNetworkRequest CHttp::buildRequest(const CTransferUrl2& url) const
{
    QUrl wire = url.getUrl();
    wire.setUserInfo(QString());
    return QNetworkRequest(wire);
}

void CHttp::setSessionHeaders(QNetworkRequest& request) const
{
    const auto* data = static_cast<const CHostServerTransferData*>(m_TransferData);
    request.setRawHeader("Y3Session", data->m_Session);
    request.setRawHeader("Y3KeyCode", data->m_KeyCode);
}

void CHttp::setOctetStream(QNetworkRequest& request) const
{
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
}

void CHttp::send(QNetworkReply*& field, const QByteArray& verb, const QNetworkRequest& request, const QByteArray& body,
                 QIODevice* device, bool withProgress, bool pingErrors)
{
    if (field) {
        // An older request of the same kind that nobody waits for any more:
        // none of its signals may reach the new one.
        QNetworkReply* older = field;
        field = nullptr;
        disconnect(older, nullptr, this, nullptr);
        older->abort();
        older->deleteLater();
    }
    QNetworkReply* reply = nullptr;
    if (verb == "GET")
        reply = m_NetworkAccessManager->get(request);
    else if (verb == "PUT")
        reply = device ? m_NetworkAccessManager->put(request, device) : m_NetworkAccessManager->put(request, body);
    else
        reply = m_NetworkAccessManager->post(request, body);
    bool connRes = pingErrors ? bool(connect(reply, &QNetworkReply::errorOccurred, this, &CHttp::onPingError))
                              : bool(connect(reply, &QNetworkReply::errorOccurred, this, &CHttp::onError));
    if (connRes && withProgress)
        connRes = connect(reply, &QNetworkReply::uploadProgress, this, &CHttp::onTransferProgress);
    if (connRes)
        connRes = connect(reply, &QNetworkReply::downloadProgress, this, &CHttp::onReplyProgress);
    if (!connRes)
        klThrowAssert("connRes", __FILE__, __LINE__);
    field = reply;
    restartTimer(int(qMin<quint64>(m_TimeOut, INT_MAX)));
}

void CHttp::login(const CTransferUrl2& url)
{
    beginRequest();
    CTransferUrl2 requestUrl(url);
    QNetworkRequest request;
    // A log-in sent again to a redirect target keeps the depot address, whose
    // password the key codes need.
    if (!openRequest(requestUrl, eRestoreIDRequired, "checkAndCorrectRestoreID(url, true)", eKeptWhileResending,
                     "login", request))
        return;
    setOctetStream(request);
    setUserAgent(request);
    send(m_LoginReply, "POST", request, QByteArrayLiteral("LOGIN"), nullptr, false, false);
}

void CHttp::download(quint64 seekPos, quint64 maximumLength, const CTransferUrl2& url, bool useRange)
{
    m_SeekPos = seekPos;
    m_RequestLength = maximumLength;
    beginRequest();
    CTransferUrl2 requestUrl(url);
    const bool outsideRedirect = m_Redirected && !m_InternalRedirect;
    const bool hostServerItems = !useRange && !outsideRedirect;
    if (hostServerItems) {
        requestUrl.setSeekPos(seekPos);
        requestUrl.setMaximumLength(maximumLength);
    }
    QNetworkRequest request;
    if (!openRequest(requestUrl, hostServerItems ? eRestoreIDRequired : eRestoreIDLeftAlone,
                     "checkAndCorrectRestoreID(url, true)", eKeptUntilRedirected, "download", request))
        return;
    if (!useRange) {
        request.setRawHeader("Seek-Pos", QByteArray::number(seekPos));
        request.setRawHeader("Maximum-Length", QByteArray::number(maximumLength));
    }
    if (useRange || outsideRedirect) {
        // An open range when no length is given: the rest of the object.
        const QByteArray last = maximumLength == 0 ? QByteArray() : QByteArray::number(seekPos + maximumLength - 1);
        request.setRawHeader("Range", "bytes=" + QByteArray::number(seekPos) + '-' + last);
    }
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    if (m_RedirectErrorCount < 3)
        request.setRawHeader("Redirect", "T");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Connection", "keep-alive");
    setUserAgent(request);
    send(m_DownloadReply, "GET", request, QByteArray(), nullptr, true, false);
    if (m_DownloadReply)
        m_DownloadReply->setProperty(kAskedLengthProperty, maximumLength);
}

void CHttp::upload(quint64 seekPos, quint64 length, const CTransferUrl2& url, ITransferData* transferData,
                   const QByteArray& data)
{
    if (!takeTransferData(transferData))
        return;
    m_UploadData = data;
    m_UploadDevice.clear();
    QNetworkRequest request;
    if (!prepareUpload(seekPos, length, url, true, request))
        return;
    send(m_UploadReply, "PUT", request, data, nullptr, true, false);
}

void CHttp::upload(quint64 seekPos, quint64 length, const CTransferUrl2& url, ITransferData* transferData,
                   QSharedPointer<QIODevice> source)
{
    if (!takeTransferData(transferData))
        return;
    m_UploadDevice = source;
    QNetworkRequest request;
    if (!prepareUpload(seekPos, length, url, bool(source), request))
        return;
    // A device sent again to a redirect target starts from its beginning.
    if (!source->isSequential())
        source->seek(0);
    send(m_UploadReply, "PUT", request, QByteArray(), source.data(), true, false);
}

void CHttp::uploadPerPost(const CTransferUrl2& url, const QByteArray& body)
{
    m_UploadData = body;
    beginRequest();
    CTransferUrl2 requestUrl(url);
    QNetworkRequest request;
    if (!openRequest(requestUrl, eRestoreIDLeftAlone, "", eKeptUntilRedirected, "uploadPerPost", request))
        return;
    request.setRawHeader("Connection", "Close");
    setOctetStream(request);
    setUserAgent(request);
    send(m_PostReply, "POST", request, body, nullptr, false, false);
}

void CHttp::ping(const CTransferUrl2& url, const QByteArray& body)
{
    CTransferUrl2 requestUrl(url);
    checkAndCorrectRestoreID(requestUrl, false);
    requestUrl.setRequestID(QString());
    if (!requestUrl.isValid()) {
        criticalAssert("url.isValid()", __FILE__, __LINE__);
        // A ping reports its failures as a proxy error.
        QTimer::singleShot(0, this, [this] { emit doProxyError(QNetworkReply::ProtocolUnknownError); });
        return;
    }
    if (!m_Resending)
        m_TransferURL = requestUrl;
    KL_DEBUG << "ping" << requestUrl;
    beginRequest();
    QNetworkRequest request = buildRequest(requestUrl);
    setUserAgent(request);
    if (body.isEmpty()) {
        send(m_PingReply, "GET", request, QByteArray(), nullptr, false, true);
    } else {
        setOctetStream(request);
        send(m_PingReply, "POST", request, body, nullptr, false, true);
    }
}

void CHttp::del(const CTransferUrl2& url, ITransferData* transferData)
{
    if (!takeTransferData(transferData))
        return;
    beginRequest();
    CTransferUrl2 requestUrl(url);
    QNetworkRequest request;
    if (!openRequest(requestUrl, eRestoreIDRequired, "checkAndCorrectRestoreID(url, true)", eKeptUntilRedirected,
                     "del", request))
        return;
    setSessionHeaders(request);
    request.setRawHeader("Connection", "keep-alive");
    setOctetStream(request);
    setUserAgent(request);
    send(m_DeleteReply, "POST", request, QByteArrayLiteral("REMOVE"), nullptr, false, false);
}

void CHttp::deleteDirectory(const CTransferUrl2& url, ITransferData* transferData)
{
    if (!takeTransferData(transferData))
        return;
    beginRequest();
    CTransferUrl2 requestUrl(url);
    QNetworkRequest request;
    if (!openRequest(requestUrl, eRestoreIDRemoved, "checkAndCorrectRestoreID(url, false)", eKeptUntilRedirected,
                     "deleteDirectory", request))
        return;
    setSessionHeaders(request);
    request.setRawHeader("Connection", "keep-alive");
    setOctetStream(request);
    KL_DEBUG << "deleting directory ..." << requestUrl;
    setUserAgent(request);
    send(m_RemoveReply, "POST", request, QByteArrayLiteral("DELETE"), nullptr, false, false);
}

void CHttp::createSpace(const CTransferUrl2& url, ITransferData* transferData, const QByteArray& body)
{
    // A new space has no session yet.
    IGuardedEmit::releaseConnection(transferData);
    m_UploadData = body;
    beginRequest();
    CTransferUrl2 requestUrl(url);
    QNetworkRequest request;
    if (!openRequest(requestUrl, eRestoreIDRemoved, "checkAndCorrectRestoreID(url, false)", eKeptWhileResending,
                     "createSpace", request))
        return;
    request.setRawHeader("Connection", "keep-alive");
    setOctetStream(request);
    setUserAgent(request);
    send(m_CreateSpaceReply, "POST", request, body, nullptr, false, false);
}

void CHttp::move(const CTransferUrl2& source, const CTransferUrl2& destination, int /*unused*/, bool /*directory*/,
                 ITransferData* transferData)
{
    if (!takeTransferData(transferData))
        return;
    beginRequest();
    CTransferUrl2 requestUrl(source);
    if (!prepareUrl(requestUrl, eRestoreIDRequired, "checkAndCorrectRestoreID(url, true)"))
        return;
    if (!destination.isValid()) {
        refuse("destURL.isValid()", __LINE__);
        return;
    }
    if (!m_Redirected)
        m_TransferURL = requestUrl;
    m_DestinationURL = destination;
    KL_DEBUG << "move" << requestUrl << destination;
    QNetworkRequest request = buildRequest(requestUrl);
    setSessionHeaders(request);
    request.setRawHeader("Connection", "keep-alive");
    setOctetStream(request);
    const CPath path = destination.getPath();
    if (path.isEmpty() || path.endsWithSlash()) {
        refuse("(!path.isEmpty() && !path.endsWithSlash())", __LINE__);
        return;
    }
    const QString destPath = path.at(path.count() - 1);
    KL_DEBUG << destPath;
    if (!destPath.endsWith(QLatin1String(".log"))) {
        refuse("destPath.endsWith(\".log\")", __LINE__);
        return;
    }
    KL_DEBUG << "moving ..." << requestUrl << destination;
    setUserAgent(request);
    send(m_MoveReply, "POST", request, QByteArrayLiteral("RENAME\r\n") + destPath.toUtf8(), nullptr, false, false);
}

void CHttp::createDirectory(const CTransferUrl2& /*url*/)
{
    KL_CRITICAL << "createDirectory is no host-server request";
    failLater(eMethodNotAllowed);
}

void CHttp::directoryExists(const CTransferUrl2& /*url*/)
{
    KL_CRITICAL << "directoryExists is no host-server request";
    failLater(eMethodNotAllowed);
}

void CHttp::fileExists(const CTransferUrl2& /*url*/)
{
    KL_CRITICAL << "fileExists is no host-server request";
    failLater(eMethodNotAllowed);
}
