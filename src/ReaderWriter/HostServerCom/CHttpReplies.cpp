// The replies of CHttp: redirects, reply slots, errors, time-out and abort.
#include <QNetworkRequest>
#include <QTimerEvent>
#include <climits>

#include "ReaderWriter/HostServerCom/CHostServerReplyDocument.h"
#include "ReaderWriter/HostServerCom/CHostServerTransferData.h"
#include "ReaderWriter/HostServerCom/CHttp.h"
#include "ReaderWriter/HostServerCom/CTcpLowDelay.h"
#include "ReaderWriter/HostServerCom/calculateKeyCode.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
// The error codes the host-server rules were made for: HTTP statuses as the
// network layer reported them before it told 403 and 405 apart from 404 and
// the other client errors.
int hostServerErrorCode(QNetworkReply::NetworkError error, int httpStatus)
{
    if (httpStatus < 400)
        return int(error);
    switch (httpStatus) {
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    default:
        return httpStatus <= 500 ? int(QNetworkReply::UnknownContentError) : int(QNetworkReply::ProtocolUnknownError);
    }
}

bool isWebScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

qint64 leadingNumber(const QByteArray& text)
{
    return text.trimmed().toLongLong();
}
} // namespace

QNetworkReply* const* CHttp::fieldOf(QNetworkReply* reply) const
{
    QNetworkReply* const* fields[] = {&m_LoginReply, &m_DownloadReply, &m_CreateSpaceReply,
                                      &m_PingReply,  &m_PostReply,     &m_UploadReply,
                                      &m_RemoveReply, &m_DeleteReply,  &m_MoveReply};
    for (QNetworkReply* const* field : fields) {
        if (reply && *field == reply)
            return field;
    }
    return nullptr;
}

bool CHttp::showInBrowserAllowed(const QString& url) const
{
    // Only web pages go to the browser, whatever else a server names.
    return isWebScheme(QUrl(url).scheme().toLower());
}

bool CHttp::acceptRedirect(QNetworkReply* reply, QNetworkReply* const& field, const QUrl& target)
{
    if (++m_RedirectCount > kMaxRedirects) {
        KL_CRITICAL << "Too many redirects:" << m_RedirectCount - 1;
        return false;
    }
    // A request that carries a session or key code goes to no other host.
    const bool carriesSession = &field == &m_UploadReply || &field == &m_RemoveReply || &field == &m_DeleteReply
                                || &field == &m_MoveReply;
    if (carriesSession && target.host().compare(reply->url().host(), Qt::CaseInsensitive) != 0) {
        KL_CRITICAL << "Redirect of a session request to another host refused:"
                    << target.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        return false;
    }
    return true;
}

