#include <QtTest>

#include <atomic>
#include <thread>

#include <QNetworkProxy>
#include <QXmlStreamReader>

#include "CHostServerTestEnvironment.h"
#include "CMessageCapture.h"
#include "IniFile/CEncryptedXMLWriter.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "IniFile/CServerAccessKeyFile.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "KLDeployment.h"
#include "ReaderWriter/HostServerCom/CNetworkSettings.h"
#include "ReaderWriter/HostServerCom/CTransferUrl2.h"
#include "cryptography/CStaticDataCrypter.h"

namespace
{
QString provider()
{
    return QString::fromUtf8(KL_WEBDAV_PROVIDER_HOST_1);
}

QByteArray officialList()
{
    return "<?xml version=\"1.0\"?><WEBDAVSETTINGS><EXPECTEDRESULTS>"
           "<HOST><URL>both.example</URL><PROTOCOL name=\"http\"><PROGRESSENABLED>FALSE</PROGRESSENABLED>"
           "<VERIFICATIONWITHHEAD>TRUE</VERIFICATIONWITHHEAD>"
           "<REQUEST><KEYWORD>PUT</KEYWORD><RESULTSUCCESS>201</RESULTSUCCESS><RESULTSUCCESS>204</RESULTSUCCESS>"
           "<RESULTFAIL>409</RESULTFAIL></REQUEST></PROTOCOL></HOST>"
           "<HOST><URL>"
           + provider().toUtf8()
           + "</URL><PROTOCOL name=\"https\"><UPLOADOVERWRITEENABLED>TRUE</UPLOADOVERWRITEENABLED>"
             "<REQUEST><KEYWORD>GET</KEYWORD><RESULTSUCCESS>200</RESULTSUCCESS></REQUEST></PROTOCOL></HOST>"
             "<HOST><URL>listed.example</URL><PROTOCOL name=\"http\"><REQUEST><KEYWORD>GET</KEYWORD></REQUEST>"
             "</PROTOCOL></HOST>"
             "</EXPECTEDRESULTS></WEBDAVSETTINGS>";
}

QByteArray userList(const char* head)
{
    return QByteArray("<?xml version=\"1.0\"?><USER><EXPECTEDRESULTS>"
                      "<HOST><URL>both.example</URL><PROTOCOL name=\"http\"><PROGRESSENABLED>TRUE</PROGRESSENABLED>"
                      "<REQUEST><KEYWORD>PUT</KEYWORD><RESULTSUCCESS>200</RESULTSUCCESS></REQUEST></PROTOCOL></HOST>"
                      "<HOST><URL>user.example</URL><PROTOCOL name=\"https\"><VERIFICATIONWITHHEAD>")
           + head
           + "</VERIFICATIONWITHHEAD><REQUEST><KEYWORD>MOVE</KEYWORD><RESULTSUCCESS>201</RESULTSUCCESS></REQUEST>"
             "</PROTOCOL></HOST></EXPECTEDRESULTS></USER>";
}

// The white lists as the program ships and writes them: the official one
// encrypted with the settings-file key, the user one plain.
bool writeEncrypted(const QString& path, const QByteArray& xml)
{
    CStaticDataCrypter crypter(CGlobalData::getSettingsFileKey(), CEncryptionSettings());
    CEncryptedXMLWriter writer(&crypter);
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        writer.writeCurrentToken(reader);
    }
    return !reader.hasError() && writer.writeFileEncrypted(path);
}

bool writePlain(const QString& path, const QByteArray& xml)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(xml) == xml.size();
}
} // namespace

