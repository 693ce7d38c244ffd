#include <QtTest>

#include <QTcpServer>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "CHostServerTestEnvironment.h"
#include "CMessageCapture.h"
#include "CProtocolRecorder.h"
#include "CStandInHostServer.h"
#include "IniFile/CIniFileSettings.h"
#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "ReaderWriter/HostServerCom/CPrototypeFactory.h"
#include "ReaderWriter/HostServerCom/CHostServerTransferData.h"
#include "ReaderWriter/HostServerCom/CHttp.h"
#include "ReaderWriter/HostServerCom/CWebDAV.h"
#include "ReaderWriter/HostServerCom/CWebDAVServerTransferData.h"
#include "ReaderWriter/HostServerCom/calculateKeyCode.h"

using TRule = CStandInHostServer::TRule;

namespace
{
const QString kPassword = QStringLiteral("00112233445566778899AABBCCDDEEFF");
constexpr int kWait = 15000;

// This process's TCP connections to the port, and how many of them send
// small segments at once.
QPair<int, int> connectionsToPort(quint16 port)
{
    QPair<int, int> found(0, 0);
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System);
    for (const QString& name : fds) {
        const int fd = name.toInt();
        int protocol = 0;
        socklen_t length = sizeof(protocol);
        if (getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &length) != 0 || protocol != IPPROTO_TCP)
            continue;
        sockaddr_in peer {};
        socklen_t peerLength = sizeof(peer);
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 || peer.sin_family != AF_INET
            || ntohs(peer.sin_port) != port)
            continue;
        int noDelay = 0;
        length = sizeof(noDelay);
        ++found.first;
        if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length) == 0 && noDelay)
            ++found.second;
    }
    return found;
}

// Reply data that counts its live copies, to follow the holder counting.
class CCountedData : public CHostServerTransferData
{
public:
    static inline int s_Alive = 0;
    CCountedData() { ++s_Alive; }
    CCountedData(const CCountedData& other)
        : CHostServerTransferData(other)
    {
        ++s_Alive;
    }
    ~CCountedData() override { --s_Alive; }
    CCountedData* clone() const override { return new CCountedData(*this); }
};

// Gives a test the emission rule of every reply-data signal.
class CEmittingProtocol : public CWebDAV
{
public:
    void emitLogin(ITransferData* data)
    {
        emitTransferData(&AProtocol::doLoginSuccessful, SIGNAL(doLoginSuccessful(ITransferData*)), data);
    }
};
} // namespace

// The host-server requests and replies of CHttp against the stand-in host
// server: headers, query items, the key code, refusal documents, network
// errors, redirects and time-outs, each ending in its signal.
class tst_CHttp : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home;
    CStandInHostServer* m_Server = nullptr;

    CHttp* newHttp() const
    {
        return static_cast<CHttp*>(CPrototypeFactory<AProtocol, false>::instance()->newInstance(0));
    }

    CTransferUrl2 url(const QString& path, bool kl2 = true, qint64 restoreID = 5) const
    {
        CTransferUrl2 result;
        result.setUrl(QStringLiteral("%1://u1:%2@127.0.0.1:%3%4")
                          .arg(kl2 ? QStringLiteral("kl2") : QStringLiteral("http"), kPassword)
                          .arg(m_Server->port())
                          .arg(path));
        if (kl2 && restoreID > 0)
            result.setRestoreID(restoreID);
        return result;
    }

    // Logs in and answers the request data for the next session request.
    CHostServerTransferData* loggedIn(CHttp* http, CProtocolRecorder& recorder, const CTransferUrl2& space)
    {
        const int before = recorder.count();
        http->login(space);
        if (!QTest::qWaitFor([&] { return recorder.count() > before; }, kWait) || recorder.last().name != "login")
            return nullptr;
        auto* request = new CHostServerTransferData();
        request->m_Session = recorder.last().data.m_Session;
        request->m_KeyCode = calculateKeyCode(recorder.last().data.m_KeyCode, kPassword);
        return request;
    }

    static bool waitFor(CProtocolRecorder& recorder, int count)
    {
        return QTest::qWaitFor([&] { return recorder.count() >= count; }, kWait);
    }

