#include <QtTest>

#include <ctime>

#include "CFileSizeLimit.h"
#include "CMessageCapture.h"
#include "CTestFileMode.h"
#include "CToolProcess.h"
#include "IniFile/CEncryptedXMLReader.h"
#include "IniFile/CEncryptedXMLWriter.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CServerAccessKeyFile.h"
#include "cryptography/CStaticDataCrypter.h"

class tst_CServerAccessKeyFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;

    static CServerAccessKeyFile sampleKey(int type)
    {
        CServerAccessKeyFile key;
        key.setCryptUserName(QStringLiteral("Anna"));
        key.setCryptPassPhrase(CGlobalData::getSettingsFileKey());
        key.setType(type);
        key.setVersion(CGlobalData::getServerAccessKeyFileVersion());
        key.setClientVersion(QStringLiteral("2.0.001"));
        key.setDistributor(QStringLiteral("ABC"));
        key.setDefault(true);
        key.setCreated(QDateTime(QDate(2010, 2, 1), QTime(13, 14, 15), Qt::UTC));
        key.setGlobalDepotID("DEPOT-1");
        key.setLogPageSize(500);
        key.setAuthentication(3);
        key.setHostUrl(QStringLiteral("https://depot.example/dav/"));
        key.setHostName(QString::fromUtf8("Depot Köln"));
        key.setPassword(QStringLiteral("s3cr<e>t&"));
        key.setOwnerName(QStringLiteral("anna"));
        key.setRepositoryID(12);
        key.setRepositoryName(QStringLiteral("repo"));
        key.setRepositorySize(5000000000ULL);
        key.setRepositoryTraffic(7);
        key.setRepositoryCreated(QDateTime(QDate(2011, 3, 4), QTime(5, 6, 7), Qt::UTC));
        key.setContractNumber(QStringLiteral("C-1"));
        key.setAdminLink(QStringLiteral("https://admin.example/"));
        key.setShopLink(QStringLiteral("https://shop.example/"));
        key.setServerDistributor(QStringLiteral("SRV"));
        key.setUserName(QStringLiteral("dav-user"));
        key.setStartDir(QStringLiteral("/kl/"));
        key.setDoduType(CServerAccessKeyFile::eRemoteDepot);
        return key;
    }

    static QByteArray plainDocument(CServerAccessKeyFile& key)
    {
        CEncryptedXMLWriter writer;
        if (!key.writeData(writer))
            return QByteArray();
        return writer.getData();
    }

    static QString document(const QString& version, const QString& extra)
    {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><document distributor=\"ABC\" type=\"webdav\" "
                              "default=\"false\" version=\"%1\" clientVersion=\"1\" created=\"01.02.2010 13:14:15\">%2"
                              "<HostName>h</HostName><HostUrl>u</HostUrl><UserName>n</UserName><Password>p</Password>"
                              "<OwnerName>o</OwnerName><StartDir>/</StartDir></document>\n")
            .arg(version, extra);
    }

    static void setTimeZone(const char* zone)
    {
        if (zone)
            qputenv("TZ", zone);
        else
            qunsetenv("TZ");
        tzset();
    }

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typeText");
        QTest::addColumn<int>("readType");
        QTest::newRow("http") << 1 << QStringLiteral("http") << 1;
        QTest::newRow("https reads as host server") << 2 << QStringLiteral("https") << 1;
        QTest::newRow("webdav") << 3 << QStringLiteral("webdav") << 3;
        QTest::newRow("webdavs") << 4 << QStringLiteral("webdavs") << 4;
        QTest::newRow("personal server") << 5 << QStringLiteral("klp") << 5;
    }

    void roundTrip()
    {
        QFETCH(int, type);
        QFETCH(QString, typeText);
        QFETCH(int, readType);
        CServerAccessKeyFile key = sampleKey(type);
        const QString path = m_Dir.filePath(QStringLiteral("key%1.sakw").arg(type));
        QVERIFY(key.save(path, true, true));
        QCOMPARE(CTestFileMode::of(path), 0600);
        QVERIFY(plainDocument(key).contains(QStringLiteral("type=\"%1\"").arg(typeText).toUtf8()));

        CServerAccessKeyFile read(path);
        read.setCryptUserName(QStringLiteral("anna"));
        read.setCryptPassPhrase(CGlobalData::getSettingsFileKey());
        QVERIFY(read.load());
        QVERIFY(read.isUserSpecific());
        QVERIFY(!read.isLoadedWithStaticKey());
        QCOMPARE(read.getType(), readType);
        QCOMPARE(read.getVersion(), QStringLiteral("2.0"));
        QCOMPARE(read.getDistributor(), QStringLiteral("ABC"));
        QVERIFY(read.isDefault());
        QCOMPARE(read.getCreated(), key.getCreated());
        QCOMPARE(read.getGlobalDepotID(), QByteArray("DEPOT-1"));
        QCOMPARE(read.getHostUrl(), key.getHostUrl());
        QCOMPARE(read.getHostName(), key.getHostName());
        QCOMPARE(read.getPassword(), key.getPassword());
        QCOMPARE(read.getOwnerName(), key.getOwnerName());
        const bool host = type <= 2;
        const bool personal = type == 5;
        QCOMPARE(read.getLogPageSize(), personal ? 2000u : 500u);
        QCOMPARE(read.getAuthentication(), personal ? 1u : 3u);
        QCOMPARE(read.getRepositoryID(), host ? 12u : 0u);
        QCOMPARE(read.getRepositorySize(), host ? 5000000000ULL : 0ULL);
        QCOMPARE(read.getServerDistributor(), host ? QStringLiteral("SRV") : QString());
        QCOMPARE(read.getUserName(), type == 3 || type == 4 ? QStringLiteral("dav-user") : QString());
        // A host-server document has no key kind: a fresh object keeps its own.
        QCOMPARE(read.getDoduType(), host ? quint32(CServerAccessKeyFile::eOwnDepot)
                                          : quint32(CServerAccessKeyFile::eRemoteDepot));
        if (host)
            QCOMPARE(read.getRepositoryCreated(), key.getRepositoryCreated());
    }

    void webDAVDocumentLayout()
    {
        CServerAccessKeyFile key = sampleKey(4);
        QCOMPARE(plainDocument(key),
                 QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?><document distributor=\"ABC\" type=\"webdavs\" "
                                   "default=\"true\" version=\"2.0\" clientVersion=\"2.0.001\" "
                                   "created=\"01.02.2010 13:14:15\"><globalDepotID>DEPOT-1</globalDepotID>"
                                   "<logPageSize>500</logPageSize><authentication>3</authentication>"
                                   "<HostUrl>https://depot.example/dav/</HostUrl><HostName>Depot Köln</HostName>"
                                   "<Password>s3cr&lt;e&gt;t&amp;</Password><OwnerName>anna</OwnerName>"
                                   "<UserName>dav-user</UserName><StartDir>/kl/</StartDir><DoduType>1</DoduType>"
                                   "</document>\n")
                     .toUtf8());
    }

    void encryptedWithTheUserSpecificKey()
    {
        // Checked with an independent implementation of the key and cipher.
        CServerAccessKeyFile key = sampleKey(3);
        const QString path = m_Dir.filePath(QStringLiteral("independent.sakw"));
        QVERIFY(key.save(path, true, true));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDataStream stream(&file);
        QByteArray record;
        stream >> record;
        const CToolProcess::TResult derived = CToolProcess::python(
            QStringLiteral("tools/klformats.py"),
            {QStringLiteral("key-user"), QStringLiteral("Anna"), CGlobalData::getSettingsFileKey()});
        QVERIFY2(derived.ok, derived.errors.constData());
        const CToolProcess::TResult plain = CToolProcess::python(
            QStringLiteral("tools/klformats.py"),
            {QStringLiteral("stored-decrypt"), QString::fromLatin1(derived.output.trimmed())}, record);
        QVERIFY2(plain.ok, plain.errors.constData());
        QCOMPARE(plain.output, plainDocument(key));
    }

    void datesAreUtcWhateverTheZone()
    {
        const QByteArray previous = qgetenv("TZ");
        for (const char* zone : {"UTC", "Asia/Tokyo", "America/Los_Angeles"}) {
            setTimeZone(zone);
            const QDateTime instant(QDate(2010, 2, 1), QTime(13, 14, 15), Qt::UTC);
            QCOMPARE(CServerAccessKeyFile::dateToString(instant.toLocalTime()), QStringLiteral("01.02.2010 13:14:15"));
            QCOMPARE(CServerAccessKeyFile::dateFromString(QStringLiteral("01.02.2010 13:14:15")), instant);
        }
        // A wall-clock time the local zone skips is still a valid UTC instant.
        setTimeZone("Europe/Berlin");
        QVERIFY(CServerAccessKeyFile::dateFromString(QStringLiteral("28.03.2021 02:30:00")).isValid());
        setTimeZone(previous.isEmpty() ? nullptr : previous.constData());
        QVERIFY(!CServerAccessKeyFile::dateFromString(QStringLiteral("2010-02-01 13:14:15")).isValid());
    }

    void readingRules_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<bool>("result");
        QTest::addColumn<quint32>("logPageSize");
        QTest::addColumn<quint32>("authentication");
        QTest::newRow("old layout without depot id") << document(QStringLiteral("1.0"), QString()) << true << 2000u << 1u;
        QTest::newRow("new layout without depot id") << document(QStringLiteral("2.0"), QString()) << false << 0u << 0u;
        QTest::newRow("optional numbers missing")
            << document(QStringLiteral("2.0"), QStringLiteral("<globalDepotID>D</globalDepotID>")) << true << 2000u << 1u;
        QTest::newRow("page size no number")
            << document(QStringLiteral("2.0"), QStringLiteral("<globalDepotID>D</globalDepotID><logPageSize>x</logPageSize>"))
            << true << 0u << 1u;
        QTest::newRow("type in capitals")
            << document(QStringLiteral("2.0"), QStringLiteral("<globalDepotID>D</globalDepotID>"))
                   .replace(QStringLiteral("type=\"webdav\""), QStringLiteral("type=\"WEBDAV\""))
            << false << 2000u << 1u;
    }

    void readingRules()
    {
        QFETCH(QString, xml);
        QFETCH(bool, result);
        QFETCH(quint32, logPageSize);
        QFETCH(quint32, authentication);
        CMessageCapture capture;
        CServerAccessKeyFile key;
        QCOMPARE(key.loadFromString(xml), result);
        QCOMPARE(key.getLogPageSize(), logPageSize);
        QCOMPARE(key.getAuthentication(), authentication);
        if (xml.contains(QLatin1String("version=\"1.0\" clientVersion")))
            QVERIFY(capture.contains(QStringLiteral("Old sakh! No GlobalDepotID!")));
        if (xml.contains(QLatin1String("WEBDAV")))
            QVERIFY(capture.contains(QStringLiteral("error")));
        QVERIFY(!key.isDefault());
    }

    void hostServerNumbers()
    {
        CServerAccessKeyFile key = sampleKey(1);
        QString xml = QString::fromUtf8(plainDocument(key));
        CServerAccessKeyFile badId;
        QVERIFY(!badId.loadFromString(QString(xml).replace(QStringLiteral("<RepositoryID>12<"),
                                                           QStringLiteral("<RepositoryID>12a<"))));
        CServerAccessKeyFile badDate;
        QVERIFY(badDate.loadFromString(QString(xml).replace(QStringLiteral("04.03.2011 05:06:07"),
                                                            QStringLiteral("yesterday"))));
        QVERIFY(!badDate.getRepositoryCreated().isValid());
        QCOMPARE(badDate.getShopLink(), QStringLiteral("https://shop.example/"));
    }

    void crypterFallBack()
    {
        // A key file under the settings-file key alone loads on the second try
        // and is saved the same way again.
        CServerAccessKeyFile key = sampleKey(3);
        const QString path = m_Dir.filePath(QStringLiteral("static.sakw"));
        QVERIFY(key.save(path, false, true));
        CServerAccessKeyFile read(path);
        read.setCryptUserName(QStringLiteral("anna"));
        read.setCryptPassPhrase(CGlobalData::getSettingsFileKey());
        QVERIFY(read.load());
        QVERIFY(read.isLoadedWithStaticKey());
        QVERIFY(!read.isUserSpecific());
        read.setPassword(QStringLiteral("changed"));
        QVERIFY(read.save());
        CServerAccessKeyFile again(path);
        again.setCryptUserName(QStringLiteral("someone else"));
        again.setCryptPassPhrase(CGlobalData::getSettingsFileKey());
        QVERIFY(again.load());
        QCOMPARE(again.getPassword(), QStringLiteral("changed"));

        // Plain XML loads on the first try.
        const QString plainPath = m_Dir.filePath(QStringLiteral("plain.sakw"));
        QFile plain(plainPath);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write(plainDocument(key));
        plain.close();
        CServerAccessKeyFile fromPlain(plainPath);
        fromPlain.setCryptUserName(QStringLiteral("anna"));
        fromPlain.setCryptPassPhrase(CGlobalData::getSettingsFileKey());
        QVERIFY(fromPlain.load());
        QVERIFY(fromPlain.isUserSpecific());
        QCOMPARE(fromPlain.getUserName(), QStringLiteral("dav-user"));

        // Another user's key file is reported.
        const QString userPath = m_Dir.filePath(QStringLiteral("user.sakw"));
        QVERIFY(key.save(userPath, true, true));
        CServerAccessKeyFile foreign(userPath);
        foreign.setCryptUserName(QStringLiteral("bert"));
        foreign.setCryptPassPhrase(CGlobalData::getSettingsFileKey());
        CMessageCapture capture;
        QVERIFY(!foreign.load());
        QVERIFY(capture.contains(QStringLiteral("failed to encrypt server access key file")));
    }

    void saveRules()
    {
        CServerAccessKeyFile key = sampleKey(3);
        const QString path = m_Dir.filePath(QStringLiteral("rules.sakw"));
        QVERIFY(key.save(path, true, false));
        CMessageCapture capture;
        QVERIFY(!key.save(path, true, false));
        QVERIFY(capture.contains(QStringLiteral("Error already exists:")));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        CServerAccessKeyFile none = sampleKey(0);
        QVERIFY(!none.save(path, true, true));
        QVERIFY(capture.contains(QStringLiteral("failed to write server access file")));
        QVERIFY(!key.save(QString(), true, true));
        {
            CFileSizeLimit limit(16);
            QVERIFY(!key.save(path, true, true));
        }
        QVERIFY(capture.contains(QStringLiteral("failed to encrypt server access file")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    void copiesCarryNoCrypterInputs()
    {
        CServerAccessKeyFile key = sampleKey(3);
        key.setUserSpecific(false);
        const CServerAccessKeyFile copy(key);
        QCOMPARE(copy.getCryptUserName(), QString());
        QCOMPARE(copy.getCryptPassPhrase(), QString());
        QVERIFY(copy.isUserSpecific());
        QCOMPARE(copy.getPassword(), key.getPassword());
        CServerAccessKeyFile assigned;
        assigned = key;
        QCOMPARE(assigned.getCryptUserName(), QStringLiteral("Anna"));
        QVERIFY(!assigned.isUserSpecific());
    }
};

QTEST_GUILESS_MAIN(tst_CServerAccessKeyFile)
#include "tst_CServerAccessKeyFile.moc"