void CHttp::onFinish(QNetworkReply* reply)
{
    QNetworkReply* const* found = fieldOf(reply);
    if (!found) {
        // An older reply that a newer request of its kind replaced.
        if (reply) {
            disconnect(reply, nullptr, this, nullptr);
            reply->deleteLater();
        }
        return;
    }
    QNetworkReply*& field = const_cast<QNetworkReply*&>(*found);
    if (reply->property(kOversizedProperty).toBool() && !m_RequestAborted && !m_ErrorOccurred) {
        stopTimer();
        dropReply(field);
        emit doInternalError(eUnknownError);
        return;
    }

    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (target.isEmpty()) {
        if (&field == &m_LoginReply)
            onLoginFinished(reply);
        else if (&field == &m_DownloadReply)
            onDownloadFinished(reply);
        else if (&field == &m_CreateSpaceReply)
            onCreateSpaceFinished(reply);
        else if (&field == &m_PingReply)
            onPingFinished(reply);
        else if (&field == &m_PostReply)
            onPostFinished(reply);
        else if (&field == &m_UploadReply)
            onUploadFinished(reply);
        else if (&field == &m_RemoveReply)
            onDeleteDirectoryFinished(reply);
        else if (&field == &m_DeleteReply)
            onDeleteFileFinished(reply);
        else
            onMoveFinished(reply);
        return;
    }

    // Relative targets are meant relative to the request.
    const QUrl resolved = reply->url().resolved(target);
    CTransferUrl2 redirectUrl;
    redirectUrl.setUrl(resolved);
    if (m_TransferURL.getType() >= 0)
        redirectUrl.setType(CTransferUrl2::TUrlType(m_TransferURL.getType()));
    const bool valid = redirectUrl.isValid() && isWebScheme(resolved.scheme().toLower());
    stopTimer();
    if (!valid) {
        criticalAssert("redirectUrl.isValid()", __FILE__, __LINE__);
        dropReply(field);
        emit doInternalError(eUnknownError);
        return;
    }
    m_Redirected = true;
    m_InternalRedirect = reply->rawHeader("InternalRedirect") == "T";
    m_RedirectURL = redirectUrl.toString();
    KL_DEBUG << "Redirect to: " << redirectUrl.toString(QUrl::RemoveUserInfo) << " InternalRedirect: "
             << (m_InternalRedirect ? "true" : "false");
    const bool accepted = acceptRedirect(reply, field, resolved);
    const bool sessionRequest = &field == &m_UploadReply || &field == &m_RemoveReply || &field == &m_DeleteReply
                                || &field == &m_MoveReply;
    bool keyCodeUpdated = true;
    if (accepted && sessionRequest) {
        keyCodeUpdated = updateKeyCode(reply, m_TransferData);
        if (!keyCodeUpdated)
            criticalAssert("result", __FILE__, __LINE__);
    }
    const bool wasDownload = &field == &m_DownloadReply;
    const bool wasLogin = &field == &m_LoginReply;
    const bool wasCreateSpace = &field == &m_CreateSpaceReply;
    const bool wasPing = &field == &m_PingReply;
    const bool wasPost = &field == &m_PostReply;
    const bool wasUpload = &field == &m_UploadReply;
    const bool wasRemove = &field == &m_RemoveReply;
    const bool wasDelete = &field == &m_DeleteReply;
    dropReply(field);

    if (wasPing) {
        // A ping that lands on a web page: the user has to see it.
        if (showInBrowserAllowed(m_RedirectURL))
            emit doShowInBrowser(m_RedirectURL);
        emit doTimeOut();
        return;
    }
    if (!accepted || !keyCodeUpdated) {
        emit doInternalError(eUnknownError);
        return;
    }

    m_Resending = true;
    if (wasDownload)
        download(m_SeekPos, m_RequestLength, redirectUrl, false);
    else if (wasLogin)
        login(redirectUrl);
    else if (wasCreateSpace)
        createSpace(redirectUrl, nullptr, m_UploadData);
    else if (wasPost)
        uploadPerPost(redirectUrl, m_UploadData);
    else if (wasUpload && m_UploadDevice)
        upload(m_SeekPos, m_RequestLength, redirectUrl, m_TransferData, m_UploadDevice);
    else if (wasUpload)
        upload(m_SeekPos, m_RequestLength, redirectUrl, m_TransferData, m_UploadData);
    else if (wasRemove)
        deleteDirectory(redirectUrl, m_TransferData);
    else if (wasDelete)
        del(redirectUrl, m_TransferData);
    else
        move(redirectUrl, m_DestinationURL, 0, false, m_TransferData);
    m_Resending = false;
}

bool CHttp::updateKeyCode(QNetworkReply* reply, ITransferData* transferData)
{
    if (!reply) {
        criticalAssert("reply", __FILE__, __LINE__);
        return false;
    }
    if (!transferData) {
        criticalAssert("transferData", __FILE__, __LINE__);
        return false;
    }
    if (m_TransferURL.getPassword().isEmpty()) {
        criticalAssert("!m_TransferURL.getPassword().isEmpty()", __FILE__, __LINE__);
        return false;
    }
    const QByteArray old = reply->rawHeader("Y3NextCode");
    if (old.isEmpty()) {
        criticalAssert("!old.isEmpty()", __FILE__, __LINE__);
        return false;
    }
    const QByteArray newNextCode = calculateKeyCode(QByteArray::fromHex(old), m_TransferURL.getPassword());
    if (newNextCode.isEmpty()) {
        criticalAssert("!newNextCode.isEmpty()", __FILE__, __LINE__);
        return false;
    }
    static_cast<CHostServerTransferData*>(transferData)->m_KeyCode = newNextCode;
    return true;
}

void CHttp::readReply(QNetworkReply* reply, QByteArray& body)
{
    stopTimer();
    if (m_RequestAborted)
        return;
    if (!reply) {
        criticalAssert("reply", __FILE__, __LINE__);
        return;
    }
    body = reply->readAll();
    disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();
}

