#include "ReaderWriter/HostServerCom/CWebDAVImpl.h"

#include <QAtomicInt>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QThread>

#include "IniFile/CIniFileSettings.h"
#include "ReaderWriter/HostServerCom/CTcpLowDelay.h"
#include "ReaderWriter/HostServerCom/CWebDAVConnectionPool.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
QAtomicInt s_TimeoutMs(60000);

QString networkErrorName(int error)
{
    const QMetaEnum meta = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    const char* key = meta.valueToKey(error);
    return key ? QString::fromLatin1(key) : QStringLiteral("NetworkError(%1)").arg(error);
}
} // namespace

CWebDAVImpl::CWebDAVImpl()
    : m_BufferData(new QByteArray())
{
    qRegisterMetaType<CWebDAVImpl::CDownloadRange>("CWebDAVImpl::CDownloadRange");
    qRegisterMetaType<CPropfindQuery>("CPropfindQuery");
    m_Timeout.setSingleShot(true);
    m_Timeout.setInterval(timeout());
    m_Buffer.setBuffer(m_BufferData);
    const bool connectRes = connect(&m_Timeout, &QTimer::timeout, this, &CWebDAVImpl::onTimeout);
    if (!connectRes)
        klThrowAssert("connectRes", __FILE__, __LINE__);
}

CWebDAVImpl::~CWebDAVImpl()
{
    if (m_NetworkAccessManager)
        disconnect(m_NetworkAccessManager, nullptr, this, nullptr);
    releaseReply();
    m_Buffer.close();
    m_Buffer.setBuffer(nullptr);
    delete m_BufferData;
}

void CWebDAVImpl::setTimeoutForTests(int milliseconds)
{
    s_TimeoutMs.storeRelaxed(milliseconds);
}

int CWebDAVImpl::timeout()
{
    return s_TimeoutMs.loadRelaxed();
}

void CWebDAVImpl::setRequestURL(const QUrl& url)
{
    if (url.isEmpty())
        klThrowAssert("!url.isEmpty()", __FILE__, __LINE__);
    m_RequestURL = url;
}

void CWebDAVImpl::setCredentials(const QString& userName, const QString& password)
{
    if (userName.isEmpty() && password.isEmpty())
        return;
    if (userName != m_Authenticator.user() || password != m_Authenticator.password()) {
        m_Authenticator = QAuthenticator();
        m_Answered = false;
    }
    m_Authenticator.setUser(userName);
    m_Authenticator.setPassword(password);
}

QByteArray CWebDAVImpl::rangeHeader(const CDownloadRange& range)
{
    if (range.m_Length != 0)
        return QByteArray("bytes=") + QByteArray::number(quint64(range.m_Offset)) + '-'
               + QByteArray::number(quint64(range.m_Offset + range.m_Length - 1));
    if (range.m_Offset != 0)
        return QByteArray("bytes=") + QByteArray::number(quint64(range.m_Offset)) + '-';
    return QByteArray();
}

QByteArray CWebDAVImpl::hostHeader(const QUrl& url)
{
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    const QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (url.port() < 0 || url.port() == defaultPort)
        return host;
    return host + ':' + QByteArray::number(url.port());
}

void CWebDAVImpl::restartTimeout(int milliseconds)
{
    if (m_Timeout.isActive())
        m_Timeout.stop();
    m_Timeout.start(milliseconds);
}

void CWebDAVImpl::releaseReply()
{
    if (!m_Reply)
        return;
    disconnect(m_Reply, nullptr, this, nullptr);
    m_Reply->deleteLater();
    m_Reply = nullptr;
}

