#include <QtTest>

#include "CApacheDavServer.h"
#include "CFaultProxy.h"
#include "CHostServerTestEnvironment.h"
#include "CMessageCapture.h"
#include "ReaderWriter/HostServerCom/CWebDAV.h"
#include "ReaderWriter/HostServerCom/CWebDAV2.h"
#include "ReaderWriter/HostServerCom/CWebDAVImpl.h"

namespace
{
constexpr int kWait = 30000;

CFaultProxy::CRule rule(const QByteArray& method, const QString& path, int status, const QByteArray& body = {},
                        int times = -1)
{
    CFaultProxy::CRule r;
    r.m_Method = method;
    r.m_Path = path;
    r.m_Status = status;
    r.m_Body = body;
    r.m_Times = times;
    return r;
}
} // namespace

// Answers a real server gives only when something is wrong (limits, broken
// gateways, stalls, proxies that want a login, servers that keep listing
// what they deleted, uploads that read back wrong), made by a proxy in front
// of the real server: each ends in the answer its caller can act on.
class tst_CWebDAVServerFaults : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home;
    CApacheDavServer m_Server;
    CFaultProxy* m_Proxy = nullptr;
    int m_Folder = 0;
    QString m_Space;

    CTransferUrl2 url(const QString& relative) const
    {
        CTransferUrl2 url;
        QString text = m_Server.depotUrl(m_Space + QLatin1Char('/') + relative);
        text.replace(QStringLiteral(":%1/").arg(m_Server.port()), QStringLiteral(":%1/").arg(m_Proxy->port()));
        url.setUrl(text);
        return url;
    }

    static bool finishes(CWebDAV2& engine, bool* error)
    {
        QSignalSpy spy(&engine, &CWebDAV2::requestFinished);
        if (!spy.wait(kWait) || spy.size() != 1)
            return false;
        *error = spy.at(0).at(0).toBool();
        return true;
    }

