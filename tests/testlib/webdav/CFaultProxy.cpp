#include "CFaultProxy.h"

#include <QElapsedTimer>
#include <QTcpSocket>

CFaultProxy::CFaultProxy(quint16 upstreamPort, QObject* parent)
    : QObject(parent)
    , m_Upstream(upstreamPort)
{
    connect(&m_Server, &QTcpServer::newConnection, this, &CFaultProxy::onNewConnection);
}

CFaultProxy::~CFaultProxy()
{
    // The connections end with the proxy: none may report to it meanwhile.
    for (QTcpSocket* client : m_Server.findChildren<QTcpSocket*>())
        disconnect(client, nullptr, this, nullptr);
    m_Server.close();
    const QList<QTcpSocket*> stalled = m_Stalled;
    m_Stalled.clear();
    qDeleteAll(stalled);
}

bool CFaultProxy::start()
{
    return m_Server.listen(QHostAddress::LocalHost, 0);
}

int CFaultProxy::count(const QByteArray& method) const
{
    int n = 0;
    for (const QString& request : m_Requests)
        n += request.startsWith(QString::fromLatin1(method) + QLatin1Char(' ')) ? 1 : 0;
    return n;
}

void CFaultProxy::onNewConnection()
{
    while (QTcpSocket* client = m_Server.nextPendingConnection()) {
        connect(client, &QTcpSocket::readyRead, this, &CFaultProxy::onReadyRead);
        connect(client, &QTcpSocket::disconnected, this, [this, client] {
            m_Pending.remove(client);
            m_Stalled.removeOne(client);
            client->deleteLater();
        });
    }
}

void CFaultProxy::onReadyRead()
{
    auto* client = qobject_cast<QTcpSocket*>(sender());
    if (!client)
        return;
    QByteArray& buffer = m_Pending[client];
    buffer += client->readAll();
    for (;;) {
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end + 2);
        qint64 length = 0;
        for (const QByteArray& line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (buffer.size() < end + 4 + length)
            return;
        const QByteArray body = buffer.mid(end + 4, int(length));
        buffer.remove(0, end + 4 + int(length));
        if (!handle(client, head, body))
            return;
    }
}

QByteArray CFaultProxy::response(int status, const QByteArray& body, const QByteArray& extraHeaders)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\nContent-Type: text/plain\r\n" + extraHeaders + "\r\n" + body;
}

bool CFaultProxy::handle(QTcpSocket* client, const QByteArray& head, const QByteArray& body)
{
    const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
    const QByteArray method = first.value(0);
    const QByteArray path = first.value(1);
    m_Requests << QString::fromLatin1(method + ' ' + path);
    m_Raw << head + "\r\n" + body;
    for (CRule& rule : m_Rules) {
        if (rule.m_Times == 0)
            continue;
        if (!rule.m_Method.isEmpty() && rule.m_Method != method)
            continue;
        if (!rule.m_Path.isEmpty()
            && !QRegularExpression(rule.m_Path).match(QString::fromUtf8(QByteArray::fromPercentEncoding(path))).hasMatch())
            continue;
        if (!rule.m_Header.isEmpty() && !head.toLower().contains("\r\n" + rule.m_Header.toLower() + ":"))
            continue;
        if (rule.m_Times > 0)
            --rule.m_Times;
        if (rule.m_Stall) {
            disconnect(client, &QTcpSocket::readyRead, this, &CFaultProxy::onReadyRead);
            m_Stalled.append(client);
            return false;
        }
        if (rule.m_AfterForward)
            forward(head, body);
        // A scripted answer has its length: the connection stays.
        client->write(response(rule.m_Status, rule.m_Body, rule.m_ExtraHeaders));
        client->flush();
        return true;
    }
    // The upstream's answer may end only with its connection: the client's
    // connection ends with it.
    client->write(forward(head, body));
    client->disconnectFromHost();
    return false;
}

QByteArray CFaultProxy::forward(const QByteArray& head, const QByteArray& body)
{
    QByteArray request;
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.toLower().startsWith("connection:"))
            continue;
        request += trimmed + "\r\n";
    }
    request += "Connection: close\r\n\r\n" + body;
    QTcpSocket upstream;
    upstream.connectToHost(QHostAddress::LocalHost, m_Upstream);
    if (!upstream.waitForConnected(5000))
        return response(502, "no upstream", QByteArray());
    upstream.write(request);
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        if (upstream.bytesAvailable() == 0 && !upstream.waitForReadyRead(1000)
            && upstream.state() != QAbstractSocket::ConnectedState)
            break;
        answer += upstream.readAll();
        if (upstream.state() != QAbstractSocket::ConnectedState && upstream.bytesAvailable() == 0)
            break;
    }
    answer += upstream.readAll();
    return answer;
}
