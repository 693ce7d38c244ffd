#include <QtTest>

#include "CApacheDavServer.h"
#include "CFaultProxy.h"
#include "CHostServerTestEnvironment.h"
#include "CMessageCapture.h"
#include "ReaderWriter/HostServerCom/CMultipartFormData.h"
#include "ReaderWriter/HostServerCom/CWebDAVConnectionPool.h"
#include "ReaderWriter/HostServerCom/CWebDAVImpl.h"
#include "threading/exceptions/CException.h"

namespace
{
constexpr int kWait = 30000;

bool finishes(CWebDAVImpl& request, bool* error)
{
    QSignalSpy spy(&request, &CWebDAVImpl::requestFinished);
    if (!spy.wait(kWait) || spy.size() != 1)
        return false;
    *error = spy.at(0).at(0).toBool();
    return true;
}

QByteArray header(const QByteArray& raw, const QByteArray& name)
{
    for (const QByteArray& line : raw.left(raw.indexOf("\r\n\r\n")).split('\n')) {
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return QByteArray();
}
} // namespace

// The request object: headers and bodies of each request, ranged downloads
// cut at their length, the inactivity time-out and the answers to the
// server's login challenge.
class tst_CWebDAVImpl : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home;
    CApacheDavServer m_Server;
    CFaultProxy* m_Proxy = nullptr;

    QUrl viaProxy(const QString& path, bool credentials = true) const
    {
        QUrl url = m_Server.httpUrl(QStringLiteral("impl/") + path, false, credentials);
        url.setPort(m_Proxy->port());
        return url;
    }