void CWebDAVImpl::useSharedConnection()
{
    const QByteArray key =
        CWebDAVConnectionPool::key(m_RequestURL, m_Authenticator.user(), m_Authenticator.password());
    // A manager serves only the thread that made it.
    if (m_Connection && key == m_ConnectionKey && m_ConnectionThread == QThread::currentThread())
        return;
    if (m_NetworkAccessManager)
        disconnect(m_NetworkAccessManager, nullptr, this, nullptr);
    m_Connection = CWebDAVConnectionPool::get(m_RequestURL, m_Authenticator.user(), m_Authenticator.password());
    m_ConnectionKey = key;
    m_ConnectionThread = QThread::currentThread();
    m_NetworkAccessManager = m_Connection->manager();
    if (!connect(m_NetworkAccessManager, &QNetworkAccessManager::authenticationRequired, this,
                 &CWebDAVImpl::onAuthenticationRequired))
        klThrowAssert("connectRes", __FILE__, __LINE__);
}

CWebDAVSharedConnection& CWebDAVImpl::sharedConnection()
{
    useSharedConnection();
    return *m_Connection;
}

QNetworkRequest CWebDAVImpl::prepareRequest(const char* method)
{
    m_Method = QString::fromLatin1(method);
    KL_CRITICAL_ASSERT(!m_RequestURL.isEmpty());
    KL_CRITICAL_ASSERT(m_RequestURL.isValid());
    KL_CRITICAL_ASSERT(!m_Timeout.isActive());
    m_DownloadBuffer = nullptr;
    m_Buffer.close();
    m_BufferData->clear();
    m_Response.clear();
    m_RemainingBytes = 0;
    m_RangeComplete = false;
    m_TimedOut = false;
    m_AuthenticationRefused = false;
    releaseReply();
    useSharedConnection();
    // A kept-alive connection from an earlier request is set before anything
    // of this one is written.
    CTcpLowDelay::apply(m_RequestURL);

    // Credentials never travel inside the address: the manager answers the
    // server's challenge from m_Authenticator.
    QUrl target = m_RequestURL;
    target.setUserInfo(QString());
    QNetworkRequest request(target);
    request.setRawHeader("Host", hostHeader(m_RequestURL));
    const QByteArray agent = CIniFileSettings::instance()->getUserAgent();
    if (!agent.isEmpty())
        request.setRawHeader("User-Agent", agent);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    restartTimeout(timeout());
    return request;
}

void CWebDAVImpl::connectReply()
{
    const bool connectRes =
        connect(m_Reply, &QNetworkReply::downloadProgress, this, &CWebDAVImpl::onDownloadProgress)
        && connect(m_Reply, &QNetworkReply::uploadProgress, this, &CWebDAVImpl::onUploadProgress)
        && connect(m_Reply, &QNetworkReply::finished, this, &CWebDAVImpl::onRequestFinished)
        && connect(m_Reply, &QNetworkReply::sslErrors, this, &CWebDAVImpl::onSSLErrors)
        && connect(m_Reply, &QNetworkReply::readyRead, this, &CWebDAVImpl::onReadyRead);
    if (!connectRes)
        klThrowAssert("connectRes", __FILE__, __LINE__);
}

void CWebDAVImpl::head()
{
    const QNetworkRequest request = prepareRequest("HEAD");
    m_Reply = m_NetworkAccessManager->head(request);
    connectReply();
}

void CWebDAVImpl::propfind(CPropfindQuery query, int depth)
{
    if (depth != 0 && depth != 1)
        klThrowAssert("depth == 0 || depth == 1", __FILE__, __LINE__);
    QNetworkRequest request = prepareRequest("PROPFIND");
    request.setRawHeader("Depth", QByteArray::number(depth));
    if (query == ePropfindDisplayName)
        *m_BufferData = "<?xml version=\"1.0\" encoding=\"utf-8\" ?><D:propfind xmlns:D=\"DAV:\"><D:prop>"
                        "<D:displayname/></D:prop></D:propfind>";
    else
        *m_BufferData = "<?xml version=\"1.0\" encoding=\"utf-8\" ?><D:propfind xmlns:D=\"DAV:\"><D:prop>"
                        "<D:displayname/><D:getcontentlength/><D:getcontenttype/><D:resourcetype/></D:prop>"
                        "</D:propfind>";
    m_Reply = m_NetworkAccessManager->sendCustomRequest(request, "PROPFIND", *m_BufferData);
    connectReply();
}

