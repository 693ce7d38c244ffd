#include <QtTest>

#include <QSslConfiguration>

#include "CApacheDavServer.h"
#include "CHostServerTestEnvironment.h"
#include "CMessageCapture.h"
#include "ReaderWriter/HostServerCom/CPrototypeFactory.h"
#include "ReaderWriter/HostServerCom/CWebDAV.h"
#include "ReaderWriter/HostServerCom/CWebDAV2.h"
#include "ReaderWriter/HostServerCom/CWebDAVS.h"
#include "ReaderWriter/HostServerCom/CWebDAVServerTransferData.h"
#include "threading/exceptions/CException.h"

namespace
{
constexpr int kWait = 30000;

// Takes the data objects a protocol hands out and gives its hold back.
class CDataReceiver : public QObject
{
public:
    void onData(ITransferData* data)
    {
        auto* dav = dynamic_cast<CWebDAVServerTransferData*>(data);
        m_Type = data->getType();
        if (dav) {
            m_Content = dav->m_Content;
            m_Length = dav->m_Length;
        }
        ++m_Count;
        IGuardedEmit::releaseConnection(data);
    }
    int m_Count = 0;
    int m_Type = -1;
    QByteArray m_Content;
    QByteArray m_Length;
};
} // namespace

// The WebDAV physical protocols (http under key 1, https under key 2)
// against a real WebDAV server: the generic operations and their answers,
// and HTTP failures mapped to the protocol's errors.
class tst_CWebDAV : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home;
    CApacheDavServer m_Server;
    QList<QSslCertificate> m_DefaultCAs;

    CTransferUrl2 url(const QString& relative, bool https = false) const
    {
        CTransferUrl2 url;
        url.setUrl(m_Server.depotUrl(QStringLiteral("proto/") + relative, https));
        return url;
    }

    static QSharedPointer<AProtocol> newProtocol(const CTransferUrl2& url)
    {
        return QSharedPointer<AProtocol>(AProtocol::getProtocol(url));
    }