void CHttp::onLoginFinished(QNetworkReply* reply)
{
    bool unreported = false;
    if (!openReply(reply, m_LoginReply, "reply == m_LoginReply", unreported))
        return;
    CHostServerTransferData* data = nullptr;
    if (!m_ErrorOccurred && !unreported) {
        const QByteArray session = reply->rawHeader("Y3Session");
        if (!session.isEmpty()) {
            data = new CHostServerTransferData();
            data->m_Session = session;
            data->m_KeyCode = QByteArray::fromHex(reply->rawHeader("Y3NextCode"));
        }
    }
    const bool emptySession = !m_ErrorOccurred && !unreported && !data;
    dropReply(m_LoginReply);
    if (emptySession) {
        KL_CRITICAL << "Empty Session!";
        emit doInternalError(eUnknownError);
    } else if (unreported) {
        emit doInternalError(eUnknownError);
    } else if (data) {
        emitTransferData(&AProtocol::doLoginSuccessful, SIGNAL(doLoginSuccessful(ITransferData*)), data);
    }
}

bool CHttp::openReply(QNetworkReply* reply, QNetworkReply* field, const char* fieldCheck, bool& unreported)
{
    if (reply != field)
        criticalAssert(fieldCheck, __FILE__, __LINE__);
    stopTimer();
    if (m_RequestAborted)
        return false;
    unreported = !m_ErrorOccurred && reply->error() != QNetworkReply::NoError;
    return true;
}

void CHttp::finishDataReply(QNetworkReply* reply, QNetworkReply*& field, const char* fieldCheck,
                            TLengthRule lengthRule, void (AProtocol::*signal)(ITransferData*), const char* signature)
{
    bool unreported = false;
    if (!openReply(reply, field, fieldCheck, unreported))
        return;
    CHostServerTransferData* data = nullptr;
    bool webPage = false;
    if (!m_ErrorOccurred && !unreported) {
        const QByteArray body = reply->readAll();
        if (m_Redirected && !m_InternalRedirect
            && QString::fromLatin1(body).contains(QLatin1String("<body"), Qt::CaseInsensitive)) {
            webPage = true;
        } else {
            data = new CHostServerTransferData();
            data->m_Data = body;
            if (lengthRule == eContentLength) {
                data->m_Length = reply->rawHeader("Content-Length");
            } else {
                QByteArray length = reply->rawHeader("Y3Length");
                if (leadingNumber(length) == 0) {
                    const QByteArray range = reply->rawHeader("Content-Range");
                    const int slash = range.indexOf('/');
                    length = slash < 0 ? range : range.mid(slash + 1);
                }
                if (leadingNumber(length) == 0)
                    length = reply->rawHeader("Content-Length");
                data->m_Length = length.trimmed();
            }
        }
    }
    dropReply(field);
    if (webPage) {
        if (showInBrowserAllowed(m_RedirectURL))
            emit doShowInBrowser(m_RedirectURL);
        emit doInternalError(eRedirectedToUnknownWebsite);
    } else if (unreported) {
        emit doInternalError(eUnknownError);
    } else if (data) {
        emitTransferData(signal, signature, data);
    }
}

void CHttp::onDownloadFinished(QNetworkReply* reply)
{
    finishDataReply(reply, m_DownloadReply, "reply == m_DownloadReply", eHostServerLength,
                    &AProtocol::doDownloadComplete, SIGNAL(doDownloadComplete(ITransferData*)));
}

void CHttp::onCreateSpaceFinished(QNetworkReply* reply)
{
    finishDataReply(reply, m_CreateSpaceReply, "reply == m_CreateSpaceReply", eContentLength,
                    &AProtocol::doCreateSpaceComplete, SIGNAL(doCreateSpaceComplete(ITransferData*)));
}

void CHttp::onUploadFinished(QNetworkReply* reply)
{
    bool unreported = false;
    if (!openReply(reply, m_UploadReply, "reply == m_UploadReply", unreported))
        return;
    CHostServerTransferData* data = nullptr;
    if (!m_ErrorOccurred && !unreported) {
        data = new CHostServerTransferData();
        data->m_Data = reply->readAll();
        data->m_KeyCode = QByteArray::fromHex(reply->rawHeader("Y3NextCode"));
    }
    dropReply(m_UploadReply);
    if (unreported)
        emit doInternalError(eUnknownError);
    else if (data)
        emitTransferData(&AProtocol::doUploadComplete, SIGNAL(doUploadComplete(ITransferData*)), data);
}