    void prepare(CWebDAVImpl& request, const QUrl& url) const
    {
        request.setRequestURL(url);
        request.setCredentials(url.userName(), url.password());
    }

private slots:
    void initTestCase()
    {
        QString why;
        if (!CApacheDavServer::available(&why))
            QSKIP(qPrintable(why));
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 3000));
        QVERIFY2(m_Server.start(), qPrintable(m_Server.errorString()));
        QVERIFY(m_Server.makeFolder(QStringLiteral("impl")));
        m_Proxy = new CFaultProxy(m_Server.port(), this);
        QVERIFY(m_Proxy->start());
    }

    void init()
    {
        m_Proxy->clearRules();
        m_Proxy->clearRequests();
        CWebDAVImpl::setTimeoutForTests(60000);
    }

    void rangesAreAskedByte_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QByteArray>("range");
        QTest::newRow("part") << qint64(100) << qint64(50) << QByteArray("bytes=100-149");
        QTest::newRow("to the end") << qint64(100) << qint64(0) << QByteArray("bytes=100-");
        QTest::newRow("whole") << qint64(0) << qint64(0) << QByteArray();
        QTest::newRow("first byte") << qint64(0) << qint64(1) << QByteArray("bytes=0-0");
    }

    void rangesAreAskedByte()
    {
        QFETCH(qint64, offset);
        QFETCH(qint64, length);
        QFETCH(QByteArray, range);
        QCOMPARE(CWebDAVImpl::rangeHeader(CWebDAVImpl::CDownloadRange(offset, length)), range);
    }

    void theHostHeaderNamesOnlyAnOtherPort_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QByteArray>("host");
        QTest::newRow("https 443") << QUrl("https://dav.example:443/x") << QByteArray("dav.example");
        QTest::newRow("http 8080") << QUrl("http://dav.example:8080/x") << QByteArray("dav.example:8080");
        QTest::newRow("http 443") << QUrl("http://dav.example:443/x") << QByteArray("dav.example:443");
        QTest::newRow("http no port") << QUrl("http://dav.example/x") << QByteArray("dav.example");
    }

    void theHostHeaderNamesOnlyAnOtherPort()
    {
        QFETCH(QUrl, url);
        QFETCH(QByteArray, host);
        QCOMPARE(CWebDAVImpl::hostHeader(url), host);
    }

    void aFormBodyEndsWithItsFilePart()
    {
        QByteArray body;
        appendMultipartField(body, QStringLiteral("mail"), QStringLiteral("a@b.example"));
        appendMultipartFile(body, QStringLiteral("log"), QStringLiteral("logs.zip"), QStringLiteral("application/zip"),
                            QByteArray("PK\x03\x04", 4));
        QCOMPARE(body, QByteArray("-----------------------------7da292a20dc\r\n"
                                  "Content-Disposition: form-data; name=\"mail\"\r\n\r\na@b.example\r\n"
                                  "-----------------------------7da292a20dc\r\n"
                                  "Content-Disposition: form-data; name=\"log\"; filename=\"logs.zip\"\r\n"
                                  "Content-Type: application/zip\r\n\r\nPK\x03\x04"
                                  "\r\n-----------------------------7da292a20dc--"));
    }

    void requestsCarryTheirHeadersAndNoCredentialsInAddresses()
    {
        CMessageCapture capture;
        CWebDAVImpl request;
        prepare(request, viaProxy(QStringLiteral("h1")));
        request.put(QByteArray("content"));
        bool error = true;
        QVERIFY(finishes(request, &error));
        QVERIFY(!error);
        prepare(request, viaProxy(QStringLiteral("h1")));
        request.move(viaProxy(QStringLiteral("h2")));
        QVERIFY(finishes(request, &error));
        QVERIFY(!error);
        prepare(request, viaProxy(QString()));
        request.propfind(ePropfindDisplayName, 1);
        QVERIFY(finishes(request, &error));
        QVERIFY(!error);

        QByteArray put;
        QByteArray move;
        QByteArray propfind;
        for (const QByteArray& raw : m_Proxy->rawRequests()) {
            QVERIFY(!raw.contains(CApacheDavServer::kPassword));
            if (raw.startsWith("PUT") && raw.contains("Authorization"))
                put = raw;
            if (raw.startsWith("MOVE"))
                move = raw;
            if (raw.startsWith("PROPFIND"))
                propfind = raw;
        }
        QCOMPARE(header(put, "Overwrite"), QByteArray("T"));
        QCOMPARE(header(move, "Overwrite"), QByteArray("F"));
        QCOMPARE(header(move, "Destination"), viaProxy(QStringLiteral("h2"), false).toEncoded());
        QCOMPARE(header(propfind, "Depth"), QByteArray("1"));
        QVERIFY(propfind.endsWith("<?xml version=\"1.0\" encoding=\"utf-8\" ?><D:propfind xmlns:D=\"DAV:\"><D:prop>"
                                  "<D:displayname/></D:prop></D:propfind>"));
        QCOMPARE(m_Server.readFile(QStringLiteral("impl/h2")), QByteArray("content"));
        QVERIFY(!capture.contains(QString::fromLatin1(CApacheDavServer::kPassword)));
    }

    void aLoginCarriesOverOnlyToTheSameCredentials_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("carriedOver");
        const QString user = QString::fromLatin1(CApacheDavServer::kUser);
        const QString password = QString::fromLatin1(CApacheDavServer::kPassword);
        QTest::newRow("same credentials") << user << password << true;
        QTest::newRow("other password") << user << password + QLatin1Char('x') << false;
        QTest::newRow("other user") << user + QLatin1Char('x') << password << false;
        QTest::newRow("none") << QString() << QString() << false;
    }

    // A connection object of a later transfer to the same server and with
    // the same credentials starts with the login the thread has answered;
    // with other credentials (or none) it never sends that login.
    void aLoginCarriesOverOnlyToTheSameCredentials()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, carriedOver);
        CMessageCapture capture;
        CWebDAVConnectionPool::releaseUnusedInThisThread();
        bool error = true;
        {
            CWebDAVImpl first;
            prepare(first, viaProxy(QString()));
            first.propfind();
            QVERIFY(finishes(first, &error));
            QVERIFY(!error);
        }
        QVERIFY(header(m_Proxy->rawRequests().first(), "Authorization").isEmpty());
        QVERIFY(!header(m_Proxy->rawRequests().last(), "Authorization").isEmpty());
        m_Proxy->clearRequests();

        CWebDAVImpl later;
        QUrl url = viaProxy(QString(), false);
        later.setRequestURL(url);
        later.setCredentials(user, password);
        later.propfind();
        QVERIFY(finishes(later, &error));
        QCOMPARE(error, !carriedOver);
        QCOMPARE(!header(m_Proxy->rawRequests().first(), "Authorization").isEmpty(), carriedOver);
        QCOMPARE(m_Proxy->rawRequests().size(), carriedOver ? 1 : 2 - int(user.isEmpty()));
    }

    void aDepthOtherThanZeroOrOneSendsNothing()
    {
        CWebDAVImpl request;
        prepare(request, viaProxy(QString()));
        CException* thrown = nullptr;
        try {
            request.propfind(ePropfindAll, 2);
        } catch (CException* exception) {
            thrown = exception;
        }
        QVERIFY(thrown);
        delete thrown;
        QTest::qWait(50);
        QVERIFY(m_Proxy->requests().isEmpty());
    }

    void aRangedDownloadStopsAtItsLength()
    {
        CFaultProxy::CRule rule;
        rule.m_Method = "GET";
        rule.m_Status = 200;
        rule.m_Body = QByteArray(1 << 20, 'x');
        m_Proxy->addRule(rule);
        CWebDAVImpl request;
        prepare(request, viaProxy(QStringLiteral("big")));
        QBuffer device;
        device.open(QIODevice::WriteOnly);
        request.get(0, 16, &device);
        bool error = true;
        QVERIFY(finishes(request, &error));
        QVERIFY(!error);
        QCOMPARE(request.getNetworkError(), 0);
        QCOMPARE(device.data(), QByteArray(16, 'x'));
    }

    void anErrorPageIsNotWrittenIntoTheDevice()
    {
        CMessageCapture capture;
        CWebDAVImpl request;
        prepare(request, viaProxy(QStringLiteral("absent")));
        QBuffer device;
        device.open(QIODevice::WriteOnly);
        request.get(CWebDAVImpl::CDownloadRange(), &device);
        bool error = false;
        QVERIFY(finishes(request, &error));
        QVERIFY(error);
        QCOMPARE(request.getHttpStatusCode(), 404);
        QVERIFY(device.data().isEmpty());
        QVERIFY(capture.contains(QStringLiteral("won't write anything into external buffer")));
    }

    void silenceEndsTheRequestAsATimeOut()
    {
        CFaultProxy::CRule rule;
        rule.m_Method = "GET";
        rule.m_Stall = true;
        m_Proxy->addRule(rule);
        CWebDAVImpl::setTimeoutForTests(300);
        CWebDAVImpl request;
        prepare(request, viaProxy(QStringLiteral("slow")));
        request.get();
        bool error = false;
        QVERIFY(finishes(request, &error));
        QVERIFY(error);
        QCOMPARE(request.getNetworkError(), int(QNetworkReply::TimeoutError));
    }

    void aLoginChallengeWithoutCredentialsEndsTheRequest()
    {
        CMessageCapture capture;
        CWebDAVImpl request;
        request.setRequestURL(viaProxy(QStringLiteral("x"), false));
        request.head();
        bool error = false;
        QVERIFY(finishes(request, &error));
        QVERIFY(error);
        QVERIFY(capture.contains(QStringLiteral("no credentials supplied")));
        QCOMPARE(request.getNetworkError(), int(QNetworkReply::AuthenticationRequiredError));
    }

    void aFormGoesAsItIsWithItsBoundary()
    {
        CFaultProxy::CRule rule;
        rule.m_Method = "POST";
        rule.m_Status = 200;
        rule.m_Body = "received";
        m_Proxy->addRule(rule);
        QByteArray body;
        appendMultipartField(body, QStringLiteral("text"), QStringLiteral("Grüße"));
        appendMultipartFile(body, QStringLiteral("file"), QStringLiteral("a.zip"), QStringLiteral("application/zip"),
                            QByteArray("zip bytes"));
        CWebDAVImpl request;
        prepare(request, viaProxy(QStringLiteral("support")));
        request.post(CMultipartFormData(body));
        bool error = true;
        QVERIFY(finishes(request, &error));
        QVERIFY(!error);
        QCOMPARE(request.getResponseData(), QByteArray("received"));
        const QByteArray raw = m_Proxy->rawRequests().last();
        QCOMPARE(header(raw, "Content-Type"),
                 QByteArray("multipart/form-data; boundary=---------------------------7da292a20dc"));
        QVERIFY(raw.endsWith("\r\n\r\n" + body));
    }

    void abortWithoutARequestIsLogged()
    {
        CMessageCapture capture;
        CWebDAVImpl request;
        request.abort();
        QVERIFY(capture.contains(QStringLiteral("abort without request")));
        QCOMPARE(request.getNetworkError(), 99);
    }
};

QTEST_GUILESS_MAIN(tst_CWebDAVImpl)
#include "tst_CWebDAVImpl.moc"
