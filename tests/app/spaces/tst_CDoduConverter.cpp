// The index of depot access keys by depot URL: its keys, the refusal of two
// keys for one depot, and the conversion of first-format WebDAV keys.

#include <QtTest>

#include "CMessageCapture.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CServerAccessKeyFile.h"
#include "app/spaces/CDoduConverter.h"

namespace
{
struct TKey
{
    QString file;
    int type;
    quint32 doduType;
    QString hostUrl;
    QString startDir;
    QString userName;
    QString version;
    QByteArray depotID;
};
} // namespace

Q_DECLARE_METATYPE(QList<TKey>)

class tst_CDoduConverter : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home;
    QString m_Keys;

    void writeKey(const TKey& entry)
    {
        CServerAccessKeyFile key;
        key.setCryptUserName(CGlobalData::instance()->getUserName());
        key.setCryptPassPhrase(CGlobalData::getSettingsFileKey());
        key.setType(entry.type);
        key.setDoduType(entry.doduType);
        key.setHostUrl(entry.hostUrl);
        key.setStartDir(entry.startDir);
        key.setUserName(entry.userName);
        key.setVersion(entry.version);
        key.setGlobalDepotID(entry.depotID);
        key.setHostName(entry.file);
        key.setPassword(QStringLiteral("secret"));
        QVERIFY(key.save(m_Keys + entry.file, true, true));
    }

    CServerAccessKeyFile readKey(const QString& file)
    {
        CServerAccessKeyFile key(m_Keys + file);
        key.setCryptUserName(CGlobalData::instance()->getUserName());
        key.setCryptPassPhrase(CGlobalData::getSettingsFileKey());
        [&]() { QVERIFY(key.load()); }();
        return key;
    }

private slots:
    void initTestCase()
    {
        qputenv("HOME", m_Home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_Home.path() + QStringLiteral("/config")).toLocal8Bit());
        QVERIFY(QDir::setCurrent(m_Home.path()));
        CGlobalData::instance()->setUserName(QStringLiteral("anna"));
        m_Keys = CGlobalData::instance()->getServerAccessKeysPath(true);
    }

    void init()
    {
        for (const QString& name : QDir(m_Keys).entryList(QDir::Files))
            QFile::remove(m_Keys + name);
    }

    void index_data()
    {
        QTest::addColumn<QList<TKey>>("keys");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QStringList>("urls");

        const TKey dav = {"a.sakw", 3, 0, "http://host/dav", "/space", "anna", "2.0", "DAV1"};
        QTest::newRow("webdav") << QList<TKey>{dav} << true << QStringList{"dav://host/dav/space/:anna"};
        QTest::newRow("webdavs")
            << QList<TKey>{{"b.sakws", 4, 0, "https://host", "/s", "bob", "2.0", "DAV2"}} << true
            << QStringList{"davs://host/s/:bob"};
        QTest::newRow("personal server")
            << QList<TKey>{{"p.sakp", 5, 0, "http://host:37655", "", "", "2.0", "KLP1"}} << true
            << QStringList{"klp://host:37655"};
        QTest::newRow("personal server over https stays")
            << QList<TKey>{{"p.sakp", 5, 0, "https://host:37655", "", "", "2.0", "KLP1"}} << true
            << QStringList{"https://host:37655"};
        QTest::newRow("host server and remote depot are not indexed")
            << QList<TKey>{{"h.sakhs", 1, 0, "http://host", "", "", "2.0", "H1"},
                           {"r.sakw", 3, 1, "http://host/dav", "/r", "anna", "2.0", "R1"}}
            << true << QStringList();
        QTest::newRow("one depot, schemes differ in case")
            << QList<TKey>{dav, {"c.sakws", 4, 0, "HTTP://host/dav", "/space", "anna", "2.0", "DAV3"}} << false
            << QStringList{"dav://host/dav/space/:anna"};
        QTest::newRow("case elsewhere keeps depots apart")
            << QList<TKey>{dav, {"c.sakw", 3, 0, "http://HOST/dav", "/space", "anna", "2.0", "DAV3"}} << true
            << QStringList{"dav://HOST/dav/space/:anna", "dav://host/dav/space/:anna"};
        QTest::newRow("no keys") << QList<TKey>() << true << QStringList();
    }

    void index()
    {
        QFETCH(QList<TKey>, keys);
        QFETCH(bool, loaded);
        QFETCH(QStringList, urls);
        for (const TKey& key : keys)
            writeKey(key);
        CDoduConverter converter;
        CMessageCapture log;
        QCOMPARE(converter.loadInServerAccessKeys(), loaded);
        QCOMPARE(log.contains(QStringLiteral("Doublette gefunden!!")), !loaded);
        for (const QString& url : urls) {
            QByteArray id;
            QVERIFY2(converter.getGlobalDepotID(url, id), qPrintable(url));
            QVERIFY(converter.containsGlobalDepotID(id));
        }
        QByteArray untouched("unchanged");
        QVERIFY(!converter.getGlobalDepotID(QStringLiteral("dav://nowhere/:x"), untouched));
        QCOMPARE(untouched, QByteArray("unchanged"));
        // Loading again without clearing finds the first key again.
        if (!urls.isEmpty()) {
            QVERIFY(!converter.loadInServerAccessKeys());
            converter.clear();
            QVERIFY(!converter.containsGlobalDepotID(QByteArray("DAV1")));
        }
    }

    void firstFormatKeyIsConverted()
    {
        writeKey({"old.sakw", 3, 0, "http://host/dav", "/space", "anna", "1.0", "OLDID"});
        CDoduConverter converter;
        QVERIFY(converter.loadInServerAccessKeys());
        QByteArray id;
        QVERIFY(converter.getGlobalDepotID(QStringLiteral("dav://host/dav/space/:anna"), id));
        QCOMPARE(id.size(), 31);
        QVERIFY(id != QByteArray("OLDID"));
        const CServerAccessKeyFile stored = readKey(QStringLiteral("old.sakw"));
        QCOMPARE(stored.getVersion(), QStringLiteral("2.0"));
        QCOMPARE(stored.getGlobalDepotID(), id);
        // The converted key keeps its id at the next load.
        CDoduConverter again;
        QVERIFY(again.loadInServerAccessKeys());
        QByteArray sameID;
        QVERIFY(again.getGlobalDepotID(QStringLiteral("dav://host/dav/space/:anna"), sameID));
        QCOMPARE(sameID, id);
    }

    // A converted key that cannot be written back would give its depot a new
    // id at every load: the load reports it. (A name so long that no
    // temporary file can be made beside it fails the write even for root.)
    void failedConversionIsReported()
    {
        writeKey({"old.sakw", 3, 0, "http://host/dav", "/space", "anna", "1.0", "OLDID"});
        const QString longName = QString(245, QLatin1Char('k')) + QStringLiteral(".sakw");
        QVERIFY(QFile::rename(m_Keys + QStringLiteral("old.sakw"), m_Keys + longName));
        CDoduConverter converter;
        CMessageCapture log;
        QVERIFY(!converter.loadInServerAccessKeys());
        QVERIFY(log.contains(QStringLiteral("failed to save the converted access key")));
        QCOMPARE(readKey(longName).getVersion(), QStringLiteral("1.0"));
    }
};

QTEST_GUILESS_MAIN(tst_CDoduConverter)
#include "tst_CDoduConverter.moc"