bool CHttp::finishBodyReply(QNetworkReply* reply, QNetworkReply*& field, const char* fieldCheck, const char* name,
                            QByteArray& body)
{
    if (fieldCheck && reply != field)
        criticalAssert(fieldCheck, __FILE__, __LINE__);
    readReply(reply, body);
    if (name)
        KL_DEBUG << name << quoted(QString::fromLatin1(body));
    field = nullptr;
    return !m_ErrorOccurred && !m_RequestAborted;
}

void CHttp::onPingFinished(QNetworkReply* reply)
{
    QByteArray body;
    if (finishBodyReply(reply, m_PingReply, "reply == m_PingReply", "onPingFinished", body))
        emit doPingSuccessful(body);
}

void CHttp::onPostFinished(QNetworkReply* reply)
{
    QByteArray body;
    if (finishBodyReply(reply, m_PostReply, nullptr, nullptr, body))
        emit doPostSuccessful(body);
}

void CHttp::onMoveFinished(QNetworkReply* reply)
{
    QByteArray body;
    if (finishBodyReply(reply, m_MoveReply, "reply == m_MoveReply", "onMoveFinished", body))
        emit doMoveFinished();
}

void CHttp::onDeleteFileFinished(QNetworkReply* reply)
{
    QByteArray body;
    if (finishBodyReply(reply, m_DeleteReply, "reply == m_DeleteReply", "onDeleteFileFinished", body))
        emit doDeleted();
}

void CHttp::onDeleteDirectoryFinished(QNetworkReply* reply)
{
    QByteArray body;
    if (finishBodyReply(reply, m_RemoveReply, "reply == m_RemoveReply", "onDeleteDirectoryFinished", body))
        emit doDeleteDirectorySuccessful();
}

void CHttp::onError(QNetworkReply::NetworkError error)
{
    stopTimer();
    m_ErrorOccurred = true;
    if (m_Redirected)
        ++m_RedirectErrorCount;
    m_Redirected = false;
    if (m_RequestAborted)
        return;
    QNetworkReply* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply) {
        KL_CRITICAL << "No reply!";
        return;
    }
    if (++m_ErrorCount >= 3) {
        // The replies of the old manager die with it: none of them may be
        // used afterwards, and none of them reports any more.
        if (m_NetworkAccessManager) {
            disconnect(m_NetworkAccessManager, nullptr, this, nullptr);
            m_NetworkAccessManager->deleteLater();
        }
        for (QNetworkReply** field : {&m_LoginReply, &m_DownloadReply, &m_UploadReply, &m_PingReply,
                                      &m_RemoveReply, &m_DeleteReply, &m_CreateSpaceReply, &m_MoveReply,
                                      &m_PostReply}) {
            if (*field && *field != reply)
                disconnect(*field, nullptr, this, nullptr);
            *field = nullptr;
        }
        disconnect(reply, nullptr, this, nullptr);
        makeNetworkAccessManager();
        m_ErrorCount = 0;
    }
    const QByteArray body = reply->readAll();
    if (error != QNetworkReply::ContentNotFoundError) {
        KL_DEBUG << quoted(QString::fromLatin1(body));
    }

    CHostServerReplyDocument::TOutcome outcome;
    const bool logLayout =
        m_TransferURL.getType() == CTransferUrl2::eKL2 || m_TransferURL.getType() == CTransferUrl2::eKLP;
    if (CHostServerReplyDocument::evaluate(body, logLayout ? quint64(m_TransferURL.getRestoreID()) : 0, outcome)) {
        if (outcome.kind == CHostServerReplyDocument::TOutcome::eRestore)
            emit doCorrectRestoreID(outcome.restoreID, outcome.logNumber, outcome.logPosition);
        else
            emit doInternalError(outcome.error);
        return;
    }
    classifyNetworkError(reply, error, body);
}