// The network settings: white lists of WebDAV hosts, depot addresses from
// access keys, log page sizes and the proxy.
class tst_CNetworkSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home;
    CNetworkSettings* m_Settings = nullptr;

    QString dataFile(const QString& name) const { return m_Home.path() + QStringLiteral("/.kl2/") + name; }

    static void writeKey(const QString& path, const QByteArray& depotID, int type, const QString& hostUrl,
                         quint32 pageSize, quint32 doduType = CServerAccessKeyFile::eOwnDepot)
    {
        CServerAccessKeyFile key;
        key.setCryptUserName(CGlobalData::instance()->getUserName());
        key.setCryptPassPhrase(CGlobalData::getSettingsFileKey());
        key.setType(type);
        key.setVersion(QStringLiteral("2.0"));
        key.setGlobalDepotID(depotID);
        key.setDoduType(doduType);
        key.setHostName(QString::fromLatin1(depotID));
        key.setHostUrl(hostUrl);
        key.setStartDir(QStringLiteral("/root"));
        key.setUserName(QStringLiteral("us@er"));
        key.setPassword(QStringLiteral("p:w@/?#"));
        key.setLogPageSize(pageSize);
        QVERIFY(key.save(path, true, true));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path()));
        QVERIFY(QDir().mkpath(m_Home.path() + QStringLiteral("/.kl2")));
        CGlobalData::instance()->setUserName(QStringLiteral("tester"));
        QVERIFY(writeEncrypted(dataFile(QStringLiteral("WebDAVSettings.xml")), officialList()));
        QVERIFY(writePlain(dataFile(QStringLiteral("WebDAVUserSettings.xml")), userList("TRUE")));
        const QString own = CGlobalData::instance()->getServerAccessKeysPath(true);
        const QString remote = CGlobalData::instance()->getRemoteServerAccessKeysPath(true);
        QDir().mkpath(own);
        QDir().mkpath(remote);
        writeKey(own + QStringLiteral("plain.sakw"), "DAV1", 3, QStringLiteral("http://dav.host.example"), 500);
        writeKey(own + QStringLiteral("tls.sakws"), "DAV2", 4, QStringLiteral("https://secure.example"), 2000);
        writeKey(own + QStringLiteral("davs.sakws"), "DAV3", 4, QStringLiteral("davs://x.example"), 2000);
        writeKey(own + QStringLiteral("dav.sakw"), "DAV4", 3, QStringLiteral("dav://y.example"), 2000);
        writeKey(own + QStringLiteral("home.sakp"), "KLP1", 5, QStringLiteral("http://home.example:37655"), 2000);
        writeKey(own + QStringLiteral("host.dodu"), "HS1", 1, QStringLiteral("http://hs.example"), 2000);
        writeKey(remote + QStringLiteral("GS4.sakw"), "DAV9", 3, QStringLiteral("http://other.example"), 700,
                 CServerAccessKeyFile::eRemoteDepot);
        m_Settings = CNetworkSettings::instance();
    }

    void aProviderIsKnownByItsOwnHostNameOnly_data()
    {
        const QString provider = QStringLiteral(KL_WEBDAV_PROVIDER_HOST_1);
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("the provider") << provider << provider;
        QTest::newRow("a host of the provider") << "eu1." + provider << provider;
        QTest::newRow("a name around it") << provider + ".attacker.example" << provider + ".attacker.example";
        QTest::newRow("a name ending in it") << "not" + provider << "not" + provider;
    }

    void aProviderIsKnownByItsOwnHostNameOnly()
    {
        QFETCH(QString, host);
        QFETCH(QString, normalized);
        QCOMPARE(CNetworkSettings::normalizeWebDAVHost(host), normalized);
    }

    void whiteListLookups_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<bool>("head");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<bool>("progress");
        QTest::newRow("official list first") << "both.example" << "http" << true << false << false;
        QTest::newRow("defaults") << "listed.example" << "http" << false << false << true;
        QTest::newRow("protocol not listed") << "listed.example" << "https" << false << false << true;
        QTest::newRow("unknown host") << "unknown.example" << "http" << false << false << false;
        QTest::newRow("user list") << "user.example" << "https" << true << false << true;
        QTest::newRow("provider's host names") << "eu-7." + provider() << "https" << false << true << true;
    }

    void whiteListLookups()
    {
        QFETCH(QString, host);
        QFETCH(QString, protocol);
        QFETCH(bool, head);
        QFETCH(bool, overwrite);
        QFETCH(bool, progress);
        QCOMPARE(m_Settings->isVerificationWithHead(host, protocol), head);
        QCOMPARE(m_Settings->isUploadOverwriteEnabled(host, protocol), overwrite);
        QCOMPARE(m_Settings->isProgressEnabled(host, protocol), progress);
    }

    void whichListKnowsAHost()
    {
        QVERIFY(m_Settings->hasWebDAVSettings(QStringLiteral("eu-7.") + provider()));
        QVERIFY(!m_Settings->hasWebDAVSettings(QStringLiteral("user.example")));
        QVERIFY(m_Settings->getWebDAVSettings(QStringLiteral("user.example"), QStringLiteral("https")));
        QVERIFY(!m_Settings->getWebDAVSettings(QStringLiteral("user.example"), QStringLiteral("http")));
        QVERIFY(!m_Settings->getWebDAVSettings(QStringLiteral("eu-7.") + provider(), QStringLiteral("https")));
        QCOMPARE(m_Settings->getExpectedResultSuccess(QStringLiteral("both.example"), QStringLiteral("PUT"),
                                                      QStringLiteral("http")),
                 (QList<quint32> {201, 204}));
        QCOMPARE(m_Settings->getExpectedResultFail(QStringLiteral("both.example"), QStringLiteral("PUT"),
                                                   QStringLiteral("http")),
                 QList<quint32> {409});
        QVERIFY(m_Settings->getExpectedResultSuccess(QStringLiteral("both.example"), QStringLiteral("GET"),
                                                     QStringLiteral("http"))
                    .isEmpty());
    }

    void aReloadAddsButKeepsStoredFlags()
    {
        QVERIFY(writePlain(dataFile(QStringLiteral("WebDAVUserSettings.xml")), userList("FALSE")));
        m_Settings->reloadUserSettings();
        QVERIFY(m_Settings->isVerificationWithHead(QStringLiteral("user.example"), QStringLiteral("https")));
        QCOMPARE(m_Settings->getExpectedResultSuccess(QStringLiteral("user.example"), QStringLiteral("MOVE"),
                                                      QStringLiteral("https")),
                 QList<quint32> {201});
    }

    void brokenListsStopTheParse_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        const QByteArray good = "<HOST><URL>kept.example</URL><PROTOCOL name=\"http\"><REQUEST><KEYWORD>GET</KEYWORD>"
                                "</REQUEST></PROTOCOL></HOST>";
        QTest::newRow("no results") << QByteArray("<A/>") << "Empty Settings!";
        QTest::newRow("two results") << QByteArray("<EXPECTEDRESULTS/><EXPECTEDRESULTS/>")
                                     << "Wrong Settings, more than one WebDAV-Config for expected Results!";
        QTest::newRow("host without URL") << "<EXPECTEDRESULTS>" + good + "<HOST/></EXPECTEDRESULTS>"
                                          << "Wrong Settings, more than one URL!";
        QTest::newRow("two progress flags")
            << "<EXPECTEDRESULTS>" + good
                   + "<HOST><URL>x</URL><PROTOCOL><PROGRESSENABLED/><PROGRESSENABLED/></PROTOCOL></HOST></EXPECTEDRESULTS>"
            << "Wrong Settings, more than one PROGRESSENABLED!";
        QTest::newRow("two keywords")
            << "<EXPECTEDRESULTS>" + good
                   + "<HOST><URL>x</URL><PROTOCOL><REQUEST><KEYWORD/><KEYWORD/></REQUEST></PROTOCOL></HOST>"
                     "</EXPECTEDRESULTS>"
            << "Wrong Settings, more than one KEYWORD!";
    }

    void brokenListsStopTheParse()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QVERIFY(writePlain(dataFile(QStringLiteral("WebDAVUserSettings.xml")),
                           "<?xml version=\"1.0\"?><LIST>" + body + "</LIST>"));
        CMessageCapture capture;
        m_Settings->reloadUserSettings();
        QVERIFY2(capture.contains(message), qPrintable(capture.messages().join(QLatin1Char('\n'))));
        if (body.contains("kept.example"))
            QVERIFY(m_Settings->getWebDAVSettings(QStringLiteral("kept.example"), QStringLiteral("http")));
        QVERIFY(m_Settings->getWebDAVSettings(QStringLiteral("user.example"), QStringLiteral("https")));
    }

    void aMissingListChangesNothing()
    {
        QFile::remove(dataFile(QStringLiteral("WebDAVUserSettings.xml")));
        CMessageCapture capture;
        m_Settings->reloadUserSettings();
        QVERIFY(capture.contains(QStringLiteral("WebDAV-User-Settings not loaded!")));
        // No test has passed yet: an expected state, not a fault.
        QVERIFY2(capture.messages(QtCriticalMsg).isEmpty(), qPrintable(capture.messages().join(QLatin1Char('\n'))));
        QVERIFY(m_Settings->getWebDAVSettings(QStringLiteral("user.example"), QStringLiteral("https")));
    }

    void anUnreadableListIsAFault()
    {
        QVERIFY(writePlain(dataFile(QStringLiteral("WebDAVUserSettings.xml")), "not a list at all"));
        CMessageCapture capture;
        m_Settings->reloadUserSettings();
        QVERIFY(!capture.messages(QtCriticalMsg).isEmpty());
        QFile::remove(dataFile(QStringLiteral("WebDAVUserSettings.xml")));
    }

    void depotAddressesFromAccessKeys_data()
    {
        QTest::addColumn<QByteArray>("depot");
        QTest::addColumn<bool>("built");
        QTest::addColumn<QString>("url");
        const QString credentials = QStringLiteral("us%40er:p%3Aw%40%2F%3F%23@");
        QTest::newRow("http host") << QByteArray("DAV1") << true << "dav://" + credentials + "dav.host.example/root/";
        QTest::newRow("https host") << QByteArray("DAV2") << true << "davs://" + credentials + "secure.example/root/";
        QTest::newRow("davs host") << QByteArray("DAV3") << true << "davs://" + credentials + "x.example/root/";
        QTest::newRow("dav host") << QByteArray("DAV4") << true << "dav://" + credentials + "y.example/root/";
        QTest::newRow("personal server") << QByteArray("KLP1") << true << "klp://home.example:37655/";
        QTest::newRow("host server") << QByteArray("HS1") << false << QString();
        QTest::newRow("unknown") << QByteArray("NONE") << false << QString();
    }

    void depotAddressesFromAccessKeys()
    {
        QFETCH(QByteArray, depot);
        QFETCH(bool, built);
        QFETCH(QString, url);
        QString address = QStringLiteral("unchanged");
        QCOMPARE(m_Settings->buildDepotUrl(depot, address), built);
        QCOMPARE(address, built ? url : QStringLiteral("unchanged"));
        if (built && !depot.startsWith("KLP")) {
            CTransferUrl2 parsed;
            parsed.setUrl(address);
            QCOMPARE(parsed.getType(), int(CTransferUrl2::eDAV));
            QCOMPARE(parsed.getUserName(), QStringLiteral("us@er"));
            QCOMPARE(parsed.getPassword(), QStringLiteral("p:w@/?#"));
            QCOMPARE(parsed.getPath().toString(), QStringLiteral("/root/"));
        }
    }

    void logPageSizeOfASpacesDepot()
    {
        CExternalSpaceController* spaces = CExternalSpaceController::instance();
        CExternalSpaceController::TSpaceData own;
        own.globalID = QStringLiteral("GS1");
        own.depotType = 3;
        own.globalDepotID = QStringLiteral("DAV1");
        spaces->setSpace(1, own);
        CExternalSpaceController::TSpaceData host;
        host.globalID = QStringLiteral("GS2");
        host.depotType = 1;
        spaces->setSpace(2, host);
        CExternalSpaceController::TSpaceData unknownDepot = own;
        unknownDepot.globalDepotID = QStringLiteral("NONE");
        spaces->setSpace(3, unknownDepot);
        CExternalSpaceController::TSpaceData other;
        other.globalID = QStringLiteral("GS4");
        other.depotType = 4;
        spaces->setSpace(4, other);

        quint64 size = 0;
        QVERIFY(m_Settings->getLogPageSize(1, size));
        QCOMPARE(size, quint64(500));
        QVERIFY(m_Settings->getLogPageSize(2, size));
        QCOMPARE(size, quint64(2000));
        QVERIFY(!m_Settings->getLogPageSize(3, size));
        QCOMPARE(size, quint64(2000));
        QVERIFY(m_Settings->getLogPageSize(4, size));
        QCOMPARE(size, quint64(700));
    }

    void anAutomaticProxyIsDetectedAndKept()
    {
        qputenv("http_proxy", "http://proxy.example:3128");
        qputenv("https_proxy", "http://proxy.example:3128");
        CIniFileSettings::instance()->setProxySettings(QNetworkProxy(QNetworkProxy::NoProxy), 0);
        m_Settings->reinit();
        qunsetenv("http_proxy");
        qunsetenv("https_proxy");
        const QNetworkProxy proxy = m_Settings->getProxy();
        QCOMPARE(proxy.type(), QNetworkProxy::HttpProxy);
        QCOMPARE(proxy.hostName(), QStringLiteral("proxy.example"));
        QCOMPARE(proxy.port(), quint16(3128));
        QCOMPARE(QNetworkProxy::applicationProxy().hostName(), QStringLiteral("proxy.example"));
        QCOMPARE(m_Settings->proxyToString(), QStringLiteral("host: proxy.example port: 3128 type: HttpProxy\n"));
        QNetworkProxy stored;
        QCOMPARE(CIniFileSettings::instance()->getProxySettings(stored), 0);
        QCOMPARE(stored.hostName(), QStringLiteral("proxy.example"));

        CIniFileSettings::instance()->setProxySettings(QNetworkProxy(QNetworkProxy::NoProxy), QNetworkProxy::NoProxy);
        m_Settings->reinit();
        QCOMPARE(m_Settings->getProxy().type(), QNetworkProxy::NoProxy);
        QCOMPARE(m_Settings->getPorts(), 3u);
        QCOMPARE(m_Settings->getBlocksize(), quint64(256000));
    }

    void theProxyIsReadWholeWhileAnotherThreadSetsIt()
    {
        const QNetworkProxy first(QNetworkProxy::HttpProxy, QStringLiteral("first.example"), 1111);
        const QNetworkProxy second(QNetworkProxy::HttpProxy, QStringLiteral("second.example"), 2222);
        m_Settings->setProxy(first);
        std::atomic<bool> done {false};
        std::atomic<int> torn {0};
        std::thread reader([&] {
            while (!done.load()) {
                const QNetworkProxy seen = m_Settings->getProxy();
                const bool whole = (seen.hostName() == first.hostName() && seen.port() == first.port())
                                   || (seen.hostName() == second.hostName() && seen.port() == second.port());
                if (!whole)
                    ++torn;
                m_Settings->getBlocksize();
            }
        });
        for (int i = 0; i < 20000; ++i)
            m_Settings->setProxy(i % 2 ? first : second);
        done = true;
        reader.join();
        QCOMPARE(torn.load(), 0);
        m_Settings->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    }
};

QTEST_GUILESS_MAIN(tst_CNetworkSettings)
#include "tst_CNetworkSettings.moc"