void CWebDAVImpl::get(CDownloadRange range, QIODevice* dest)
{
    QNetworkRequest request = prepareRequest("GET");
    KL_CRITICAL_ASSERT(!dest || dest->isOpen());
    if (dest) {
        m_DownloadBuffer = dest;
    } else {
        m_Buffer.open(QIODevice::ReadWrite);
        m_DownloadBuffer = &m_Buffer;
    }
    KL_CRITICAL_ASSERT(m_DownloadBuffer->isOpen());
    m_RemainingBytes = range.m_Length;
    const QByteArray rangeValue = rangeHeader(range);
    if (!rangeValue.isEmpty())
        request.setRawHeader("Range", rangeValue);
    m_Reply = m_NetworkAccessManager->get(request);
    connectReply();
}

void CWebDAVImpl::get(qint64 offset, qint64 length, QIODevice* dest)
{
    get(CDownloadRange(offset, length), dest);
}

void CWebDAVImpl::put(const QByteArray& content, bool overwrite)
{
    QNetworkRequest request = prepareRequest("PUT");
    KL_CRITICAL_ASSERT(!content.isEmpty());
    request.setRawHeader("Overwrite", overwrite ? "T" : "F");
    m_Reply = m_NetworkAccessManager->put(request, content);
    connectReply();
}

void CWebDAVImpl::put(QIODevice* content, bool overwrite)
{
    if (!content) {
        criticalAssert("content", __FILE__, __LINE__);
        return;
    }
    QNetworkRequest request = prepareRequest("PUT");
    KL_CRITICAL_ASSERT(content->isOpen());
    request.setRawHeader("Overwrite", overwrite ? "T" : "F");
    // A sized device is sent with its length, so that no chunked body is needed.
    if (!content->isSequential())
        request.setHeader(QNetworkRequest::ContentLengthHeader, content->size() - content->pos());
    m_Reply = m_NetworkAccessManager->put(request, content);
    connectReply();
}

void CWebDAVImpl::put(QSharedPointer<QIODevice> content, bool overwrite)
{
    put(content.data(), overwrite);
}

void CWebDAVImpl::del()
{
    const QNetworkRequest request = prepareRequest("DELETE");
    m_Reply = m_NetworkAccessManager->deleteResource(request);
    connectReply();
}

void CWebDAVImpl::post(const QByteArray& content)
{
    const QNetworkRequest request = prepareRequest("POST");
    KL_CRITICAL_ASSERT(!content.isEmpty());
    m_Reply = m_NetworkAccessManager->post(request, content);
    connectReply();
}

void CWebDAVImpl::post(QIODevice* content)
{
    if (!content) {
        criticalAssert("content", __FILE__, __LINE__);
        return;
    }
    const QNetworkRequest request = prepareRequest("POST");
    KL_CRITICAL_ASSERT(content->isOpen());
    m_Reply = m_NetworkAccessManager->post(request, content);
    connectReply();
}

void CWebDAVImpl::post(QSharedPointer<QIODevice> content)
{
    post(content.data());
}

void CWebDAVImpl::post(const CMultipartFormData& form)
{
    QNetworkRequest request = prepareRequest("POST");
    request.setHeader(QNetworkRequest::ContentTypeHeader, CMultipartFormData::contentType());
    m_Reply = m_NetworkAccessManager->post(request, form.m_Body);
    connectReply();
}

void CWebDAVImpl::move(const QUrl& url, bool overwrite)
{
    KL_CRITICAL_ASSERT(url.authority() == m_RequestURL.authority());
    KL_CRITICAL_ASSERT(url != m_RequestURL);
    QNetworkRequest request = prepareRequest("MOVE");
    // The target goes into a header of its own: never with the user's password.
    request.setRawHeader("Destination", url.adjusted(QUrl::RemoveUserInfo).toEncoded());
    request.setRawHeader("Overwrite", overwrite ? "T" : "F");
    m_Reply = m_NetworkAccessManager->sendCustomRequest(request, "MOVE");
    connectReply();
}