private slots:
    void initTestCase()
    {
        QString why;
        if (!CApacheDavServer::available(&why))
            QSKIP(qPrintable(why));
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 3000));
        QVERIFY2(m_Server.start(true), qPrintable(m_Server.errorString()));
        QVERIFY(m_Server.makeFolder(QStringLiteral("proto")));
        m_DefaultCAs = QSslConfiguration::defaultConfiguration().caCertificates();
    }

    void httpStatusesMapToProtocolErrors_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("error");
        QTest::newRow("300") << 300 << QByteArray() << int(AProtocol::eWebDAVRedirect);
        QTest::newRow("307") << 307 << QByteArray() << int(AProtocol::eWebDAVRedirect);
        QTest::newRow("308") << 308 << QByteArray() << int(AProtocol::eUnknownError);
        QTest::newRow("400") << 400 << QByteArray() << int(AProtocol::eBadRequest);
        QTest::newRow("401") << 401 << QByteArray() << int(AProtocol::eAuthenticationFailed);
        QTest::newRow("403 traffic") << 403 << QByteArray("monthly traffic exceeded")
                                     << int(AProtocol::eRepositoryTrafficLimitReached);
        QTest::newRow("403") << 403 << QByteArray("Forbidden") << int(AProtocol::eForbidden);
        QTest::newRow("404") << 404 << QByteArray() << int(AProtocol::eUnknownError);
        QTest::newRow("405") << 405 << QByteArray() << int(AProtocol::eMethodNotAllowed);
        QTest::newRow("409") << 409 << QByteArray() << int(AProtocol::eConflict);
        QTest::newRow("416") << 416 << QByteArray() << int(AProtocol::eRequestRangeNotSatisfiable);
        QTest::newRow("500") << 500 << QByteArray() << int(AProtocol::eInternalServerError);
        QTest::newRow("502") << 502 << QByteArray() << int(AProtocol::eBadGateway);
        QTest::newRow("507") << 507 << QByteArray() << int(AProtocol::eRepositoryDiskLimitReached);
        QTest::newRow("no reply") << 0 << QByteArray() << int(AProtocol::eUnknownError);
    }

    void httpStatusesMapToProtocolErrors()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, error);
        QCOMPARE(int(CWebDAV::mapHttpStatus(status, body)), error);
    }

    void theFactoryGivesEachSchemeItsProtocol()
    {
        auto* factory = CPrototypeFactory<AProtocol, false>::instance();
        QScopedPointer<AProtocol> plain(factory->newInstance(1));
        QScopedPointer<AProtocol> tls(factory->newInstance(2));
        QVERIFY(qobject_cast<CWebDAV*>(plain.data()) && !dynamic_cast<CWebDAVS*>(plain.data()));
        QVERIFY(dynamic_cast<CWebDAVS*>(tls.data()));
        QCOMPARE(plain->getKey(), 1);
        QCOMPARE(tls->getKey(), 2);
        QVERIFY(plain->isInitialized() && tls->isInitialized());
        QVERIFY(tls->isDAV());
        QVERIFY(!tls->isVerificationUnsupported(QStringLiteral("h"), QStringLiteral("https")));
        CWebDAV2* engine = static_cast<CWebDAVS*>(tls.data())->engine();
        QVERIFY(engine);
        tls->ensureInitialized();
        QCOMPARE(static_cast<CWebDAVS*>(tls.data())->engine(), engine);
        QVERIFY(dynamic_cast<CWebDAVS*>(newProtocol(url(QStringLiteral("x"), true)).data()));
    }

    void aSecondPrototypeUnderTheTlsKeyIsRefused()
    {
        CMessageCapture capture;
        CException* thrown = nullptr;
        try {
            CPrototypeFactory<AProtocol, false>::instance()->registerPrototype(2, new CWebDAVS());
        } catch (CException* exception) {
            thrown = exception;
        }
        QVERIFY(thrown);
        delete thrown;
    }

    void loginAnswersAtOnceWithEmptyData()
    {
        auto protocol = newProtocol(url(QString()));
        CDataReceiver receiver;
        connect(protocol.data(), &AProtocol::doLoginSuccessful, &receiver, &CDataReceiver::onData);
        protocol->login(url(QString()));
        QCOMPARE(receiver.m_Count, 1);
        QCOMPARE(receiver.m_Type, 1);
        QVERIFY(receiver.m_Content.isEmpty());
        QVERIFY(receiver.m_Length.isEmpty());
    }

    void filesAndFoldersAreTestedMadeMovedAndDeleted()
    {
        CMessageCapture capture;
        QVERIFY(m_Server.writeFile(QStringLiteral("proto/file"), "twelve bytes"));
        auto protocol = newProtocol(url(QString()));

        QSignalSpy fileExists(protocol.data(), &AProtocol::doFileExists);
        protocol->fileExists(url(QStringLiteral("file")));
        QVERIFY(fileExists.wait(kWait));
        QCOMPARE(fileExists.last().at(0).toBool(), true);
        QCOMPARE(fileExists.last().at(1).toLongLong(), qint64(12));
        protocol->fileExists(url(QStringLiteral("missing")));
        QVERIFY(fileExists.wait(kWait));
        QCOMPARE(fileExists.last().at(0).toBool(), false);
        QCOMPARE(fileExists.last().at(1).toLongLong(), qint64(0));

        QSignalSpy created(protocol.data(), &AProtocol::doDirectoryCreated);
        protocol->createDirectory(url(QStringLiteral("folder/")));
        QVERIFY(created.wait(kWait));
        QCOMPARE(created.last().at(0).toBool(), true);
        protocol->createDirectory(url(QStringLiteral("folder/")));
        QVERIFY(created.wait(kWait));
        QCOMPARE(created.last().at(0).toBool(), false);

        QSignalSpy folderExists(protocol.data(), &AProtocol::doDirectoryExists);
        protocol->directoryExists(url(QStringLiteral("folder")));
        QVERIFY(folderExists.wait(kWait));
        QCOMPARE(folderExists.last().at(0).toBool(), true);
        protocol->directoryExists(url(QStringLiteral("gone")));
        QVERIFY(folderExists.wait(kWait));
        QCOMPARE(folderExists.last().at(0).toBool(), false);

        QVERIFY(m_Server.writeFile(QStringLiteral("proto/taken"), "x"));
        QSignalSpy moveFailed(protocol.data(), &AProtocol::doMoveFailed);
        protocol->move(url(QStringLiteral("file")), url(QStringLiteral("taken")), 0, false, nullptr);
        QVERIFY(moveFailed.wait(kWait));
        QSignalSpy moved(protocol.data(), &AProtocol::doMoveFinished);
        protocol->move(url(QStringLiteral("file")), url(QStringLiteral("renamed")), 0, false, nullptr);
        QVERIFY(moved.wait(kWait));
        QCOMPARE(m_Server.readFile(QStringLiteral("proto/renamed")), QByteArray("twelve bytes"));

        QSignalSpy deleted(protocol.data(), &AProtocol::doDeleted);
        protocol->del(url(QStringLiteral("renamed")), nullptr);
        QVERIFY(deleted.wait(kWait));
        QVERIFY(!m_Server.exists(QStringLiteral("proto/renamed")));
    }

    void downloadsBringTheContentAndTheTotalSize()
    {
        QVERIFY(m_Server.writeFile(QStringLiteral("proto/content"), "0123456789"));
        auto protocol = newProtocol(url(QString()));
        CDataReceiver receiver;
        connect(protocol.data(), &AProtocol::doDownloadComplete, &receiver, &CDataReceiver::onData);
        QSignalSpy progress(protocol.data(), &AProtocol::doUploadProgress);
        protocol->download(2, 3, url(QStringLiteral("content")), true);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.m_Count, 1, kWait);
        QCOMPARE(receiver.m_Content, QByteArray("234"));
        QCOMPARE(receiver.m_Length, QByteArray("10"));
        QVERIFY(!progress.isEmpty());
    }

    void aMissingDownloadIsAnError()
    {
        CMessageCapture capture;
        auto protocol = newProtocol(url(QString()));
        QSignalSpy failed(protocol.data(), &AProtocol::doInternalError);
        protocol->download(0, 0, url(QStringLiteral("nothing")), false);
        QVERIFY(failed.wait(kWait));
        QCOMPARE(failed.last().at(0).value<AProtocol::TInternalErrorType>(), AProtocol::eUnknownError);
    }

    void uploadsAreStoredAndTheFirstLogPageIsRefused()
    {
        CMessageCapture capture;
        auto protocol = newProtocol(url(QString()));
        QSignalSpy done(protocol.data(), &AProtocol::doUploadAllComplete);
        protocol->upload(0, 0, url(QStringLiteral("data/abc/U")), nullptr, QByteArray("uploaded"));
        QVERIFY(done.wait(kWait));
        QCOMPARE(m_Server.readFile(QStringLiteral("proto/data/abc/U")), QByteArray("uploaded"));

        QSharedPointer<QIODevice> none;
        QSignalSpy failed(protocol.data(), &AProtocol::doInternalError);
        protocol->upload(0, 0, url(QStringLiteral("data/abc/V")), nullptr, none);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.last().at(0).value<AProtocol::TInternalErrorType>(), AProtocol::eReadingSource);

        protocol->upload(0, 0, url(QStringLiteral("log/0L/5M")), nullptr, QByteArray("no"));
        QVERIFY(capture.contains(QStringLiteral("/log/0L")));
        QVERIFY(!done.wait(300));
        QVERIFY(!m_Server.exists(QStringLiteral("proto/log/0L/5M")));
    }

    void wrongCredentialsEndInAnError()
    {
        CMessageCapture capture;
        CTransferUrl2 wrong = url(QStringLiteral("file"));
        wrong.setPassword(QStringLiteral("wrong"));
        auto protocol = newProtocol(wrong);
        QSignalSpy failed(protocol.data(), &AProtocol::doInternalError);
        QSignalSpy timedOut(protocol.data(), &AProtocol::doTimeOut);
        QSignalSpy answered(protocol.data(), &AProtocol::doFileExists);
        protocol->fileExists(wrong);
        QVERIFY(failed.wait(kWait));
        QCOMPARE(failed.last().at(0).value<AProtocol::TInternalErrorType>(), AProtocol::eAuthenticationFailed);
        QVERIFY(answered.isEmpty());
        QVERIFY(timedOut.isEmpty());
        QVERIFY(capture.contains(QStringLiteral("wrong credentials supplied")));
        QVERIFY(!capture.contains(QStringLiteral("wrong@")));
    }

    void httpsWorksWithATrustedCertificateOnly()
    {
        CMessageCapture capture;
        QVERIFY(m_Server.writeFile(QStringLiteral("proto/secure"), "over tls"));
        {
            auto protocol = newProtocol(url(QStringLiteral("secure"), true));
            QSignalSpy failed(protocol.data(), &AProtocol::doInternalError);
            QSignalSpy answered(protocol.data(), &AProtocol::doFileExists);
            protocol->fileExists(url(QStringLiteral("secure"), true));
            QVERIFY(failed.wait(kWait));
            QVERIFY(answered.isEmpty());
            QVERIFY(capture.contains(QStringLiteral("TLS error")));
        }
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        const QList<QSslCertificate> ca = QSslCertificate::fromPath(m_Server.caCertificateFile());
        QCOMPARE(ca.size(), 1);
        config.setCaCertificates(m_DefaultCAs + ca);
        QSslConfiguration::setDefaultConfiguration(config);
        auto protocol = newProtocol(url(QStringLiteral("secure"), true));
        QSignalSpy answered(protocol.data(), &AProtocol::doFileExists);
        protocol->fileExists(url(QStringLiteral("secure"), true));
        QVERIFY(answered.wait(kWait));
        QCOMPARE(answered.last().at(0).toBool(), true);
        QCOMPARE(answered.last().at(1).toLongLong(), qint64(8));
        QSignalSpy done(protocol.data(), &AProtocol::doUploadAllComplete);
        protocol->upload(0, 0, url(QStringLiteral("data/tls/T"), true), nullptr, QByteArray("tls blob"));
        QVERIFY(done.wait(kWait));
        QCOMPARE(m_Server.readFile(QStringLiteral("proto/data/tls/T")), QByteArray("tls blob"));
    }
};

QTEST_GUILESS_MAIN(tst_CWebDAV)
#include "tst_CWebDAV.moc"
