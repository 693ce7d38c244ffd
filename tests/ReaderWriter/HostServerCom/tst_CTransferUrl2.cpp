#include <QtTest>

#include "CMessageCapture.h"
#include "ReaderWriter/HostServerCom/CTransferUrl2.h"

using TParts = CTransferUrl2::TUrlParts;

// Depot addresses: the logical scheme becomes a type and the wire scheme, the
// query items of the host-server protocol, the printed forms.
class tst_CTransferUrl2 : public QObject
{
    Q_OBJECT

private:
    static TParts allParts()
    {
        return TParts(CTransferUrl2::eUserName | CTransferUrl2::ePassword | CTransferUrl2::eHost | CTransferUrl2::ePort
                      | CTransferUrl2::eScheme | CTransferUrl2::ePath | CTransferUrl2::eQuery
                      | CTransferUrl2::eFragment);
    }

    static CTransferUrl2 url(const QString& text)
    {
        CTransferUrl2 result;
        result.setUrl(text);
        return result;
    }

private slots:
    void schemesGiveTypeAndWireScheme_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("wireScheme");
        QTest::addColumn<QString>("logicalScheme");
        QTest::addColumn<int>("port");
        QTest::newRow("kl2") << "kl2://user:0a1b@host.example:8080/spaces/S1/" << int(CTransferUrl2::eKL2) << "http"
                             << "kl2" << 8080;
        QTest::newRow("upper case") << "KL2://host.example/s/" << int(CTransferUrl2::eKL2) << "http" << "kl2" << -1;
        QTest::newRow("klp") << "klp://host.example/s/" << int(CTransferUrl2::eKLP) << "http" << "klp" << -1;
        QTest::newRow("dav") << "dav://host.example/s/" << int(CTransferUrl2::eDAV) << "http" << "dav" << -1;
        QTest::newRow("davs") << "davs://host.example/s/" << int(CTransferUrl2::eDAV) << "https" << "davs" << -1;
        QTest::newRow("http") << "http://host.example/s/" << int(CTransferUrl2::eKL1) << "http" << "http" << -1;
        QTest::newRow("https KL1") << "https://host.example/s/" << int(CTransferUrl2::eKL1) << "https" << "http" << -1;
        QTest::newRow("ftp") << "ftp://host.example/s/" << -1 << "ftp" << "ftp" << -1;
        // Only the expression reads this (a blank in the password); port 0 means none.
        QTest::newRow("expression, port 0") << "kl2://user:pa ss@host.example:0/spaces/S1/" << int(CTransferUrl2::eKL2)
                                            << "http" << "kl2" << -1;
    }

    void schemesGiveTypeAndWireScheme()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(QString, wireScheme);
        QFETCH(QString, logicalScheme);
        QFETCH(int, port);
        CMessageCapture capture;
        const CTransferUrl2 address = url(text);
        QCOMPARE(address.getType(), type);
        QCOMPARE(address.getScheme(), wireScheme);
        QCOMPARE(address.getLogicalScheme(), logicalScheme);
        QCOMPARE(address.port(), port);
        QCOMPARE(capture.contains(QStringLiteral("ASSERT: \"false\"")), type < 0);
    }

    void addressRoundTripsThroughTheLogicalForm()
    {
        const QString text = QStringLiteral("kl2://user:0a1b@host.example:8080/spaces/S1/");
        const CTransferUrl2 address = url(text);
        QVERIFY(address.toString().startsWith(QLatin1String("http://")));
        QCOMPARE(address.asString(allParts(), true), text);
        QCOMPARE(url(address.toString()).getType(), int(CTransferUrl2::eKL1));
        QCOMPARE(address.toLogicalString(), text);
    }

    void expressionKeepsPasswordAndPath()
    {
        const CTransferUrl2 address = url(QStringLiteral("kl2://user:pa ss@host.example/spaces/S1/"));
        QCOMPARE(address.getPassword(), QStringLiteral("pa ss"));
        QCOMPARE(address.getPath().toString(), QStringLiteral("/spaces/S1/"));
        QVERIFY(address.isValid());
    }

    void credentialsWithSeparatorsRoundTripEncoded()
    {
        const CTransferUrl2 address = url(QStringLiteral("dav://us%40er:p%3Aw%40%2F%3F%23@host.example/dav/"));
        QCOMPARE(address.getUserName(), QStringLiteral("us@er"));
        QCOMPARE(address.getPassword(), QStringLiteral("p:w@/?#"));
        QCOMPARE(address.getHost(), QStringLiteral("host.example"));
    }

    void textThatParsesNowhereLeavesAnEmptyUrl()
    {
        CMessageCapture capture;
        const CTransferUrl2 address = url(QStringLiteral("no address at all"));
        QVERIFY(address.isEmpty());
        QCOMPARE(address.getType(), -1);
        QVERIFY(capture.contains(QStringLiteral("unable to parse url")));
        QVERIFY(!address.isValid());
    }

    void queryItemsOfTheHostServerProtocol()
    {
        CMessageCapture capture;
        CTransferUrl2 address = url(QStringLiteral("kl2://h.example/s/"));
        address.setSeekPos(10);
        address.setSeekPos(20);
        QCOMPARE(address.getUrl().query().count(QStringLiteral("SeekPos=")), 1);
        QCOMPARE(address.getSeekPos(), quint64(20));
        address.setMaximumLength(50);
        QCOMPARE(address.getMaximumLength(), quint64(50));
        QCOMPARE(address.getRestoreID(), qint64(0));
        QVERIFY(capture.messages().isEmpty());
        address.setRestoreID(-1);
        QVERIFY(capture.contains(QStringLiteral("(restoreID >= 0)")));
        address.setRestoreID(5);
        QCOMPARE(address.getRestoreID(), qint64(5));
        address.removeRestoreID();
        QCOMPARE(address.getQueryItem(QStringLiteral("Y3RID")).first, QString());
        address.setRequestID(QString());
        QVERIFY(address.getRequestID().startsWith(QLatin1String("tt")));
        QCOMPARE(address.getRequestID().size(), 28);
        address.setQueryItem(QStringLiteral("SeekPos"), QStringLiteral("abc"));
        capture.clear();
        QCOMPARE(address.getSeekPos(), quint64(0));
        QVERIFY(capture.contains(QStringLiteral("ASSERT: \"ok\"")));
    }

    void restoreIDsBelongToLogDepotsOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("KL1") << "http://h.example/s/";
        QTest::newRow("WebDAV") << "dav://h.example/s/";
    }

    void restoreIDsBelongToLogDepotsOnly()
    {
        QFETCH(QString, text);
        CMessageCapture capture;
        CTransferUrl2 address = url(text);
        const QUrl before = address.getUrl();
        address.setRestoreID(7);
        QCOMPARE(address.getUrl(), before);
        QVERIFY(capture.contains(QStringLiteral("((m_Type == eKL2) || (m_Type == eKLP))")));
    }

    void partsWithoutTheirHolderAreLeftOut()
    {
        const CTransferUrl2 address = url(QStringLiteral("kl2://user:0a1b@host.example:8080/spaces/S1/?Y3RID=3"));
        CMessageCapture capture;
        QCOMPARE(address.asString(TParts(CTransferUrl2::ePassword | CTransferUrl2::eHost), false),
                 QStringLiteral("host.example"));
        QVERIFY(capture.contains(QStringLiteral("requested Password without UserName")));
        capture.clear();
        QCOMPARE(address.asString(TParts(CTransferUrl2::ePort), false), QString());
        QVERIFY(capture.contains(QStringLiteral("requested Port without Host")));
        QCOMPARE(address.asString(TParts(CTransferUrl2::eHost | CTransferUrl2::ePort | CTransferUrl2::eScheme), true),
                 QStringLiteral("kl2://host.example:8080"));
        QCOMPARE(address.asString(TParts(CTransferUrl2::ePath | CTransferUrl2::eQuery), false),
                 QStringLiteral("/spaces/S1/?Y3RID=3"));
    }

    void validityByParts()
    {
        CMessageCapture capture;
        QVERIFY(!CTransferUrl2().isValid());
        QVERIFY(capture.messages().isEmpty());
        QVERIFY(url(QStringLiteral("kl2://u:0a@h.example/s/")).isValidSpaceUrl());
        QVERIFY(!url(QStringLiteral("kl2://h.example/s/")).isValidSpaceUrl());
        QVERIFY(!url(QStringLiteral("kl2://u@h.example/s/")).isValidSpaceUrl());
        QVERIFY(url(QStringLiteral("kl2://h.example")).isValidUrl());
        QVERIFY(CTransferUrl2::isSupportedScheme(QStringLiteral("DAVS")));
        QVERIFY(!CTransferUrl2::isSupportedScheme(QStringLiteral("ftp")));
    }

    void logLinesNeverShowCredentials()
    {
        CMessageCapture capture;
        qDebug() << url(QStringLiteral("kl2://someone:0a1bsecret@host.example/spaces/S1/"));
        CTransferUrl2 broken;
        broken.setUrl(QUrl(QStringLiteral("http://someone:0a1bsecret@ho st/"), QUrl::TolerantMode));
        QVERIFY(!broken.isValid());
        const QString all = capture.messages().join(QLatin1Char('\n'));
        QVERIFY2(!all.contains(QLatin1String("0a1bsecret")) && !all.contains(QLatin1String("someone")),
                 qPrintable(all));
        QVERIFY(all.contains(QLatin1String("Invalid URL: ")));
        QVERIFY(all.contains(QLatin1String("\"http://host.example/spaces/S1/\"")));
    }

    void cookiesOfOneMillisecondAgree()
    {
        // Seeded from the clock at every call: a test of the same millisecond
        // may see two equal cookies, never two of another length.
        const QString first = CTransferUrl2::createCookieStatic();
        const QString second = CTransferUrl2::createCookieStatic();
        QCOMPARE(first.size(), 26);
        QCOMPARE(second.size(), 26);
        for (const QChar c : first)
            QVERIFY(c.isDigit());
    }

    void serviceEndpointsUseTls()
    {
        const CTransferUrl2 update = CTransferUrl2::createUpdateCheckUrl(QStringLiteral("2.0"), QStringLiteral("de"),
                                                                         QStringLiteral("linux"), QStringLiteral("kl"),
                                                                         false);
        QCOMPARE(update.getScheme(), QStringLiteral("https"));
        QCOMPARE(update.getType(), int(CTransferUrl2::eKL1));
        QCOMPARE(update.getPath().toString(), QStringLiteral("/vxas/kl2as/upd/update.xml"));
        QCOMPARE(update.getUrl().query(), QStringLiteral("uv=2.0&ul=de&uo=linux&ud=kl"));
        QVERIFY(update.isValid());
        const CTransferUrl2 balancer = CTransferUrl2::getBalancerUrl(4, 77);
        QCOMPARE(balancer.getScheme(), QStringLiteral("https"));
        QCOMPARE(balancer.getPath().toString(), QStringLiteral("/balance/server.xml"));
        QCOMPARE(balancer.getUrl().query(), QStringLiteral("c=4&d=77"));
        const CTransferUrl2 upload = CTransferUrl2::getLogUploadUrl();
        QCOMPARE(upload.getScheme(), QStringLiteral("https"));
        QCOMPARE(upload.getPath().toString(), QStringLiteral("/upload.php"));
    }
};

QTEST_GUILESS_MAIN(tst_CTransferUrl2)
#include "tst_CTransferUrl2.moc"