void CWebDAVImpl::mkcol()
{
    if (!m_RequestURL.toEncoded().endsWith('/')) {
        criticalAssert("m_RequestURL.toEncoded().endsWith('/')", __FILE__, __LINE__);
        return;
    }
    const QNetworkRequest request = prepareRequest("MKCOL");
    m_Reply = m_NetworkAccessManager->sendCustomRequest(request, "MKCOL");
    connectReply();
}

void CWebDAVImpl::abort()
{
    if (m_Reply && m_Reply->isRunning()) {
        KL_DEBUG << "aborted";
        m_Reply->abort();
        return;
    }
    if (!m_Reply) {
        KL_CRITICAL << "abort without request";
    }
}

int CWebDAVImpl::getHttpStatusCode() const
{
    if (!m_Reply) {
        criticalAssert("m_Reply", __FILE__, __LINE__);
        return 0;
    }
    const int status = m_Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Cut short inside the login challenge, the reply may not carry the
    // status that asked for the login.
    if (status == 0 && m_AuthenticationRefused)
        return 401;
    return status;
}

int CWebDAVImpl::getNetworkError() const
{
    if (!m_Reply)
        return QNetworkReply::UnknownNetworkError;
    const QNetworkReply::NetworkError error = m_Reply->error();
    if (error == QNetworkReply::OperationCanceledError) {
        if (m_TimedOut)
            return QNetworkReply::TimeoutError;
        if (m_RangeComplete)
            return QNetworkReply::NoError;
        if (m_AuthenticationRefused)
            return QNetworkReply::AuthenticationRequiredError;
    }
    return error;
}

QByteArray CWebDAVImpl::getResponseData()
{
    const int status = m_Reply ? m_Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    // An error page is never written into the download device: it stays in
    // the reply, where the owner reads why the server refused.
    if (m_DownloadBuffer && m_Reply && (status < 200 || status > 299)) {
        if (m_Reply->bytesAvailable() > 0)
            m_Response += m_Reply->readAll();
        return m_Response;
    }
    if (m_DownloadBuffer) {
        if (!m_DownloadBuffer->isOpen())
            return QByteArray();
        if (m_DownloadBuffer == &m_Buffer)
            return *m_BufferData;
        const qint64 pos = m_DownloadBuffer->pos();
        m_DownloadBuffer->reset();
        const QByteArray all = m_DownloadBuffer->readAll();
        m_DownloadBuffer->seek(pos);
        return all;
    }
    if (!m_Reply)
        return QByteArray();
    // A body is read from the reply once; later calls see the same bytes.
    if (m_Reply->bytesAvailable() > 0)
        m_Response += m_Reply->readAll();
    return m_Response;
}

QString CWebDAVImpl::getRawHeader(const QByteArray& name) const
{
    if (!m_Reply) {
        criticalAssert("m_Reply", __FILE__, __LINE__);
        return QString();
    }
    return QString::fromUtf8(m_Reply->rawHeader(name));
}

QVariant CWebDAVImpl::getHeader(QNetworkRequest::KnownHeaders header) const
{
    if (!m_Reply) {
        criticalAssert("m_Reply", __FILE__, __LINE__);
        return QVariant();
    }
    return m_Reply->header(header);
}

void CWebDAVImpl::onReadyRead()
{
    if (!m_Reply) {
        criticalAssert("m_Reply", __FILE__, __LINE__);
        return;
    }
    if (!m_DownloadBuffer)
        return;
    if (!m_DownloadBuffer->isOpen()) {
        criticalAssert("m_DownloadBuffer->isOpen()", __FILE__, __LINE__);
        return;
    }
    const int status = m_Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) {
        if (m_DownloadBuffer != &m_Buffer) {
            KL_WARNING << "won't write anything into external buffer" << status;
        }
        return;
    }
    if (m_RangeComplete) {
        m_Reply->abort();
        return;
    }
    QByteArray data = m_Reply->readAll();
    bool cut = false;
    if (m_RemainingBytes > 0) {
        if (m_RemainingBytes > data.size()) {
            m_RemainingBytes -= data.size();
        } else if (m_RemainingBytes == data.size()) {
            m_RemainingBytes = 0;
            m_RangeComplete = true;
        } else {
            KL_DEBUG << "more data" << data.size() << ", than expected" << m_RemainingBytes;
            data.truncate(int(m_RemainingBytes));
            m_RemainingBytes = 0;
            m_RangeComplete = true;
            cut = true;
        }
    }
    const qint64 written = m_DownloadBuffer->write(data);
    if (written != data.size()) {
        KL_CRITICAL << "error writing to device" << data.size();
    }
    if (cut)
        m_Reply->abort();
}