private slots:
    void initTestCase() { QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 1500)); }

    void init()
    {
        m_Server = new CStandInHostServer();
        QVERIFY(m_Server->start());
        m_Server->addAccount(QStringLiteral("/kl2/S2/"), QStringLiteral("u1"), kPassword, true);
        m_Server->addAccount(QStringLiteral("/kl1/S1/"), QStringLiteral("u1"), kPassword, false);
    }

    void cleanup()
    {
        QCOMPARE(m_Server->secretLeaks(), 0);
        delete m_Server;
        m_Server = nullptr;
    }

    void loginGivesSessionAndNextCode()
    {
        CHttp* http = newHttp();
        CProtocolRecorder recorder(http);
        CHostServerTransferData* request = loggedIn(http, recorder, url(QStringLiteral("/kl2/S2/")));
        QVERIFY(request);
        QCOMPARE(recorder.last().data.m_Session.size(), 32);
        QCOMPARE(recorder.last().data.m_KeyCode.size(), 16);
        const CStandInHostServer::TRequest sent = m_Server->requests().last();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.body, QByteArray("LOGIN"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/octet-stream"));
        QCOMPARE(sent.header("User-Agent"), QByteArray("KorvaluneTest/1.0"));
        QVERIFY(sent.queryItem(QStringLiteral("vx-id")).startsWith(QLatin1String("tt")));
        QCOMPARE(sent.queryItem(QStringLiteral("Y3RID")), QStringLiteral("5"));
        QVERIFY(!sent.path.contains(QLatin1String("u1")));
        IGuardedEmit::releaseConnection(request);
        delete http;
    }

    void keyCodeDecidesWhetherAnUploadIsStored()
    {
        CHttp* http = newHttp();
        CProtocolRecorder recorder(http);
        CHostServerTransferData* request = loggedIn(http, recorder, url(QStringLiteral("/kl2/S2/")));
        QVERIFY(request);
        const QByteArray wrong = request->m_KeyCode;
        http->upload(0, 4096, url(QStringLiteral("/kl2/S2/data/A")), request, QByteArray("abc"));
        QVERIFY(waitFor(recorder, 2));
        QCOMPARE(recorder.last().name, QStringLiteral("upload"));
        QCOMPARE(m_Server->file(QStringLiteral("/kl2/S2/data/A")), QByteArray("abc"));
        QCOMPARE(recorder.last().data.m_KeyCode.size(), 16);

        // The key code of a used next code is refused.
        auto* again = new CHostServerTransferData(request->m_Session, wrong, QByteArray(), QByteArray(), QByteArray());
        http->upload(0, 4096, url(QStringLiteral("/kl2/S2/data/B")), again, QByteArray("def"));
        QVERIFY(waitFor(recorder, 3));
        QCOMPARE(recorder.last().name, QStringLiteral("error"));
        QCOMPARE(recorder.last().error, AProtocol::eUnknownError);
        QVERIFY(!m_Server->hasFile(QStringLiteral("/kl2/S2/data/B")));
        QCOMPARE(m_Server->keyCodeFailures(), 1);
        delete http;
    }

    void anUploadsConnectionSendsItsLastSegmentAtOnce()
    {
        // The answer is held, so that the upload's connection stays open.
        TRule rule;
        rule.method = "PUT";
        rule.action = TRule::eHang;
        m_Server->addRule(rule);
        CHttp* http = newHttp();
        CProtocolRecorder recorder(http);
        CHostServerTransferData* request = loggedIn(http, recorder, url(QStringLiteral("/kl2/S2/")));
        QVERIFY(request);
        http->upload(0, 4096, url(QStringLiteral("/kl2/S2/data/N")), request, QByteArray(3000, 'n'));
        QTRY_VERIFY_WITH_TIMEOUT(!m_Server->requests("PUT").isEmpty(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(connectionsToPort(m_Server->port()).second > 0, kWait);
        const QPair<int, int> connections = connectionsToPort(m_Server->port());
        QCOMPARE(connections.second, connections.first);
        http->abort();
        m_Server->releaseHeld();
        delete http;
    }

    void seekPositionOfAnUpload_data()
    {
        QTest::addColumn<quint64>("seek");
        QTest::addColumn<quint64>("length");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("appended") << quint64(0) << quint64(0) << QByteArray("EOF") << QByteArray("0123456new");
        QTest::newRow("new file") << quint64(0) << quint64(4096) << QByteArray() << QByteArray("new");
        QTest::newRow("at a position") << quint64(4) << quint64(4096) << QByteArray("4") << QByteArray("0123new");
    }

    void seekPositionOfAnUpload()
    {
        QFETCH(quint64, seek);
        QFETCH(quint64, length);
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, stored);
        m_Server->setFile(QStringLiteral("/kl1/S1/data/F"), "0123456");
        CHttp* http = newHttp();
        CProtocolRecorder recorder(http);
        CHostServerTransferData* request = loggedIn(http, recorder, url(QStringLiteral("/kl1/S1/"), false));
        QVERIFY(request);
        http->upload(seek, length, url(QStringLiteral("/kl1/S1/data/F"), false), request, QByteArray("new"));
        QVERIFY(waitFor(recorder, 2));
        QCOMPARE(recorder.last().name, QStringLiteral("upload"));
        const CStandInHostServer::TRequest put = m_Server->requests("PUT").last();
        QCOMPARE(put.hasHeader("Seek-Pos"), !header.isEmpty());
        QCOMPARE(put.header("Seek-Pos"), header);
        QVERIFY(!put.hasHeader("Y3MD5Check"));
        QCOMPARE(put.header("Connection").toLower(), QByteArray("close"));
        QCOMPARE(m_Server->file(QStringLiteral("/kl1/S1/data/F")), stored);
        delete http;
    }

    void theLastBlockCarriesTheDigest()
    {
        CHttp* http = newHttp();
        CProtocolRecorder recorder(http);
        CHostServerTransferData* request = loggedIn(http, recorder, url(QStringLiteral("/kl1/S1/"), false));
        QVERIFY(request);
        request->m_MD5Check = QCryptographicHash::hash("payload", QCryptographicHash::Md5);
        CMessageCapture capture;
        http->upload(0, 4096, url(QStringLiteral("/kl1/S1/data/G"), false), request, QByteArray("payload"));
        QVERIFY(waitFor(recorder, 2));
        QCOMPARE(recorder.last().name, QStringLiteral("upload"));
        const QByteArray hex = QCryptographicHash::hash("payload", QCryptographicHash::Md5).toHex();
        QCOMPARE(m_Server->requests("PUT").last().header("Y3MD5Check"), hex);
        QVERIFY(capture.contains(QStringLiteral("Hash ")));
        QVERIFY(capture.contains(QStringLiteral("\"%1\"").arg(QString::fromLatin1(hex))));

        // A digest that does not match what the server holds is refused.
        CHostServerTransferData* second = loggedIn(http, recorder, url(QStringLiteral("/kl1/S1/"), false));
        second->m_MD5Check = QCryptographicHash::hash("other", QCryptographicHash::Md5);
        http->upload(0, 4096, url(QStringLiteral("/kl1/S1/data/H"), false), second, QByteArray("payload"));
        QVERIFY(waitFor(recorder, 4));
        QCOMPARE(recorder.last().name, QStringLiteral("error"));
        QCOMPARE(recorder.last().error, AProtocol::eExpectationFailed);
        QVERIFY(!m_Server->hasFile(QStringLiteral("/kl1/S1/data/H")));
        delete http;
    }

    void downloadAsksByPositionOrRange()
    {
        QByteArray content(5000, '\0');
        for (int i = 0; i < content.size(); ++i)
            content[i] = char(i % 251);
        m_Server->setFile(QStringLiteral("/kl2/S2/data/D"), content);
        CHttp* http = newHttp();
        CProtocolRecorder recorder(http);
        http->download(1000, 300, url(QStringLiteral("/kl2/S2/data/D")), false);
        QVERIFY(waitFor(recorder, 1));
        QCOMPARE(recorder.last().name, QStringLiteral("download"));
        QCOMPARE(recorder.last().data.m_Data, content.mid(1000, 300));
        QCOMPARE(recorder.last().data.m_Length, QByteArray("5000"));
        CStandInHostServer::TRequest get = m_Server->requests("GET").last();
        QCOMPARE(get.header("Seek-Pos"), QByteArray("1000"));
        QCOMPARE(get.header("Maximum-Length"), QByteArray("300"));
        QCOMPARE(get.queryItem(QStringLiteral("SeekPos")), QStringLiteral("1000"));
        QCOMPARE(get.queryItem(QStringLiteral("MaximumLength")), QStringLiteral("300"));
        QVERIFY(!get.hasHeader("Range"));
        QCOMPARE(get.header("Redirect"), QByteArray("T"));
        QCOMPARE(get.header("Cache-Control"), QByteArray("no-cache"));

        // The range form is for other web servers: a host server refuses it.
        m_Server->setFile(QStringLiteral("/elsewhere/D"), content);
        http->download(100, 50, url(QStringLiteral("/elsewhere/D"), true, 0), true);
        QVERIFY(waitFor(recorder, 2));
        QCOMPARE(recorder.last().data.m_Data, content.mid(100, 50));
        QCOMPARE(recorder.last().data.m_Length, QByteArray("5000"));
        get = m_Server->requests("GET").last();
        QCOMPARE(get.header("Range"), QByteArray("bytes=100-149"));
        QVERIFY(!get.hasHeader("Seek-Pos"));
        QVERIFY(!get.query.hasQueryItem(QStringLiteral("SeekPos")));
        delete http;
    }

    void refusedRequestsSendNothingAndStillEnd_data()
    {
        QTest::addColumn<int>("request");
        QTest::addColumn<QString>("assertion");
        QTest::newRow("download without restore ID") << 0 << "checkAndCorrectRestoreID(url, true)";
        QTest::newRow("rename to a folder") << 1 << "(!path.isEmpty() && !path.endsWithSlash())";
        QTest::newRow("rename to no log") << 2 << "destPath.endsWith(\".log\")";
        QTest::newRow("WebDAV data") << 3 << "(transferData->getType() == ITransferData::eHostServer)";
        QTest::newRow("no transfer data") << 4 << "\"transferData\"";
    }

    void refusedRequestsSendNothingAndStillEnd()
    {
        QFETCH(int, request);
        QFETCH(QString, assertion);
        CHttp* http = newHttp();
        CProtocolRecorder recorder(http);
        CMessageCapture capture;
        const CTransferUrl2 last = url(QStringLiteral("/kl2/S2/protolog/last.log"));
        auto data = [] { return new CHostServerTransferData("s", "k", QByteArray(), QByteArray(), QByteArray()); };
        switch (request) {
        case 0:
            http->download(0, 10, url(QStringLiteral("/kl2/S2/data/D"), true, 0), false);
            break;
        case 1:
            http->move(last, url(QStringLiteral("/kl2/S2/protolog/")), 0, false, data());
            break;
        case 2:
            http->move(last, url(QStringLiteral("/kl2/S2/protolog/7.txt")), 0, false, data());
            break;
        case 3:
            http->del(last, new CWebDAVServerTransferData());
            break;
        default:
            http->del(last, nullptr);
            break;
        }
        QVERIFY(waitFor(recorder, 1));
        QCOMPARE(recorder.names(), QStringList {QStringLiteral("error")});
        QCOMPARE(recorder.last().error, AProtocol::eUnknownError);
        QVERIFY2(capture.contains(assertion), qPrintable(capture.messages().join(QLatin1Char('\n'))));
        QVERIFY(m_Server->requests().isEmpty());
        delete http;
    }

    void renameRemoveAndFolderDeletion()
    {
        m_Server->setFile(QStringLiteral("/kl2/S2/protolog/last.log"), "log");
        m_Server->setFile(QStringLiteral("/kl2/S2/data/X"), "x");
        m_Server->setFile(QStringLiteral("/kl2/S2/sub/a"), "a");
        m_Server->setFile(QStringLiteral("/kl2/S2/sub/b"), "b");
        CHttp* http = newHttp();
        CProtocolRecorder recorder(http);
        http->move(url(QStringLiteral("/kl2/S2/protolog/last.log")), url(QStringLiteral("/kl2/S2/protolog/7.log")), 0,
                   false, loggedIn(http, recorder, url(QStringLiteral("/kl2/S2/"))));
        QVERIFY(waitFor(recorder, 2));
        QCOMPARE(recorder.last().name, QStringLiteral("moved"));
        QCOMPARE(m_Server->requests("POST").last().body, QByteArray("RENAME\r\n7.log"));
        QCOMPARE(m_Server->file(QStringLiteral("/kl2/S2/protolog/7.log")), QByteArray("log"));
        QVERIFY(!m_Server->hasFile(QStringLiteral("/kl2/S2/protolog/last.log")));

        http->del(url(QStringLiteral("/kl2/S2/data/X")), loggedIn(http, recorder, url(QStringLiteral("/kl2/S2/"))));
        QVERIFY(waitFor(recorder, 4));
        QCOMPARE(recorder.last().name, QStringLiteral("deleted"));
        QVERIFY(!m_Server->hasFile(QStringLiteral("/kl2/S2/data/X")));

        // A folder is deleted without a restore ID, which the server refuses there.
        http->deleteDirectory(url(QStringLiteral("/kl2/S2/sub/")),
                              loggedIn(http, recorder, url(QStringLiteral("/kl2/S2/"))));
        QVERIFY(waitFor(recorder, 6));
        QCOMPARE(recorder.last().name, QStringLiteral("folderDeleted"));
        QVERIFY(!m_Server->hasFile(QStringLiteral("/kl2/S2/sub/a")));
        QVERIFY(!m_Server->requests("POST").last().query.hasQueryItem(QStringLiteral("Y3RID")));
        delete http;
    }

    void pingAndCreateSpace()
    {
        CHttp* http = newHttp();
        CProtocolRecorder recorder(http);
        m_Server->setFile(QStringLiteral("/ping.xml"), "<ping/>");
        http->ping(url(QStringLiteral("/ping.xml"), false), QByteArray());
        QVERIFY(waitFor(recorder, 1));
        QCOMPARE(recorder.last().name, QStringLiteral("ping"));
        QCOMPARE(recorder.last().data.m_Data, QByteArray("<ping/>"));
        CStandInHostServer::TRequest sent = m_Server->requests().last();
        QCOMPARE(sent.method, QByteArray("GET"));
        QVERIFY(!sent.hasHeader("Content-Type"));

        http->ping(url(QStringLiteral("/kl1/S1/ping"), false), QByteArray("hello"));
        QVERIFY(waitFor(recorder, 2));
        QCOMPARE(recorder.last().name, QStringLiteral("ping"));
        QCOMPARE(recorder.last().data.m_Data, QByteArray("OK"));
        sent = m_Server->requests().last();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/octet-stream"));

        http->createSpace(url(QStringLiteral("/kl2/S2/new"), true, 0),
                          new CHostServerTransferData("session", "key", QByteArray(), QByteArray(), QByteArray()),
                          QByteArray("space"));
        QVERIFY(waitFor(recorder, 3));
        QCOMPARE(recorder.last().name, QStringLiteral("createSpace"));
        sent = m_Server->requests().last();
        QVERIFY(!sent.hasHeader("Y3Session"));
        QVERIFY(!sent.hasHeader("Y3KeyCode"));
        QCOMPARE(sent.body, QByteArray("space"));
        delete http;
    }

    void aRefusalDocumentDecides_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<int>("error");
        using D = CStandInHostServer;
        QTest::newRow("lowest status bit") << D::refusalDocument(0x003, -1) << "error"
                                           << int(AProtocol::eDisabledForMaintenance);
        QTest::newRow("read-only") << D::refusalDocument(0x080, -1) << "error" << int(AProtocol::eSpaceReadOnly);
        QTest::newRow("no host") << D::refusalDocument(0x400, -1) << "error" << int(AProtocol::eSpaceHasNoMoreHost);
        QTest::newRow("unknown status bit") << D::refusalDocument(0x1000, -1) << "error"
                                            << int(AProtocol::eUnknownError);
        QTest::newRow("restore without ID") << D::refusalDocument(0x200, -1) << "error"
                                            << int(AProtocol::eDisabledToRestore);
        QTest::newRow("restore") << D::refusalDocument(0x200, -1, 7, 120, 3) << "restore" << 0;
        QTest::newRow("panic") << D::refusalDocument(0, -5) << "error" << int(AProtocol::eServerPanic);
        QTest::newRow("storage") << D::refusalDocument(0, -4) << "error" << int(AProtocol::eS3AccessFailed);
        QTest::newRow("expectation -3") << D::refusalDocument(0, -3) << "error" << int(AProtocol::eExpectationFailed);
        QTest::newRow("expectation -2") << D::refusalDocument(0, -2) << "error" << int(AProtocol::eExpectationFailed);
        QTest::newRow("code -1") << D::refusalDocument(0, -1) << "error" << int(AProtocol::eUnknownError);
        QTest::newRow("code 12") << D::refusalDocument(0, 12) << "error" << int(AProtocol::eUnknownError);
        QTest::newRow("broken closing tag") << D::refusalDocument(0, -3, 0, 0, 0, true) << "error"
                                            << int(AProtocol::eExpectationFailed);
    }

    void aRefusalDocumentDecides()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, signal);
        QFETCH(int, error);
        TRule rule;
        rule.method = "GET";
        rule.status = 403;
        rule.body = document;
        m_Server->addRule(rule);
        m_Server->setFile(QStringLiteral("/kl2/S2/data/D"), "data");
        CHttp* http = newHttp();
        CProtocolRecorder recorder(http);
        http->download(0, 10, url(QStringLiteral("/kl2/S2/data/D")), false);
        QVERIFY(waitFor(recorder, 1));
        QTest::qWait(50);
        QCOMPARE(recorder.names(), QStringList {signal});
        if (signal == QLatin1String("error"))
            QCOMPARE(int(recorder.last().error), error);
        else
            QCOMPARE(recorder.last().values, (QList<quint64> {7, 3, 120}));
        delete http;
    }

    void networkErrorsAreClassified_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("error");
        QTest::newRow("not found") << 404 << QByteArray("missing") << int(AProtocol::eNotFound);
        QTest::newRow("forbidden") << 403 << QByteArray("no") << int(AProtocol::eForbidden);
        QTest::newRow("service unavailable") << 503 << QByteArray("busy") << int(AProtocol::eServiceUnavailable);
        QTest::newRow("server error") << 500 << QByteArray("oops") << int(AProtocol::eExpectationFailed);
        QTest::newRow("closed connection") << -1 << QByteArray() << int(AProtocol::eHostNotReachable);
    }

    void networkErrorsAreClassified()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, error);
        TRule rule;
        rule.method = "GET";
        if (status < 0) {
            rule.action = TRule::eClose;
            rule.times = -1;
        } else {
            rule.status = status;
            rule.body = body;
        }
        m_Server->addRule(rule);
        CHttp* http = newHttp();
        CProtocolRecorder recorder(http);
        CMessageCapture capture;
        http->download(0, 10, url(QStringLiteral("/kl2/S2/data/D")), false);
        QVERIFY(waitFor(recorder, 1));
        QTest::qWait(50);
        QCOMPARE(recorder.names(), QStringList {QStringLiteral("error")});
        QCOMPARE(int(recorder.last().error), error);
        if (status == 404)
            QVERIFY(!capture.contains(QStringLiteral("\"missing\"")));
        delete http;
    }

    void anUnreachableHost()
    {
        QTcpServer unused;
        QVERIFY(unused.listen(QHostAddress::LocalHost, 0));
        const quint16 port = unused.serverPort();
        unused.close();
        CTransferUrl2 address;
        address.setUrl(QStringLiteral("http://u1:%1@127.0.0.1:%2/kl1/S1/data/D").arg(kPassword).arg(port));
        CHttp* http = newHttp();
        CProtocolRecorder recorder(http);
        http->download(0, 10, address, false);
        QVERIFY(waitFor(recorder, 1));
        QCOMPARE(recorder.last().error, AProtocol::eHostNotReachable);
        delete http;
    }

    void aProxyThatWantsCredentials()
    {
        TRule rule;
        rule.status = 407;
        rule.headers = {{"Proxy-Authenticate", "Basic realm=\"proxy\""}};
        m_Server->addRule(rule);
        CHttp* http = newHttp();
        http->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_Server->port()));
        CProtocolRecorder recorder(http);
        CTransferUrl2 address;
        address.setUrl(QStringLiteral("http://depot.example/kl1/S1/data/D"));
        http->download(0, 10, address, false);
        QVERIFY(waitFor(recorder, 1));
        QCOMPARE(recorder.names(), QStringList {QStringLiteral("proxyAuthentication")});
        delete http;
    }

    // A reply longer than its request asked for is cut off while it arrives
    // and ends the request with an error: nothing of it is handed on, and
    // no hostile server can make the client hold more than it asked for.
    void aReplyLongerThanAskedIsCutOff_data()
    {
        QTest::addColumn<bool>("download");
        QTest::addColumn<int>("length");
        QTest::newRow("a block") << true << 200000;
        QTest::newRow("a log-in answer") << false << int(2 * CHttp::kDocumentCap);
    }

    void aReplyLongerThanAskedIsCutOff()
    {
        QFETCH(bool, download);
        QFETCH(int, length);
        TRule rule;
        rule.method = download ? "GET" : "POST";
        rule.headers = {{"Y3Length", QByteArray::number(length)}, {"Y3Session", "0011"}, {"Y3NextCode", "AABB"}};
        rule.body = QByteArray(length, 'x');
        m_Server->addRule(rule);
        CMessageCapture capture;
        CHttp* http = newHttp();
        CProtocolRecorder recorder(http);
        if (download)
            http->download(0, 1000, url(QStringLiteral("/kl2/S2/data/D")), false);
        else
            http->login(url(QStringLiteral("/kl2/S2/")));
        QVERIFY(waitFor(recorder, 1));
        QTest::qWait(50);
        QCOMPARE(recorder.names(), QStringList {QStringLiteral("error")});
        QVERIFY(capture.contains(QStringLiteral("Reply longer than asked:")));
        delete http;
    }

    void redirectedDownloads_data()
    {
        QTest::addColumn<bool>("internal");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("target");
        // Relative, and carrying the restore ID the host server needs.
        QTest::newRow("inside the host server") << true << "../store/D?Y3RID=5" << "/kl2/S2/store/D";
        QTest::newRow("to another place") << false << "/elsewhere/store/D" << "/elsewhere/store/D";
    }

    void redirectedDownloads()
    {
        QFETCH(bool, internal);
        QFETCH(QString, location);
        QFETCH(QString, target);
        m_Server->setFile(target, "0123456789");
        TRule rule;
        rule.action = TRule::eRedirect;
        rule.pathContains = QStringLiteral("/data/D");
        rule.internalRedirect = internal;
        rule.location = location;
        m_Server->addRule(rule);
        CHttp* http = newHttp();
        CProtocolRecorder recorder(http);
        http->download(2, 4, url(QStringLiteral("/kl2/S2/data/D")), false);
        QVERIFY(waitFor(recorder, 1));
        QCOMPARE(recorder.names(), QStringList {QStringLiteral("download")});
        QCOMPARE(recorder.last().data.m_Data, QByteArray("2345"));
        const CStandInHostServer::TRequest second = m_Server->requests("GET").last();
        QCOMPARE(second.path, target);
        QCOMPARE(second.header("Seek-Pos"), QByteArray("2"));
        QCOMPARE(second.header("Maximum-Length"), QByteArray("4"));
        QCOMPARE(second.query.hasQueryItem(QStringLiteral("SeekPos")), internal);
        QCOMPARE(second.hasHeader("Range"), !internal);
        if (!internal)
            QCOMPARE(second.header("Range"), QByteArray("bytes=2-5"));
        delete http;
    }

    void aWebPageAfterARedirect_data()
    {
        QTest::addColumn<bool>("internal");
        QTest::newRow("outside") << false;
        QTest::newRow("inside") << true;
    }

    void aWebPageAfterARedirect()
    {
        QFETCH(bool, internal);
        m_Server->setFile(QStringLiteral("/portal/page.html"), "<html><BODY>Please log in</BODY></html>");
        TRule rule;
        rule.action = TRule::eRedirect;
        rule.pathContains = QStringLiteral("/data/D");
        rule.internalRedirect = internal;
        rule.location = QStringLiteral("/portal/page.html");
        m_Server->addRule(rule);
        CHttp* http = newHttp();
        CProtocolRecorder recorder(http);
        http->download(0, 100, url(QStringLiteral("/kl1/S1/data/D"), false), false);
        QVERIFY(waitFor(recorder, internal ? 1 : 2));
        if (internal) {
            QCOMPARE(recorder.names(), QStringList {QStringLiteral("download")});
            QVERIFY(recorder.last().data.m_Data.contains("<BODY>"));
        } else {
            QCOMPARE(recorder.names(), (QStringList {QStringLiteral("browser"), QStringLiteral("error")}));
            QCOMPARE(recorder.last().error, AProtocol::eRedirectedToUnknownWebsite);
            QCOMPARE(recorder.at(0).text, QStringLiteral("http://127.0.0.1:%1/portal/page.html").arg(m_Server->port()));
        }
        delete http;
    }

    void redirectedUploadsRecomputeTheKeyCode()
    {
        TRule rule;
        rule.action = TRule::eRedirect;
        rule.method = "PUT";
        rule.pathContains = QStringLiteral("/data/U");
        rule.internalRedirect = true;
        rule.location = QStringLiteral("/kl1/S1/store/U?vx-id=tt1");
        m_Server->addRule(rule);
        CHttp* http = newHttp();
        CProtocolRecorder recorder(http);
        CHostServerTransferData* request = loggedIn(http, recorder, url(QStringLiteral("/kl1/S1/"), false));
        http->upload(0, 4096, url(QStringLiteral("/kl1/S1/data/U"), false), request, QByteArray("moved block"));
        QVERIFY(waitFor(recorder, 2));
        QCOMPARE(recorder.last().name, QStringLiteral("upload"));
        QCOMPARE(m_Server->file(QStringLiteral("/kl1/S1/store/U")), QByteArray("moved block"));
        QCOMPARE(m_Server->keyCodeFailures(), 0);
        QCOMPARE(m_Server->requests("PUT").size(), 2);
        delete http;
    }

    void redirectsThatAreNotFollowed_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("withNextCode");
        QTest::addColumn<int>("puts");
        QTest::addColumn<QString>("log");
        QTest::newRow("another host") << "http://localhost:%1/kl1/S1/store/U" << true << 1 << "another host";
        QTest::newRow("no next code") << "/kl1/S1/store/U" << false << 1 << "!old.isEmpty()";
        QTest::newRow("other scheme") << "ftp://127.0.0.1/U" << true << 1 << "redirectUrl.isValid()";
        QTest::newRow("in a circle") << "/kl1/S1/data/U" << true << 6 << "Too many redirects";
    }

    void redirectsThatAreNotFollowed()
    {
        QFETCH(QString, location);
        QFETCH(bool, withNextCode);
        QFETCH(int, puts);
        QFETCH(QString, log);
        TRule rule;
        rule.action = TRule::eRedirect;
        rule.method = "PUT";
        rule.times = -1;
        rule.pathContains = QStringLiteral("/data/U");
        rule.location = location.contains(QLatin1String("%1")) ? location.arg(m_Server->port()) : location;
        rule.sendNextCode = withNextCode;
        m_Server->addRule(rule);
        CHttp* http = newHttp();
        CProtocolRecorder recorder(http);
        CMessageCapture capture;
        CHostServerTransferData* request = loggedIn(http, recorder, url(QStringLiteral("/kl1/S1/"), false));
        http->upload(0, 4096, url(QStringLiteral("/kl1/S1/data/U"), false), request, QByteArray("block"));
        QVERIFY(waitFor(recorder, 2));
        QTest::qWait(50);
        QCOMPARE(recorder.names(), (QStringList {QStringLiteral("login"), QStringLiteral("error")}));
        QCOMPARE(recorder.last().error, AProtocol::eUnknownError);
        QCOMPARE(m_Server->requests("PUT").size(), puts);
        QVERIFY2(capture.contains(log), qPrintable(capture.messages().join(QLatin1Char('\n'))));
        const QString all = capture.messages().join(QLatin1Char('\n'));
        QVERIFY(!all.contains(kPassword));
        QVERIFY(!m_Server->hasFile(QStringLiteral("/kl1/S1/store/U")));
        delete http;
    }

    void aRedirectedPingShowsThePage()
    {
        TRule rule;
        rule.action = TRule::eRedirect;
        rule.location = QStringLiteral("http://portal.example/welcome");
        m_Server->addRule(rule);
        CHttp* http = newHttp();
        CProtocolRecorder recorder(http);
        http->ping(url(QStringLiteral("/kl1/S1/ping"), false), QByteArray());
        QVERIFY(waitFor(recorder, 2));
        QCOMPARE(recorder.names(), (QStringList {QStringLiteral("browser"), QStringLiteral("timeOut")}));
        delete http;
    }

    void aHangingRequestTimesOut()
    {
        TRule rule;
        rule.action = TRule::eHang;
        m_Server->addRule(rule);
        CHttp* http = newHttp();
        CProtocolRecorder recorder(http);
        CMessageCapture capture;
        QElapsedTimer clock;
        clock.start();
        http->download(0, 10, url(QStringLiteral("/kl2/S2/data/D")), false);
        QVERIFY(waitFor(recorder, 1));
        QVERIFY(clock.elapsed() >= 1400);
        QCOMPARE(recorder.names(), QStringList {QStringLiteral("timeOut")});
        http->abort();
        http->abort();
        QCOMPARE(capture.matching(QStringLiteral("cannot abort.")).size(), 1);
        QTest::qWait(100);
        QCOMPARE(recorder.count(), 1);
        m_Server->releaseHeld();
        delete http;
    }

    void anAbortedRequestEndsSilently()
    {
        TRule rule;
        rule.action = TRule::eDelay;
        rule.delayMs = 300;
        m_Server->addRule(rule);
        m_Server->setFile(QStringLiteral("/kl2/S2/data/D"), "data");
        CHttp* http = newHttp();
        CProtocolRecorder recorder(http);
        http->download(0, 10, url(QStringLiteral("/kl2/S2/data/D")), false);
        QTRY_COMPARE_WITH_TIMEOUT(m_Server->connectionCount(), 1, kWait);
        http->abort();
        QTest::qWait(600);
        QCOMPARE(recorder.count(), 0);
        delete http;
    }

    void theThirdErrorReplacesTheManager()
    {
        m_Server->setFile(QStringLiteral("/kl2/S2/data/D"), "data");
        CHttp* http = newHttp();
        CProtocolRecorder recorder(http);
        for (int i = 1; i <= 3; ++i) {
            http->download(0, 10, url(QStringLiteral("/kl2/S2/data/missing")), false);
            QVERIFY(waitFor(recorder, i));
            QCOMPARE(recorder.last().error, AProtocol::eNotFound);
        }
        http->download(0, 10, url(QStringLiteral("/kl2/S2/data/D")), false);
        QVERIFY(waitFor(recorder, 4));
        QCOMPARE(recorder.last().name, QStringLiteral("download"));
        QCOMPARE(recorder.last().data.m_Data, QByteArray("data"));
        delete http;
    }

    void withoutAUserAgentNoneIsSet()
    {
        CIniFileSettings::instance()->setUserAgent(QByteArray());
        CHttp* http = newHttp();
        CProtocolRecorder recorder(http);
        http->login(url(QStringLiteral("/kl2/S2/")));
        QVERIFY(waitFor(recorder, 1));
        QVERIFY(m_Server->requests().last().header("User-Agent") != "KorvaluneTest/1.0");
        CIniFileSettings::instance()->setUserAgent(QByteArrayLiteral("KorvaluneTest/1.0"));
        delete http;
    }

    void theProtocolOfAnAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("log");
        QTest::newRow("kl2") << "kl2://h.example/s/" << "CHttp" << "";
        QTest::newRow("klp") << "klp://h.example/s/" << "CHttp" << "";
        QTest::newRow("http") << "http://h.example/s/" << "CHttp" << "";
        // Host servers that offer TLS are spoken to over it.
        QTest::newRow("https") << "https://h.example/s/" << "CHttp" << "";
        QTest::newRow("dav") << "dav://h.example/s/" << "CWebDAV" << "";
        QTest::newRow("davs") << "davs://h.example/s/" << "CWebDAVS" << "";
        QTest::newRow("ftp") << "ftp://h.example/s/" << "" << "unsupported logical protocol type -1";
        QTest::newRow("invalid") << "" << "" << "transferUrl.isValid()";
    }

    void theProtocolOfAnAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, className);
        QFETCH(QString, log);
        CTransferUrl2 url;
        if (!address.isEmpty())
            url.setUrl(address);
        CMessageCapture capture;
        AProtocol* protocol = AProtocol::getProtocol(url);
        QCOMPARE(protocol ? QString::fromLatin1(protocol->metaObject()->className()) : QString(), className);
        if (!log.isEmpty())
            QVERIFY2(capture.contains(log), qPrintable(capture.messages().join(QLatin1Char('\n'))));
        delete protocol;
    }

    void aTlsAddressIsSpokenToOverTls()
    {
        CTransferUrl2 address;
        address.setUrl(QStringLiteral("https://u1:%1@127.0.0.1:%2/kl1/S1/data/D").arg(kPassword).arg(m_Server->port()));
        AProtocol* http = AProtocol::getProtocol(address);
        CProtocolRecorder recorder(http);
        http->download(0, 10, address, false);
        // The stand-in speaks no TLS: the handshake fails, and says so.
        QVERIFY(waitFor(recorder, 1));
        QCOMPARE(recorder.names(), QStringList {QStringLiteral("error")});
        QVERIFY(m_Server->requests().isEmpty());
        delete http;
    }

    void namesOfNetworkErrors()
    {
        QCOMPARE(AProtocol::networkErrorToString(QNetworkReply::TimeoutError), QStringLiteral("TimeoutError"));
        QCOMPARE(AProtocol::networkErrorToString(QNetworkReply::ContentAccessDenied), QStringLiteral("ContentAccessDenied"));
        QCOMPARE(AProtocol::networkErrorToString(QNetworkReply::NetworkError(7)), QStringLiteral("UnknownNetworkError"));
        QCOMPARE(AProtocol::networkErrorToString(QNetworkReply::NetworkError(300)), QStringLiteral("UnknownNetworkError"));
    }

    void aRedirectToAnotherSchemeShowsNoPage()
    {
        TRule rule;
        rule.action = TRule::eRedirect;
        rule.location = QStringLiteral("file:///etc/passwd");
        m_Server->addRule(rule);
        CHttp* http = newHttp();
        CProtocolRecorder recorder(http);
        http->ping(url(QStringLiteral("/kl1/S1/ping"), false), QByteArray());
        QVERIFY(waitFor(recorder, 1));
        QTest::qWait(50);
        QCOMPARE(recorder.names(), QStringList {QStringLiteral("error")});
        delete http;
    }

    void replyDataReachesEveryReceiverOnce()
    {
        CEmittingProtocol protocol;
        int firstSaw = 0;
        int received = 0;
        auto receiver = [&](ITransferData* data) {
            if (received++ == 0)
                firstSaw = data->getConnectionCount();
            IGuardedEmit::releaseConnection(data);
        };
        connect(&protocol, &AProtocol::doLoginSuccessful, this, receiver);
        connect(&protocol, &AProtocol::doLoginSuccessful, this, receiver);
        protocol.emitLogin(new CCountedData());
        QCOMPARE(received, 2);
        QCOMPARE(firstSaw, 3);
        QCOMPARE(CCountedData::s_Alive, 0);
    }
};

QTEST_GUILESS_MAIN(tst_CHttp)
#include "tst_CHttp.moc"
