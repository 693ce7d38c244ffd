#include "CStandInHostServerWorker.h"

#include <QCryptographicHash>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

namespace
{
QByteArray statusText(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 206: return "Partial Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

QByteArray randomHexBytes(int count)
{
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i)
        bytes[i] = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

QPair<QByteArray, QByteArray> headerPair(const QByteArray& name, const QByteArray& value)
{
    return qMakePair(name, value);
}

QString folderOf(const QString& path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}
} // namespace

CStandInHostServerWorker::CStandInHostServerWorker(CStandInHostServer* server)
    : m_Server(server)
{
}

CStandInHostServerWorker::~CStandInHostServerWorker() = default;

quint16 CStandInHostServerWorker::listen()
{
    m_TcpServer = new QTcpServer(this);
    connect(m_TcpServer, &QTcpServer::newConnection, this, &CStandInHostServerWorker::onNewConnection);
    if (!m_TcpServer->listen(QHostAddress::LocalHost, 0))
        return 0;
    return m_TcpServer->serverPort();
}

void CStandInHostServerWorker::stop()
{
    if (m_TcpServer)
        m_TcpServer->close();
    const QList<QTcpSocket*> sockets = m_Connections.keys();
    m_Connections.clear();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    m_Held.clear();
}

void CStandInHostServerWorker::releaseHeld()
{
    const QList<QPointer<QTcpSocket>> held = m_Held;
    m_Held.clear();
    for (const QPointer<QTcpSocket>& socket : held) {
        if (socket)
            socket->abort();
    }
}

void CStandInHostServerWorker::onNewConnection()
{
    while (QTcpSocket* socket = m_TcpServer->nextPendingConnection()) {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_Connections.insert(socket, TConnection());
        {
            QMutexLocker lock(&m_Server->m_Mutex);
            ++m_Server->m_Connections;
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_Connections.remove(socket);
            socket->deleteLater();
        });
    }
}

bool CStandInHostServerWorker::parseHeaders(TConnection& connection)
{
    const int end = connection.buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    const QList<QByteArray> lines = connection.buffer.left(end).split('\n');
    connection.buffer.remove(0, end + 4);
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    CStandInHostServer::TRequest request;
    request.method = requestLine.value(0);
    connection.target = requestLine.value(1);
    const int question = connection.target.indexOf('?');
    request.path = QUrl::fromPercentEncoding(question < 0 ? connection.target : connection.target.left(question));
    if (question >= 0)
        request.query = QUrlQuery(QString::fromLatin1(connection.target.mid(question + 1)));
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    connection.bodyLength = request.headers.value("content-length").toLongLong();
    connection.request = request;
    connection.headersDone = true;
    connection.continueSent = false;
    return true;
}

void CStandInHostServerWorker::onReadyRead(QTcpSocket* socket)
{
    auto it = m_Connections.find(socket);
    if (it == m_Connections.end())
        return;
    it->buffer.append(socket->readAll());
    while (true) {
        it = m_Connections.find(socket);
        if (it == m_Connections.end() || it->busy)
            return;
        TConnection& connection = *it;
        if (!connection.headersDone && !connection.buffer.isEmpty()
            && !(connection.buffer.at(0) >= 'A' && connection.buffer.at(0) <= 'Z')) {
            // No HTTP request (a TLS handshake, say): nothing to answer.
            m_Connections.remove(socket);
            socket->abort();
            return;
        }
        if (!connection.headersDone && !parseHeaders(connection))
            return;
        if (!connection.continueSent
            && connection.request.header("expect").compare("100-continue", Qt::CaseInsensitive) == 0) {
            socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            connection.continueSent = true;
        }
        if (connection.buffer.size() < connection.bodyLength)
            return;
        connection.request.bodyLength = connection.bodyLength;
        connection.request.body = connection.buffer.left(int(connection.bodyLength));
        connection.buffer.remove(0, int(connection.bodyLength));
        connection.headersDone = false;
        handle(socket);
    }
}

const CStandInHostServer::TAccount* CStandInHostServerWorker::accountFor(const QString& path) const
{
    const CStandInHostServer::TAccount* best = nullptr;
    for (const CStandInHostServer::TAccount& account : m_Server->m_Accounts) {
        if (path.startsWith(account.root) && (!best || account.root.size() > best->root.size()))
            best = &account;
    }
    return best;
}