void CWebDAVImpl::onRequestFinished()
{
    if (sender() != m_Reply)
        return;
    // What is still buffered in the reply belongs to the body.
    if (m_DownloadBuffer && m_Reply->bytesAvailable() > 0 && !m_RangeComplete)
        onReadyRead();
    const int error = getNetworkError();
    KL_DEBUG << quintptr(this) << quoted(m_Method) << getHttpStatusCode() << quoted(networkErrorName(error))
             << quoted(m_RequestURL.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority));
    m_Timeout.stop();
    emit requestFinished(error != QNetworkReply::NoError && error != QNetworkReply::UnknownContentError);
}

void CWebDAVImpl::onDownloadProgress(qint64 done, qint64 total)
{
    restartTimeout(timeout());
    emit downloadProgress(done, total);
}

void CWebDAVImpl::onUploadProgress(qint64 done, qint64 total)
{
    // The whole body has been handed to the connection. When the connection
    // is new (the server closed the kept-alive one, and no login challenge
    // came), this is the first chance to set it, and setting it sends the
    // body's last segment at once instead of after the server's delayed
    // acknowledgement.
    if (total > 0 && done == total)
        CTcpLowDelay::apply(m_RequestURL);
    restartTimeout(timeout());
    emit uploadProgress(done, total);
}

void CWebDAVImpl::onTimeout()
{
    m_TimedOut = true;
    if (m_Reply)
        m_Reply->abort();
}

void CWebDAVImpl::onSSLErrors(const QList<QSslError>& errors)
{
    for (const QSslError& error : errors) {
        KL_CRITICAL << "TLS error:" << quoted(error.errorString());
    }
    // The thread's connections to this server were made with the trust of
    // their time; once the user trusts anew, the next request must shake
    // hands anew. The answered login stays.
    if (m_NetworkAccessManager)
        m_NetworkAccessManager->clearConnectionCache();
}

void CWebDAVImpl::onAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator)
{
    if (!authenticator) {
        criticalAssert("authenticator", __FILE__, __LINE__);
        return;
    }
    if (!reply) {
        criticalAssert("reply", __FILE__, __LINE__);
        return;
    }
    if (reply != m_Reply)
        return;
    if (m_Authenticator.user().isEmpty() && m_Authenticator.password().isEmpty()) {
        KL_DEBUG << "no credentials supplied";
        m_AuthenticationRefused = true;
        abort();
        return;
    }
    // These credentials were given to this realm before and refused.
    if (m_Answered && m_Authenticator.realm() == authenticator->realm()) {
        KL_DEBUG << "wrong credentials supplied";
        m_AuthenticationRefused = true;
        abort();
        return;
    }
    static QAtomicInt warnedPlainCredentials(0);
    if (m_RequestURL.scheme() != QLatin1String("https") && warnedPlainCredentials.testAndSetRelaxed(0, 1)) {
        KL_WARNING << "credentials sent without encryption to" << quoted(m_RequestURL.host());
    }
    // A new connection exists from here on, and the answer to the challenge
    // is written only after this returns.
    CTcpLowDelay::apply(m_RequestURL);
    authenticator->setUser(m_Authenticator.user());
    authenticator->setPassword(m_Authenticator.password());
    m_Authenticator = *authenticator;
    m_Answered = true;
}