private slots:
    void initTestCase()
    {
        QString why;
        if (!CApacheDavServer::available(&why))
            QSKIP(qPrintable(why));
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 3000));
        CWebDAV2::setSleepUnitForTests(20);
        QVERIFY2(m_Server.start(), qPrintable(m_Server.errorString()));
        m_Proxy = new CFaultProxy(m_Server.port(), this);
        QVERIFY(m_Proxy->start());
    }

    void init()
    {
        m_Space = QStringLiteral("faults%1").arg(++m_Folder);
        QVERIFY(m_Server.makeFolder(m_Space));
        m_Proxy->clearRules();
        m_Proxy->clearRequests();
        CWebDAVImpl::setTimeoutForTests(60000);
    }

    void serverRefusalsBecomeProtocolErrors_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("error");
        QTest::newRow("traffic limit") << QByteArray("GET") << 403 << QByteArray("traffic limit reached")
                                       << int(AProtocol::eRepositoryTrafficLimitReached);
        QTest::newRow("forbidden") << QByteArray("GET") << 403 << QByteArray("no") << int(AProtocol::eForbidden);
        QTest::newRow("disk full") << QByteArray("PUT") << 507 << QByteArray() << int(AProtocol::eRepositoryDiskLimitReached);
        QTest::newRow("bad gateway") << QByteArray("PUT") << 502 << QByteArray() << int(AProtocol::eBadGateway);
        QTest::newRow("redirect") << QByteArray("GET") << 302 << QByteArray() << int(AProtocol::eWebDAVRedirect);
    }

    void serverRefusalsBecomeProtocolErrors()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, error);
        m_Proxy->addRule(rule(method, QString(), status, body));
        CMessageCapture capture;
        QScopedPointer<AProtocol> protocol(AProtocol::getProtocol(url(QStringLiteral("f"))));
        QSignalSpy failed(protocol.data(), &AProtocol::doInternalError);
        if (method == "GET")
            protocol->download(0, 0, url(QStringLiteral("f")), false);
        else
            protocol->upload(0, 0, url(QStringLiteral("data/abc/F")), nullptr, QByteArray("blob"));
        QVERIFY(failed.wait(kWait));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(int(failed.last().at(0).value<AProtocol::TInternalErrorType>()), error);
        QVERIFY(!m_Server.exists(m_Space + QStringLiteral("/data/abc/F")));
    }

    void aProxyThatWantsALoginIsReported()
    {
        m_Proxy->addRule(rule("PROPFIND", QString(), 407));
        CMessageCapture capture;
        QScopedPointer<AProtocol> protocol(AProtocol::getProtocol(url(QStringLiteral("f"))));
        QSignalSpy proxy(protocol.data(), &AProtocol::doProxyAuthenticationFailed);
        QSignalSpy answered(protocol.data(), &AProtocol::doFileExists);
        protocol->fileExists(url(QStringLiteral("f")));
        QVERIFY(proxy.wait(kWait));
        QVERIFY(answered.isEmpty());
    }

    void aStalledServerIsATimeOut()
    {
        CFaultProxy::CRule stall = rule("GET", QString(), 0);
        stall.m_Stall = true;
        m_Proxy->addRule(stall);
        CWebDAVImpl::setTimeoutForTests(300);
        CMessageCapture capture;
        QScopedPointer<AProtocol> protocol(AProtocol::getProtocol(url(QStringLiteral("f"))));
        QSignalSpy timedOut(protocol.data(), &AProtocol::doTimeOut);
        protocol->download(0, 0, url(QStringLiteral("f")), false);
        QVERIFY(timedOut.wait(kWait));
    }

    void aFolderCheckRefusedByTheServerIsNoMissingFolder_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("error");
        // PROPFIND not allowed, or not known to the server or a proxy on the
        // way: it says nothing about the folder, which must not read as gone.
        QTest::newRow("not allowed") << 405 << int(AProtocol::eMethodNotAllowed);
        QTest::newRow("not implemented") << 501 << int(AProtocol::eUnknownError);
    }

    void aFolderCheckRefusedByTheServerIsNoMissingFolder()
    {
        QFETCH(int, status);
        QFETCH(int, error);
        m_Proxy->addRule(rule("PROPFIND", QString(), status));
        CMessageCapture capture;
        QScopedPointer<AProtocol> protocol(AProtocol::getProtocol(url(QString())));
        QSignalSpy answered(protocol.data(), &AProtocol::doDirectoryExists);
        QSignalSpy failed(protocol.data(), &AProtocol::doInternalError);
        protocol->directoryExists(url(QStringLiteral("log")));
        QVERIFY(failed.wait(kWait));
        QCOMPARE(int(failed.last().at(0).value<AProtocol::TInternalErrorType>()), error);
        QVERIFY(answered.isEmpty());
    }

    void aRefusedMoveClearsThePartsAndUploadsAgain()
    {
        m_Proxy->addRule(rule("MOVE", QString(), 500, QByteArray(), 1));
        CMessageCapture capture;
        const QByteArray content(200000, 'm');
        CWebDAV2 engine;
        engine.uploadBlob(content, url(QStringLiteral("data/abc/M")));
        bool error = true;
        QVERIFY(finishes(engine, &error));
        QVERIFY(!error);
        QCOMPARE(m_Server.readFile(m_Space + QStringLiteral("/data/abc/M")), content);
        QCOMPARE(m_Proxy->count("MOVE"), 2);
        QVERIFY(m_Proxy->requests().filter(QStringLiteral("DELETE")).filter(QStringLiteral("M.part")).size() >= 1);
        QVERIFY(!m_Server.exists(m_Space + QStringLiteral("/data/abc/M_part")));
    }

    // A later transfer of the thread does not look up a blob folder again
    // once a blob went into it, still replaces leftovers there, and makes
    // the folder again when it has gone meanwhile.
    void aFolderThatHeldABlobIsNotLookedUpAgain()
    {
        CMessageCapture capture;
        const QRegularExpression folderLookUp(QStringLiteral("^PROPFIND .*/data/abc/$"));
        bool error = true;
        {
            CWebDAV2 first;
            first.uploadBlob(QByteArray("one"), url(QStringLiteral("data/abc/A")));
            QVERIFY(finishes(first, &error));
            QVERIFY(!error);
        }
        QCOMPARE(m_Proxy->requests().filter(folderLookUp).size(), 1);

        m_Proxy->clearRequests();
        QVERIFY(m_Server.writeFile(m_Space + QStringLiteral("/data/abc/B_part"), "stale part"));
        QVERIFY(m_Server.writeFile(m_Space + QStringLiteral("/data/abc/B"), "a blob cut half-way"));
        {
            CWebDAV2 second;
            second.uploadBlob(QByteArray("two"), url(QStringLiteral("data/abc/B")));
            QVERIFY(finishes(second, &error));
            QVERIFY(!error);
        }
        QVERIFY(m_Proxy->requests().filter(folderLookUp).isEmpty());
        QCOMPARE(m_Server.readFile(m_Space + QStringLiteral("/data/abc/B")), QByteArray("two"));
        QVERIFY(!m_Server.exists(m_Space + QStringLiteral("/data/abc/B_part")));

        QVERIFY(QDir(QDir(m_Server.documentRoot()).filePath(m_Space + QStringLiteral("/data"))).removeRecursively());
        m_Proxy->clearRequests();
        {
            CWebDAV2 third;
            third.uploadBlob(QByteArray("three"), url(QStringLiteral("data/abc/C")));
            QVERIFY(finishes(third, &error));
            QVERIFY(!error);
        }
        QCOMPARE(m_Server.readFile(m_Space + QStringLiteral("/data/abc/C")), QByteArray("three"));
        QVERIFY(m_Proxy->count("MKCOL") >= 2);
        // Made again, the folder is known again.
        m_Proxy->clearRequests();
        {
            CWebDAV2 fourth;
            fourth.uploadBlob(QByteArray("four"), url(QStringLiteral("data/abc/D")));
            QVERIFY(finishes(fourth, &error));
            QVERIFY(!error);
        }
        QVERIFY(m_Proxy->requests().filter(folderLookUp).isEmpty());
        QCOMPARE(m_Server.readFile(m_Space + QStringLiteral("/data/abc/D")), QByteArray("four"));
    }

    void anUploadCutHalfWayIsRedoneAndNeverVisibleHalf()
    {
        CFaultProxy::CRule stall = rule("PUT", QString(), 0, QByteArray(), 1);
        stall.m_Stall = true;
        m_Proxy->addRule(stall);
        CWebDAVImpl::setTimeoutForTests(300);
        CMessageCapture capture;
        const QByteArray content(300000, 'h');
        CWebDAV2 engine;
        engine.uploadBlob(content, url(QStringLiteral("data/abc/H")));
        bool error = true;
        QVERIFY(finishes(engine, &error));
        QVERIFY(!error);
        QCOMPARE(m_Server.readFile(m_Space + QStringLiteral("/data/abc/H")), content);
        // The stalled one and the one that was redone.
        QCOMPARE(m_Proxy->count("PUT"), 2);
    }

    void aFailedUploadLeavesNoBlob()
    {
        m_Proxy->addRule(rule("MOVE", QString(), 502));
        CMessageCapture capture;
        CWebDAV2 engine;
        engine.uploadBlob(QByteArray(1000, 'f'), url(QStringLiteral("data/abc/G")));
        bool error = false;
        QVERIFY(finishes(engine, &error));
        QVERIFY(error);
        QVERIFY(!m_Server.exists(m_Space + QStringLiteral("/data/abc/G")));
    }

    void anUploadThatReadsBackWrongIsNotAccepted()
    {
        // Equal size, other bytes: a damaged upload, whatever its size says.
        CFaultProxy::CRule wrong = rule("GET", QStringLiteral("data/abc/W$"), 206, QByteArray(50, 'X'));
        wrong.m_ExtraHeaders = "Content-Range: bytes 0-49/1000\r\n";
        m_Proxy->addRule(wrong);
        CMessageCapture capture;
        CWebDAV2 engine;
        engine.uploadBlob(QByteArray(1000, 'w'), url(QStringLiteral("data/abc/W")));
        bool error = false;
        QVERIFY(finishes(engine, &error));
        QVERIFY(error);
        QVERIFY(capture.contains(QStringLiteral("Check Header Failed.")));
        QVERIFY(m_Proxy->count("PUT") > 1);
    }

    void anUploadThatReadsBackShortIsNotAccepted_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<bool>("accepted");
        // The right first bytes of a file the server holds only in part.
        QTest::newRow("shorter on the server") << QByteArray("Content-Range: bytes 0-49/500\r\n") << false;
        QTest::newRow("longer on the server") << QByteArray("Content-Range: bytes 0-49/1001\r\n") << false;
        QTest::newRow("whole on the server") << QByteArray("Content-Range: bytes 0-49/1000\r\n") << true;
    }

    void anUploadThatReadsBackShortIsNotAccepted()
    {
        QFETCH(QByteArray, headers);
        QFETCH(bool, accepted);
        CFaultProxy::CRule cut = rule("GET", QStringLiteral("data/abc/S$"), 206, QByteArray(50, 's'), 1);
        cut.m_ExtraHeaders = headers;
        m_Proxy->addRule(cut);
        CMessageCapture capture;
        CWebDAV2 engine;
        engine.uploadBlob(QByteArray(1000, 's'), url(QStringLiteral("data/abc/S")));
        bool error = false;
        QVERIFY(finishes(engine, &error));
        // Refused once, the upload is made again and then reads back whole.
        QCOMPARE(m_Proxy->count("PUT") > 1, !accepted);
        QCOMPARE(capture.contains(QStringLiteral("Check Size Failed.")), !accepted);
        QVERIFY(!error);
    }

    void aResourceStillListedAfterDeleteEndsTheWait()
    {
        CFaultProxy::CRule listed = rule("PROPFIND", QStringLiteral("/gone$"), 207,
                                         QByteArray("<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/gone</D:href>"
                                                    "</D:response></D:multistatus>"));
        m_Proxy->addRule(listed);
        QVERIFY(m_Server.writeFile(m_Space + QStringLiteral("/gone"), "x"));
        CMessageCapture capture;
        CWebDAV2 engine;
        QElapsedTimer clock;
        clock.start();
        engine.del(url(QStringLiteral("gone")));
        bool error = false;
        QVERIFY(finishes(engine, &error));
        QVERIFY(error);
        QVERIFY(m_Proxy->count("PROPFIND") <= 4);
        QVERIFY(clock.elapsed() < 10000);
    }

    void aStepRefusedFourTimesIsFatal()
    {
        m_Proxy->addRule(rule("PROPFIND", QString(), 403));
        CMessageCapture capture;
        CWebDAV2 engine;
        engine.exists(url(QStringLiteral("x")));
        bool error = false;
        QVERIFY(finishes(engine, &error));
        QVERIFY(error);
        QCOMPARE(m_Proxy->count("PROPFIND"), 4);
    }

    void aMoveRefusedSevenTimesIsFatal()
    {
        m_Proxy->addRule(rule("MOVE", QString(), 412));
        QVERIFY(m_Server.writeFile(m_Space + QStringLiteral("/a"), "a"));
        CMessageCapture capture;
        CWebDAV2 engine;
        engine.move(url(QStringLiteral("a")), url(QStringLiteral("b")));
        bool error = false;
        QVERIFY(finishes(engine, &error));
        QVERIFY(error);
        QCOMPARE(m_Proxy->count("MOVE"), 1);
        QCOMPARE(engine.getStatus().m_HttpStatus, 412);

        // Inside a message upload a refused move looks for the next
        // position; the seventh refusal ends it.
        CWebDAV2 writer;
        writer.uploadMessage(QByteArray("1.0,XX,KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKM;p"), url(QStringLiteral("log/0L/0M")),
                             url(QStringLiteral("log/0L/KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKM")), 2000);
        QVERIFY(finishes(writer, &error));
        QVERIFY(error);
        QCOMPARE(m_Proxy->count("MOVE"), 1 + 7);
        QVERIFY(!m_Server.exists(m_Space + QStringLiteral("/log/0L/KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKM")));
    }
};

QTEST_GUILESS_MAIN(tst_CWebDAVServerFaults)
#include "tst_CWebDAVServerFaults.moc"