int CStandInHostServerWorker::matchRule(const CStandInHostServer::TRequest& request)
{
    for (int i = 0; i < m_Server->m_Rules.size(); ++i) {
        const CStandInHostServer::TRule& rule = m_Server->m_Rules.at(i);
        if (!rule.method.isEmpty() && rule.method != request.method)
            continue;
        if (!rule.pathContains.isEmpty() && !request.path.contains(rule.pathContains))
            continue;
        if (!rule.bodyStartsWith.isEmpty() && !request.body.startsWith(rule.bodyStartsWith))
            continue;
        const int seen = m_Server->m_RuleSeen[i]++;
        if (seen < rule.skip)
            continue;
        if (rule.times >= 0 && seen >= rule.skip + rule.times)
            continue;
        return i;
    }
    return -1;
}

void CStandInHostServerWorker::handle(QTcpSocket* socket)
{
    CStandInHostServer::TRequest request = m_Connections.value(socket).request;
    const bool close = request.header("connection").compare("close", Qt::CaseInsensitive) == 0;
    CStandInHostServer::TRule rule;
    bool ruleFired = false;
    {
        QMutexLocker lock(&m_Server->m_Mutex);
        const int index = matchRule(request);
        if (index >= 0) {
            rule = m_Server->m_Rules.at(index);
            ruleFired = true;
        }
        // Credentials belong in no request: neither in the address nor in a header.
        const QByteArray target = m_Connections.value(socket).target;
        for (const CStandInHostServer::TAccount& account : m_Server->m_Accounts) {
            bool leaked = request.hasHeader("authorization")
                          || (!account.password.isEmpty() && target.contains(account.password.toUtf8()));
            for (auto header = request.headers.constBegin(); header != request.headers.constEnd(); ++header)
                leaked = leaked || (!account.password.isEmpty() && header.value().contains(account.password.toUtf8()));
            if (leaked)
                ++m_Server->m_SecretLeaks;
        }
    }

    auto record = [this, request](int status) mutable {
        QMutexLocker lock(&m_Server->m_Mutex);
        request.status = status;
        if (request.bodyLength > m_Server->m_RecordedBodyLimit)
            request.body.clear();
        m_Server->m_Requests.append(request);
    };

    if (ruleFired && rule.action == CStandInHostServer::TRule::eHangAfterServing) {
        bool closeAfter = close;
        record(serve(request, closeAfter).status);
        m_Connections[socket].busy = true;
        m_Held.append(socket);
        emit m_Server->requestHandled();
        return;
    }
    if (ruleFired && rule.action == CStandInHostServer::TRule::eHang) {
        record(0);
        m_Connections[socket].busy = true;
        m_Held.append(socket);
        emit m_Server->requestHandled();
        return;
    }
    if (ruleFired && rule.action == CStandInHostServer::TRule::eCloseAfterServing) {
        bool closeAfter = close;
        record(serve(request, closeAfter).status);
        m_Connections.remove(socket);
        socket->abort();
        emit m_Server->requestHandled();
        return;
    }
    if (ruleFired && rule.action == CStandInHostServer::TRule::eClose) {
        record(-1);
        m_Connections.remove(socket);
        socket->abort();
        emit m_Server->requestHandled();
        return;
    }
    if (ruleFired && rule.action == CStandInHostServer::TRule::eDelay) {
        m_Connections[socket].busy = true;
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(rule.delayMs, this, [this, guarded, request, close, record]() mutable {
            if (!guarded || !m_Connections.contains(guarded))
                return;
            bool closeAfter = close;
            const TResponse response = serve(request, closeAfter);
            record(response.status);
            m_Connections[guarded].busy = false;
            answer(guarded, response, closeAfter);
            emit m_Server->requestHandled();
            if (guarded && m_Connections.contains(guarded))
                onReadyRead(guarded);
        });
        return;
    }

    TResponse response;
    if (ruleFired && rule.action == CStandInHostServer::TRule::eRespond) {
        response.status = rule.status;
        response.headers = rule.headers;
        response.body = rule.body;
    } else if (ruleFired && rule.action == CStandInHostServer::TRule::eRedirect) {
        response.status = 302;
        response.headers = rule.headers;
        response.headers.append(headerPair("Location", rule.location.toUtf8()));
        if (rule.internalRedirect)
            response.headers.append(headerPair("InternalRedirect", "T"));
        if (request.hasHeader("y3session") && rule.sendNextCode) {
            QMutexLocker lock(&m_Server->m_Mutex);
            const CStandInHostServer::TAccount* account = accountFor(request.path);
            TResponse refusal;
            if (!account || !checkSession(request, account->root, refusal))
                response = refusal;
            else
                response.headers += refusal.headers;
        }
    } else {
        bool closeAfter = close;
        response = serve(request, closeAfter);
    }
    record(response.status);
    answer(socket, response, close);
    emit m_Server->requestHandled();
}

