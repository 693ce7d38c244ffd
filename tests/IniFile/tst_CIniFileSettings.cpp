#include <QtTest>

#include <QNetworkProxy>
#include <atomic>

#include "CMessageCapture.h"
#include "CTestFileMode.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"

// The preferences of one process: home and configuration folder are
// temporary folders set before the preferences are first used.
class tst_CIniFileSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home;
    QTemporaryDir m_Program;
    CIniFileSettings* m_Settings = nullptr;

    QString iniPath() const { return m_Home.path() + QStringLiteral("/config/Korvalune/Korvalune.ini"); }

    QByteArray iniText()
    {
        m_Settings->sync();
        QFile file(iniPath());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    // A second view of the file, as another process would see it.
    QVariant stored(const QString& key)
    {
        m_Settings->sync();
        return QSettings(iniPath(), QSettings::IniFormat).value(key);
    }

    void store(const QString& key, const QVariant& value)
    {
        m_Settings->remove(key);
        m_Settings->sync();
        {
            QSettings other(iniPath(), QSettings::IniFormat);
            other.setValue(key, value);
        }
        m_Settings->sync();
    }

private slots:
    void initTestCase()
    {
        qputenv("HOME", m_Home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_Home.path() + QStringLiteral("/config")).toLocal8Bit());
        QVERIFY(QDir::setCurrent(m_Program.path()));
        m_Settings = CIniFileSettings::instance();
        QCOMPARE(m_Settings->getFileName(), iniPath());
    }

    void fileIsTheUsersAlone()
    {
        m_Settings->setOnline(false);
        m_Settings->sync();
        QCOMPARE(CTestFileMode::of(iniPath()), 0600);
        m_Settings->setOnline(true);
        m_Settings->sync();
        QCOMPARE(CTestFileMode::of(iniPath()), 0600);
    }

    void defaultsAreWrittenBack()
    {
        QCOMPARE(m_Settings->getPorts(), 3u);
        QCOMPARE(m_Settings->getTimeout(), quint64(60000));
        QCOMPARE(m_Settings->getBlockSize(), quint64(256000));
        const QByteArray text = iniText();
        QVERIFY(text.contains("[communication]"));
        QVERIFY(text.contains("ports=3\n"));
        QVERIFY(text.contains("timeout=60000\n"));
        QVERIFY(text.contains("blocksize=256000\n"));
        QVERIFY(m_Settings->getPingUrl().endsWith(QLatin1String("/ping.xml")));
        QCOMPARE(stored(QStringLiteral("communication/pingurl")).toString(), m_Settings->getPingUrl());
    }

    void defaultsWithoutKeys()
    {
        QCOMPARE(m_Settings->getUpdateUrl(), QString());
        QCOMPARE(m_Settings->getFontSize(), 11u);
        QCOMPARE(m_Settings->getArchiveCacheSize(), qint64(524288000));
        QCOMPARE(m_Settings->getArchiveCacheCleanupInterval(), 3600000u);
        QCOMPARE(m_Settings->getAutoStart(), 2);
        QVERIFY(m_Settings->getParseKL1LogStrict());
        QVERIFY(!m_Settings->getStartDBWithPort());
        QVERIFY(m_Settings->getStartGUI());
        QVERIFY(!m_Settings->getBackupDBAtStartUp());
        QCOMPARE(m_Settings->getDisabledUpdateVersion(), CVersionNumber(0, 0, 0));
        QCOMPARE(m_Settings->getDefaultAccessKey(QStringLiteral("/keys/"), QStringLiteral("abc")),
                 QStringLiteral("/keys/Default_abc.dodu"));
    }

    void storedNumbers_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<quint64>("read");
        QTest::addColumn<QVariant>("afterwards");
        QTest::newRow("small block size") << QStringLiteral("communication/blocksize") << QVariant(100000)
                                          << quint64(256000) << QVariant(QStringLiteral("256000"));
        QTest::newRow("large block size") << QStringLiteral("communication/blocksize") << QVariant(300000)
                                          << quint64(300000) << QVariant(QStringLiteral("300000"));
        QTest::newRow("poll 30") << QStringLiteral("communication/pollIntervall") << QVariant(30) << quint64(60)
                                 << QVariant(QStringLiteral("30"));
        QTest::newRow("poll 0") << QStringLiteral("communication/pollIntervall") << QVariant(0) << quint64(60)
                                << QVariant(QStringLiteral("0"));
        QTest::newRow("poll no number") << QStringLiteral("communication/pollIntervall") << QVariant(QStringLiteral("abc"))
                                        << quint64(60) << QVariant(QStringLiteral("abc"));
        QTest::newRow("poll negative") << QStringLiteral("communication/pollIntervall") << QVariant(-1) << quint64(60)
                                       << QVariant(QStringLiteral("-1"));
        QTest::newRow("poll 600") << QStringLiteral("communication/pollIntervall") << QVariant(600) << quint64(600)
                                  << QVariant(QStringLiteral("600"));
        QTest::newRow("ports 0") << QStringLiteral("communication/ports") << QVariant(0) << quint64(3)
                                 << QVariant(QStringLiteral("3"));
        QTest::newRow("timeout 0") << QStringLiteral("communication/timeout") << QVariant(0) << quint64(60000)
                                   << QVariant(QStringLiteral("60000"));
        // No value ever lets a log file grow without a bound.
        QTest::newRow("log size 0") << QStringLiteral("general/logFileSizeMB") << QVariant(0) << quint64(16)
                                    << QVariant(QStringLiteral("0"));
        QTest::newRow("log size no number") << QStringLiteral("general/logFileSizeMB") << QVariant(QStringLiteral("x"))
                                            << quint64(16) << QVariant(QStringLiteral("x"));
        QTest::newRow("log size 64") << QStringLiteral("general/logFileSizeMB") << QVariant(64) << quint64(64)
                                     << QVariant(QStringLiteral("64"));
        QTest::newRow("log size huge") << QStringLiteral("general/logFileSizeMB") << QVariant(1000000)
                                       << quint64(2048) << QVariant(QStringLiteral("1000000"));
    }

    void storedNumbers()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(quint64, read);
        QFETCH(QVariant, afterwards);
        store(key, value);
        quint64 actual = 0;
        if (key.endsWith(QLatin1String("blocksize")))
            actual = m_Settings->getBlockSize();
        else if (key.endsWith(QLatin1String("pollIntervall")))
            actual = m_Settings->getPollInterval();
        else if (key.endsWith(QLatin1String("ports")))
            actual = m_Settings->getPorts();
        else if (key.endsWith(QLatin1String("logFileSizeMB")))
            actual = m_Settings->getLogFileSizeMB();
        else
            actual = m_Settings->getTimeout();
        QCOMPARE(actual, read);
        QCOMPARE(stored(key).toString(), afterwards.toString());
    }

    void folderPreferences()
    {
        m_Settings->setDepotFilesPath(QStringLiteral("/a/b"));
        QCOMPARE(m_Settings->getDepotFilesPath(), QStringLiteral("/a/b/"));
        m_Settings->setDepotFilesPath(QStringLiteral("/a/b/"));
        QCOMPARE(m_Settings->getDepotFilesPath(), QStringLiteral("/a/b/"));
        QVERIFY(!m_Settings->hasDepotFilesPaths());
        m_Settings->setNQVFilesPath(QStringLiteral("/a/b"));
        QCOMPARE(m_Settings->getNQVFilesPath(), QStringLiteral("/a/b/"));
        m_Settings->setNQVFilesPath(QStringLiteral("/a/b/"));
        QCOMPARE(m_Settings->getNQVFilesPath(), QStringLiteral("/a/b//"));
        QVERIFY(m_Settings->hasDepotFilesPaths());
        m_Settings->setDepotFilesPath(QString());
        m_Settings->setNQVFilesPath(QString());
        QVERIFY(!stored(QStringLiteral("paths/depotFilesPath")).isValid());
        QVERIFY(!stored(QStringLiteral("paths/NQVFilesPath")).isValid());

        m_Settings->setUpdateUrl(QStringLiteral("http://update.example/"));
        QCOMPARE(m_Settings->getUpdateUrl(), QStringLiteral("http://update.example/"));
        m_Settings->setUpdateUrl(QString());
        QVERIFY(!stored(QStringLiteral("communication/updateUrl")).isValid());

        m_Settings->setDisabledUpdateVersion(CVersionNumber(2, 1, 5));
        QCOMPARE(stored(QStringLiteral("general/disabledUpdateVersion")).toString(), QStringLiteral("2.1.005"));
        QCOMPARE(m_Settings->getDisabledUpdateVersion(), CVersionNumber(2, 1, 5));
    }

    void defaultSpacesFolderIsSuppliedAndStored()
    {
        m_Settings->remove(QStringLiteral("paths/defaultSpacesFolder"));
        const QString expected = m_Home.path() + QStringLiteral("/.kl2/Korvalune Spaces/");
        QCOMPARE(m_Settings->getDefaultSpacesFolder(), expected);
        QVERIFY(QFileInfo(expected).isDir());
        QCOMPARE(stored(QStringLiteral("paths/defaultSpacesFolder")).toString(), expected);
    }

    void sideWindowPages()
    {
        m_Settings->setSideWindowState(QStringLiteral("Files"), QStringLiteral("wdgVersions"));
        m_Settings->setSideWindowState(QStringLiteral("Widgets"), QStringLiteral("wdgMembers"));
        const QMap<QString, QString> widgets = m_Settings->getSideWindowWidgets();
        QCOMPARE(widgets.value(QStringLiteral("Files")), QStringLiteral("wdgVersions"));
        QVERIFY(!widgets.contains(QStringLiteral("PageFiles")));
        // A page whose name holds "widge" is found under its Page key too.
        QCOMPARE(widgets.value(QStringLiteral("PageWidgets")), QStringLiteral("Widgets"));
        uint page = 99;
        QCOMPARE(m_Settings->getSideWindowState(QStringLiteral("Files"), page), QStringLiteral("wdgVersions"));
        QCOMPARE(page, 0u);
    }

    void groupValuesAndProfile()
    {
        QMap<QString, QVariant> profile;
        profile.insert(KLUserProfile::s_Firstname, QStringLiteral("Jürgen"));
        profile.insert(KLUserProfile::s_Email, QStringLiteral("j@example.org"));
        m_Settings->setUserProfile(profile);
        QCOMPARE(m_Settings->getUserProfile(), profile);
        m_Settings->setValueInGroup(QStringLiteral("userRights"), QStringLiteral("rightsAndFlags"),
                                    QStringList{QStringLiteral("a"), QStringLiteral("b")});
        QCOMPARE(stored(QStringLiteral("userRights/rightsAndFlags")).toStringList(),
                 QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        QVERIFY(m_Settings->getGroupValues(QStringLiteral("nothing")).isEmpty());
    }

    void proxyRoundTrip()
    {
        const QString password = QString::fromUtf8("pä$$wörd");
        QNetworkProxy proxy(QNetworkProxy::HttpProxy, QStringLiteral("proxy.example"), 8080,
                            QString::fromUtf8("Jürgen"), password);
        m_Settings->setProxySettings(proxy, 3);
        const QByteArray text = iniText();
        QVERIFY(!text.contains(password.toUtf8()));
        QVERIFY(!text.contains(password.toUtf8().toBase64()));
        QVERIFY(text.contains("[ProxySettings]"));
        const QString keyFile = m_Home.path() + QStringLiteral("/.kl2/proxy.key");
        QCOMPARE(CTestFileMode::of(keyFile), 0600);

        QNetworkProxy read;
        QCOMPARE(m_Settings->getProxySettings(read), 3);
        QCOMPARE(read.type(), QNetworkProxy::HttpProxy);
        QCOMPARE(read.hostName(), QStringLiteral("proxy.example"));
        QCOMPARE(read.port(), quint16(8080));
        QCOMPARE(read.user(), QString::fromUtf8("Jürgen"));
        QCOMPARE(read.password(), password);
    }

    void olderReadablePasswordIsReadAndProtected()
    {
        const QString password = QStringLiteral("old secret");
        store(QStringLiteral("ProxySettings/PassW"), QString::fromLatin1(password.toUtf8().toBase64()));
        store(QStringLiteral("ProxySettings/Type"), 0);
        QNetworkProxy read;
        QCOMPARE(m_Settings->getProxySettings(read), 0);
        QCOMPARE(read.type(), QNetworkProxy::NoProxy);
        QCOMPARE(read.password(), password);
        QVERIFY(!iniText().contains(password.toUtf8().toBase64()));
        QNetworkProxy again;
        m_Settings->getProxySettings(again);
        QCOMPARE(again.password(), password);
    }

    // A key file that can be neither read nor written: the older stored
    // password is read and stays as it was, instead of being emptied.
    void olderPasswordStaysWhenItCannotBeProtected()
    {
        const QString keyFile = m_Home.path() + QStringLiteral("/.kl2/proxy.key");
        const QString keyAside = keyFile + QStringLiteral(".aside");
        QFile::remove(keyAside);
        if (QFileInfo::exists(keyFile))
            QVERIFY(QFile::rename(keyFile, keyAside));
        QVERIFY(QDir().mkpath(keyFile));
        const QString password = QStringLiteral("kept secret");
        const QString older = QString::fromLatin1(password.toUtf8().toBase64());
        store(QStringLiteral("ProxySettings/PassW"), older);
        QNetworkProxy read;
        m_Settings->getProxySettings(read);
        QCOMPARE(read.password(), password);
        QCOMPARE(stored(QStringLiteral("ProxySettings/PassW")).toString(), older);
        // A new password that cannot be protected is not stored at all.
        CMessageCapture capture;
        m_Settings->setProxySettings(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("p.example"), 1,
                                                   QString(), QStringLiteral("new secret")),
                                     3);
        QVERIFY(capture.contains(QStringLiteral("proxy password not stored: it cannot be protected")));
        QCOMPARE(stored(QStringLiteral("ProxySettings/PassW")).toString(), older);
        QVERIFY(QDir(keyFile).removeRecursively());
        if (QFileInfo::exists(keyAside))
            QVERIFY(QFile::rename(keyAside, keyFile));
    }

    // A damaged key file is made anew when a password is stored: that one
    // is protected and reads back; one stored under the old key cannot be
    // read and keeps its stored text.
    void damagedKeyIsMadeAnew()
    {
        const QString keyFile = m_Home.path() + QStringLiteral("/.kl2/proxy.key");
        m_Settings->setProxySettings(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("p.example"), 1,
                                                   QString(), QStringLiteral("under the old key")),
                                     3);
        const QString underOldKey = stored(QStringLiteral("ProxySettings/PassW")).toString();
        QVERIFY(underOldKey.startsWith(QLatin1String("enc:")));
        QFile damaged(keyFile);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("not a key\n");
        damaged.close();

        QNetworkProxy read;
        m_Settings->getProxySettings(read);
        QVERIFY(read.password().isEmpty());
        QCOMPARE(stored(QStringLiteral("ProxySettings/PassW")).toString(), underOldKey);

        CMessageCapture capture;
        m_Settings->setProxySettings(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("p.example"), 1,
                                                   QString(), QStringLiteral("under the new key")),
                                     3);
        QCOMPARE(capture.matching(QStringLiteral("proxy password key was damaged and is made anew")).size(), 1);
        const QString underNewKey = stored(QStringLiteral("ProxySettings/PassW")).toString();
        QVERIFY(underNewKey.startsWith(QLatin1String("enc:")));
        QCOMPARE(CTestFileMode::of(keyFile), 0600);
        QNetworkProxy again;
        m_Settings->getProxySettings(again);
        QCOMPARE(again.password(), QStringLiteral("under the new key"));
    }

    void groupOperationsDoNotMixWithReaders()
    {
        m_Settings->setPorts(3);
        m_Settings->setBlockSize(256000);
        std::atomic<bool> stop{false};
        std::atomic<int> wrong{0};
        QList<QThread*> readers;
        for (int i = 0; i < 4; ++i) {
            readers << QThread::create([&]() {
                while (!stop) {
                    if (m_Settings->getPorts() != 3 || m_Settings->getBlockSize() != 256000)
                        ++wrong;
                }
            });
            readers.last()->start();
        }
        for (int i = 0; i < 300; ++i) {
            QMap<QString, QVariant> view;
            view.insert(QStringLiteral("column%1").arg(i % 5), i);
            m_Settings->setGroupValues(QStringLiteral("gui/trViewSpace"), view);
        }
        stop = true;
        for (QThread* thread : readers) {
            QVERIFY(thread->wait(10000));
            delete thread;
        }
        QCOMPARE(wrong.load(), 0);
        QSettings other(iniPath(), QSettings::IniFormat);
        m_Settings->sync();
        other.sync();
        other.beginGroup(QStringLiteral("gui"));
        const QStringList keys = other.allKeys();
        for (const QString& key : keys)
            QVERIFY2(!key.contains(QLatin1String("ports")) && !key.contains(QLatin1String("blocksize")), qPrintable(key));
    }
};

QTEST_GUILESS_MAIN(tst_CIniFileSettings)
#include "tst_CIniFileSettings.moc"
