#include <QtTest>

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>

#include "ReaderWriter/HostServerCom/CTcpLowDelay.h"

namespace
{
bool lowDelay(QTcpSocket& socket)
{
    return socket.socketOption(QAbstractSocket::LowDelayOption).toInt() != 0;
}
} // namespace

class tst_CTcpLowDelay : public QObject
{
    Q_OBJECT

private slots:
    void setsOnlyConnectionsToTheUrlsPeer_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("depotPort");
        QTest::addColumn<bool>("depot");
        QTest::addColumn<bool>("other");

        QTest::newRow("the depot's address and port") << "127.0.0.1" << true << true << false;
        QTest::newRow("a name: the port decides") << "localhost" << true << true << false;
        QTest::newRow("same port, other address") << "127.0.0.2" << true << false << false;
        QTest::newRow("the other server's port") << "127.0.0.1" << false << false << true;
    }

    void setsOnlyConnectionsToTheUrlsPeer()
    {
        QFETCH(QString, host);
        QFETCH(bool, depotPort);
        QFETCH(bool, depot);
        QFETCH(bool, other);

        QTcpServer depotServer;
        QTcpServer otherServer;
        QVERIFY(depotServer.listen(QHostAddress::LocalHost));
        QVERIFY(otherServer.listen(QHostAddress::LocalHost));
        QTcpSocket toDepot;
        QTcpSocket toOther;
        toDepot.connectToHost(QHostAddress::LocalHost, depotServer.serverPort());
        toOther.connectToHost(QHostAddress::LocalHost, otherServer.serverPort());
        QVERIFY(toDepot.waitForConnected(5000));
        QVERIFY(toOther.waitForConnected(5000));
        // Marked as a network access manager marks its connections.
        toDepot.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        toOther.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        QVERIFY(depotServer.waitForNewConnection(5000));
        QTcpSocket* accepted = depotServer.nextPendingConnection();
        QVERIFY(accepted);
        QVERIFY(!lowDelay(toDepot));

        const quint16 port = depotPort ? depotServer.serverPort() : otherServer.serverPort();
        const int changed = CTcpLowDelay::apply(QUrl(QStringLiteral("http://%1:%2/dav/x").arg(host).arg(port)));

        QCOMPARE(lowDelay(toDepot), depot);
        QCOMPARE(lowDelay(toOther), other);
        // The server's end of the connection has the depot's port on its own
        // side, not on the peer's.
        QVERIFY(!lowDelay(*accepted));
        QCOMPARE(changed, int(depot) + int(other));
    }

    void leavesOtherComponentsSocketsToTheSamePeer()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // Another component of the same thread, connected to the very peer.
        QTcpSocket other;
        other.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(other.waitForConnected(5000));
        QVERIFY(server.waitForNewConnection(5000));
        QTcpSocket* acceptedOther = server.nextPendingConnection();
        QVERIFY(acceptedOther);

        // The program's own request, held open by a server that never answers.
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/dav/x").arg(server.serverPort()));
        QNetworkAccessManager manager;
        manager.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        QScopedPointer<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections() || reply->isFinished(), 5000);
        QTcpSocket* acceptedRequest = server.nextPendingConnection();
        QVERIFY2(acceptedRequest, qPrintable(reply->errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(acceptedRequest->bytesAvailable() > 0, 5000);

        QCOMPARE(CTcpLowDelay::apply(url), 1);
        QVERIFY(!lowDelay(other));
        QVERIFY(!lowDelay(*acceptedOther));
        reply->abort();
    }

    void defaultPortOfTheScheme()
    {
        // Nothing of this test listens on 80 or 443: no connection is set,
        // and a URL without port is not read as "any port".
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(socket.waitForConnected(5000));
        QCOMPARE(CTcpLowDelay::apply(QUrl(QStringLiteral("https://127.0.0.1/dav/"))), 0);
        QCOMPARE(CTcpLowDelay::apply(QUrl(QStringLiteral("http://127.0.0.1/dav/"))), 0);
        QVERIFY(!lowDelay(socket));
    }
};

QTEST_GUILESS_MAIN(tst_CTcpLowDelay)
#include "tst_CTcpLowDelay.moc"