void CStandInHostServerWorker::answer(QTcpSocket* socket, const TResponse& response, bool close)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + statusText(response.status) + "\r\n";
    for (const auto& header : response.headers)
        head += header.first + ": " + header.second + "\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (close)
        head += "Connection: close\r\n";
    head += "\r\n";
    socket->write(head);
    socket->write(response.body);
    if (close) {
        m_Connections.remove(socket);
        socket->disconnectFromHost();
    }
}

CStandInHostServerWorker::TResponse CStandInHostServerWorker::serve(const CStandInHostServer::TRequest& request,
                                                                    bool& /*close*/)
{
    QMutexLocker lock(&m_Server->m_Mutex);
    return serveLocked(request);
}

bool CStandInHostServerWorker::checkSession(const CStandInHostServer::TRequest& request, const QString& root,
                                            TResponse& response)
{
    const QByteArray session = request.header("y3session");
    const QByteArray keyCode = request.header("y3keycode");
    auto it = m_Server->m_Sessions.find(session);
    const CStandInHostServer::TAccount* account = accountFor(request.path);
    const bool known = !session.isEmpty() && it != m_Server->m_Sessions.end() && it->root == root && account;
    if (!known || keyCode != CStandInHostServer::expectedKeyCode(it->nextCode, account->password)) {
        ++m_Server->m_KeyCodeFailures;
        response.status = 403;
        response.body = CStandInHostServer::refusalDocument(0, 1);
        return false;
    }
    // Every key code serves once; the reply names the next one.
    it->nextCode = randomHexBytes(qMax(16, QByteArray::fromHex(account->password.toUtf8()).size()));
    response.headers.append(headerPair("Y3NextCode", it->nextCode.toHex().toUpper()));
    return true;
}

CStandInHostServerWorker::TResponse CStandInHostServerWorker::serveLocked(const CStandInHostServer::TRequest& request)
{
    TResponse response;
    const CStandInHostServer::TAccount* account = accountFor(request.path);
    if (!account) {
        // Plain files outside every account (web pages, documents, the targets
        // of redirects to other places) are served as a web server serves them.
        if (request.method == "GET" && m_Server->m_Files.contains(request.path)) {
            if (request.hasHeader("range"))
                return serveRange(request, m_Server->m_Files.value(request.path));
            response.body = m_Server->m_Files.value(request.path);
            return response;
        }
        response.status = 404;
        return response;
    }
    const QString root = account->root;
    if (!request.queryItem(QStringLiteral("vx-id")).startsWith(QLatin1String("tt"))) {
        response.status = 400;
        response.body = "missing request ID";
        return response;
    }
    const bool withRestoreID = request.query.hasQueryItem(QStringLiteral("Y3RID"));
    const qint64 restoreID = request.queryItem(QStringLiteral("Y3RID")).toLongLong();
    const bool folderDeletion = request.method == "POST" && request.body == "DELETE";
    // Where the client sends a restore ID, a KL2 space needs one; pings,
    // space creation and folder deletion go without.
    const bool logRequest = request.method == "GET" || request.method == "PUT"
                            || (request.method == "POST"
                                && (request.body == "LOGIN" || request.body == "REMOVE"
                                    || request.body.startsWith("RENAME\r\n")));
    if (account->kl2 && logRequest && restoreID <= 0) {
        response.status = 403;
        response.body = CStandInHostServer::refusalDocument(0, 1);
        return response;
    }
    if (folderDeletion && withRestoreID) {
        response.status = 400;
        response.body = "folder deletion with restore ID";
        return response;
    }

    if (request.method == "GET")
        return serveDownload(request, root);
    if (request.method == "PUT")
        return serveUpload(request, root);
    if (request.method != "POST") {
        response.status = 400;
        return response;
    }
    if (request.body == "LOGIN") {
        const QByteArray session = randomHexBytes(16).toHex();
        const QByteArray nextCode = randomHexBytes(qMax(16, QByteArray::fromHex(account->password.toUtf8()).size()));
        m_Server->m_Sessions.insert(session, {root, nextCode});
        response.headers.append(headerPair("Y3Session", session));
        response.headers.append(headerPair("Y3NextCode", nextCode.toHex().toUpper()));
        return response;
    }
    const bool remove = request.body == "REMOVE";
    const bool rename = request.body.startsWith("RENAME\r\n");
    if (!remove && !rename && !folderDeletion) {
        // Other bodies (space creation, envelopes) are taken as they are.
        response.body = "OK";
        return response;
    }
    if (!checkSession(request, root, response))
        return response;
    if (remove) {
        if (m_Server->m_Files.remove(request.path) == 0)
            response.status = 404;
        return response;
    }
    if (folderDeletion) {
        const QString folder = request.path.endsWith(QLatin1Char('/')) ? request.path : request.path + QLatin1Char('/');
        for (const QString& path : m_Server->m_Files.keys()) {
            if (path.startsWith(folder))
                m_Server->m_Files.remove(path);
        }
        return response;
    }
    const QString name = QString::fromUtf8(request.body.mid(8));
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) {
        response.status = 400;
        return response;
    }
    if (!m_Server->m_Files.contains(request.path)) {
        response.status = 404;
        return response;
    }
    m_Server->m_Files.insert(folderOf(request.path) + name, m_Server->m_Files.take(request.path));
    return response;
}