void CHttp::classifyNetworkError(QNetworkReply* reply, QNetworkReply::NetworkError error, const QByteArray& body)
{
    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const int code = hostServerErrorCode(error, httpStatus);
    if (code >= 1 && code <= 4) {
        KL_DEBUG << "Host not reachable!";
        emit doInternalError(eHostNotReachable);
    } else if (code >= 101 && code <= 104) {
        KL_DEBUG << "Proxy not reachable!";
        emit doInternalError(eProxyNotReachable);
    } else if (code == 105) {
        KL_DEBUG << "Proxy Authentication failed!";
        emit doProxyAuthenticationFailed();
    } else if (code == 202) {
        KL_DEBUG << "Forbidden!";
        emit doInternalError(eForbidden);
    } else if (code == 203) {
        emit doInternalError(eNotFound);
    } else if (code == 299) {
        KL_DEBUG << "UnknownContentError, interpretiert als Expectation Failed!";
        KL_DEBUG << httpStatus;
        emit doInternalError(eExpectationFailed);
    } else if (body.indexOf("Expectation") >= 1) {
        KL_DEBUG << "eExpectationFailed";
        emit doInternalError(eExpectationFailed);
    } else {
        KL_DEBUG << "Network Error: " << code;
        KL_DEBUG << reply->errorString();
        KL_DEBUG << quoted(QString::fromLatin1(body));
        // A cancellation nobody asked for (abort has returned before this)
        // still ends the request.
        emit doInternalError(httpStatus == 503 ? eServiceUnavailable : eUnknownError);
    }
}

void CHttp::onPingError(QNetworkReply::NetworkError error)
{
    stopTimer();
    QNetworkReply* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply) {
        criticalAssert("reply", __FILE__, __LINE__);
        return;
    }
    if (m_ErrorOccurred)
        return;
    KL_DEBUG << int(error);
    m_ErrorOccurred = true;
    if (error == QNetworkReply::ProxyAuthenticationRequiredError)
        emit doProxyAuthenticationFailed();
    else if (error != QNetworkReply::OperationCanceledError || !m_RequestAborted)
        emit doProxyError(error);
}

void CHttp::onReplyProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply || !fieldOf(reply))
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant asked = reply->property(kAskedLengthProperty);
    const bool block = asked.isValid() && status >= 200 && status < 300;
    // A block may be as long as asked (a whole object has no bound); anything
    // else is a short document.
    const qint64 limit = block ? asked.toLongLong() : kDocumentCap;
    if (limit <= 0)
        return;
    const qint64 announced = bytesTotal > 0 ? bytesTotal : 0;
    if (bytesReceived <= limit && announced <= limit)
        return;
    if (reply->property(kOversizedProperty).toBool())
        return;
    KL_CRITICAL << "Reply longer than asked:" << qMax(bytesReceived, announced) << "of at most" << limit
                << "bytes, from" << reply->url().host();
    // A reply still arriving ends with its error; one already complete is
    // refused when it is taken.
    reply->setProperty(kOversizedProperty, true);
    reply->abort();
}

void CHttp::onTransferProgress(qint64 bytesSent, qint64 bytesTotal)
{
    if (bytesSent <= 0)
        return;
    // The manager writes a request's header and body apart, and an upload
    // opens a new connection each time: with small-packet coalescing on, the
    // body's last segment would wait for the server's delayed acknowledgement
    // (about 40 ms a block). Once the whole body is handed over, the
    // connection exists and can be set.
    if (bytesSent == bytesTotal)
        if (const auto* reply = qobject_cast<QNetworkReply*>(sender()))
            CTcpLowDelay::apply(reply->url());
    stopTimer();
    const quint64 interval = bytesSent == bytesTotal ? 3 * m_TimeOut : m_TimeOut;
    restartTimer(int(qMin<quint64>(interval, INT_MAX)));
}

void CHttp::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_ActualTimerID) {
        KL_DEBUG << QStringLiteral("Timer event - received: %1 , actual: %2").arg(event->timerId()).arg(m_ActualTimerID);
        stopTimer();
        emit doTimeOut();
        return;
    }
    if (m_ActualTimerID != 0)
        criticalAssert("!m_ActualTimerID", __FILE__, __LINE__);
    KL_CRITICAL << QStringLiteral("Ivalid timerID - received: %1 , actual: %2").arg(event->timerId()).arg(m_ActualTimerID);
}

void CHttp::abort()
{
    KL_DEBUG << "Aborting ...";
    stopTimer();
    if (m_ErrorOccurred || m_RequestAborted) {
        KL_DEBUG << "cannot abort.";
        return;
    }
    m_RequestAborted = true;
    for (QNetworkReply* reply : {m_LoginReply, m_DownloadReply, m_UploadReply, m_PingReply, m_RemoveReply,
                                 m_DeleteReply, m_CreateSpaceReply, m_MoveReply, m_PostReply}) {
        if (reply)
            reply->abort();
    }
}

void CHttp::reset()
{
    m_Redirected = false;
    m_RedirectURL.clear();
    m_RedirectErrorCount = 0;
}