CStandInHostServerWorker::TResponse CStandInHostServerWorker::serveDownload(const CStandInHostServer::TRequest& request,
                                                                            const QString& /*root*/)
{
    TResponse response;
    if (!m_Server->m_Files.contains(request.path)) {
        response.status = 404;
        response.body = "not found";
        return response;
    }
    const QByteArray content = m_Server->m_Files.value(request.path);
    const qint64 total = content.size();
    // A host server is asked by position; a range is for other web servers.
    if (request.hasHeader("range")) {
        response.status = 400;
        response.body = "Range in place of Seek-Pos";
        return response;
    }
    if (!request.hasHeader("seek-pos") || !request.hasHeader("maximum-length")) {
        response.status = 400;
        response.body = "missing Seek-Pos or Maximum-Length";
        return response;
    }
    const qint64 seek = request.header("seek-pos").toLongLong();
    const qint64 maximum = request.header("maximum-length").toLongLong();
    const bool itemsAgree = request.queryItem(QStringLiteral("SeekPos")) == QString::number(seek)
                            && request.queryItem(QStringLiteral("MaximumLength")) == QString::number(maximum);
    if (!itemsAgree) {
        response.status = 400;
        response.body = "query items differ from the headers";
        return response;
    }
    // Nothing beyond the end, and the total tells the client what there is.
    response.headers.append(headerPair("Y3Length", QByteArray::number(total)));
    if (seek > total)
        return response;
    response.body = content.mid(int(seek), maximum == 0 ? -1 : int(qMin<qint64>(maximum, total - seek)));
    return response;
}

CStandInHostServerWorker::TResponse CStandInHostServerWorker::serveRange(const CStandInHostServer::TRequest& request,
                                                                         const QByteArray& content)
{
    TResponse response;
    const qint64 total = content.size();
    const QByteArray range = request.header("range");
    const QList<QByteArray> bounds = range.mid(range.indexOf('=') + 1).split('-');
    const qint64 first = bounds.value(0).toLongLong();
    qint64 last = bounds.value(1).isEmpty() ? total - 1 : bounds.value(1).toLongLong();
    if (!range.startsWith("bytes=") || first >= total || last < first) {
        response.status = 416;
        response.headers.append(headerPair("Content-Range", "bytes */" + QByteArray::number(total)));
        return response;
    }
    last = qMin(last, total - 1);
    response.status = 206;
    response.headers.append(headerPair("Content-Range", "bytes " + QByteArray::number(first) + '-'
                                                            + QByteArray::number(last) + '/' + QByteArray::number(total)));
    response.body = content.mid(int(first), int(last - first + 1));
    return response;
}

CStandInHostServerWorker::TResponse CStandInHostServerWorker::serveUpload(const CStandInHostServer::TRequest& request,
                                                                          const QString& root)
{
    TResponse response;
    if (!checkSession(request, root, response))
        return response;
    // Written in place: a big object arrives in many blocks.
    const bool existed = m_Server->m_Files.contains(request.path);
    QByteArray& stored = m_Server->m_Files[request.path];
    const int before = stored.size();
    qint64 position = 0;
    if (!request.hasHeader("seek-pos")) {
        position = 0;
    } else if (request.header("seek-pos") == "EOF") {
        position = before;
    } else {
        bool ok = false;
        position = request.header("seek-pos").toLongLong(&ok);
        if (!ok || position > before) {
            if (!existed)
                m_Server->m_Files.remove(request.path);
            response.status = 400;
            response.body = "bad Seek-Pos";
            return response;
        }
    }
    const QByteArray md5Check = request.header("y3md5check");
    const QByteArray replaced = md5Check.isEmpty() ? QByteArray() : stored.mid(int(position));
    stored.truncate(int(position));
    stored.append(request.body);
    if (!md5Check.isEmpty() && md5Check != QCryptographicHash::hash(stored, QCryptographicHash::Md5).toHex()) {
        // Refused: the object stays as it was.
        stored.truncate(int(position));
        stored.append(replaced);
        if (!existed)
            m_Server->m_Files.remove(request.path);
        response.status = 403;
        response.body = CStandInHostServer::refusalDocument(0, -3);
        return response;
    }
    response.body = "OK";
    return response;
}
