#include <QtTest>

#include "CMessageCapture.h"
#include "CTestFileMode.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"

// One process, one runtime data object: the temporary home, configuration
// folder and program folder are set before the object is first asked for.
class tst_CGlobalData : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home;
    QTemporaryDir m_Program;
    CGlobalData* m_Data = nullptr;

    QString dataPath() const { return m_Home.path() + QStringLiteral("/.kl2/"); }

    static void writeFile(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_Home.isValid() && m_Program.isValid());
        qputenv("HOME", m_Home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_Home.path() + QStringLiteral("/config")).toLocal8Bit());
        qunsetenv("KDE_FULL_SESSION");
        writeFile(m_Program.filePath(QStringLiteral("VERSION")), "2.1.7\n");
        QVERIFY(QDir::setCurrent(m_Program.path()));
        m_Data = CGlobalData::instance();
        QVERIFY(m_Data);
    }

    void firstStartCreatesTheDataFolders()
    {
        QCOMPARE(m_Data->getDataPath(), dataPath());
        QCOMPARE(m_Data->getUserDataPath(), dataPath());
        QCOMPARE(m_Data->getApplicationPath(), m_Program.path() + QLatin1Char('/'));
        QStringList entries = QDir(dataPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        entries.sort();
        QCOMPARE(entries, QStringList({QStringLiteral("dbBackup"), QStringLiteral("logs"), QStringLiteral("logsForSend"),
                                       QStringLiteral("media"), QStringLiteral("nqv"), QStringLiteral("temp"),
                                       QStringLiteral("transferIn"), QStringLiteral("transferOut")}));
        QCOMPARE(QDir(dataPath() + QStringLiteral("media")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("LEER")});
        QCOMPARE(CTestFileMode::of(dataPath()), 0700);
        QVERIFY(!m_Data->isPortable());
        QVERIFY(!m_Data->isStartupSettingsLoaded());
        QCOMPARE(m_Data->getDistributor(), QStringLiteral("LEER"));
        QCOMPARE(m_Data->getVersionCountList(), QList<int>({-1, 10, 5, 3, 1}));
        QCOMPARE(m_Data->getMediaFileHashes(false), QStringLiteral("empty"));
        // The preferences record the program folder at every start.
        QSettings ini(CIniFileSettings::instance()->getFileName(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("paths/instdir")).toString(), m_Program.path() + QLatin1Char('/'));
        QCOMPARE(CIniFileSettings::instance()->getFileName(),
                 m_Home.path() + QStringLiteral("/config/Korvalune/Korvalune.ini"));
    }

    void freshStartupValues()
    {
        const QHash<QString, QString> values = m_Data->getStartupValues();
        QCOMPARE(values.size(), 13);
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
            QString expected;
            if (it.key() == QLatin1String("DEVICEID") || it.key() == QLatin1String("USERID") ||
                it.key() == QLatin1String("UPDATEAVAILABLE"))
                expected = QStringLiteral("0");
            else if (it.key() == QLatin1String("DISTRIBUTOR"))
                expected = QStringLiteral("LEER"); // from the missing distributor file
            QCOMPARE(it.value(), expected);
        }
    }

    void defaultKeyFileIsFixedByTheFirstCall()
    {
        const QString expected = dataPath() + QStringLiteral("server_access_keys/Default_.dodu");
        QCOMPARE(m_Data->getDefaultServerAccessKeyFile(), expected);
        m_Data->setUserName(QStringLiteral("later"));
        QCOMPARE(m_Data->getDefaultServerAccessKeyFile(), expected);
        QCOMPARE(CTestFileMode::of(dataPath() + QStringLiteral("server_access_keys")), 0700);
        m_Data->setUserName(QString());
    }

    void setStartupValuesSkipsWhatDoesNotParse()
    {
        m_Data->setRegServerName(QString());
        m_Data->setUserName(QStringLiteral("anna"));
        QCOMPARE(m_Data->getQualifiedUserName(), QStringLiteral("anna::"));
        m_Data->setRegServerName(QStringLiteral("reg.example"));
        QCOMPARE(m_Data->getQualifiedUserName(), QStringLiteral("anna::reg.example"));
        m_Data->setDeviceId(5);
        m_Data->setQualifiedUserName(QStringLiteral("stale"));

        QHash<QString, QString> values;
        values.insert(QStringLiteral("DEVICEID"), QStringLiteral("12a"));
        values.insert(QStringLiteral("USERID"), QStringLiteral("42"));
        values.insert(QStringLiteral("DEVICENAME"), QString());
        m_Data->setStartupValues(values);
        QCOMPARE(m_Data->getDeviceId(), 5);
        QCOMPARE(m_Data->getUserId(), 42);
        QCOMPARE(m_Data->getUserName(), QStringLiteral("anna"));
        QCOMPARE(m_Data->getQualifiedUserName(), QStringLiteral("anna::reg.example"));
    }

    void startupSettingsRoundTrip()
    {
        m_Data->setDeviceName(QStringLiteral("Gerät 1"));
        m_Data->setDeviceId(77);
        m_Data->setUserEmail(QStringLiteral("anna@example.org"));
        m_Data->setGlobalDeviceID(QStringLiteral("GD1"));
        m_Data->setUpdateAvailable(2);
        QVERIFY(m_Data->saveStartupSettings());
        const QString file = dataPath() + QStringLiteral("startUp.xml");
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(CTestFileMode::of(file), 0600);

        m_Data->setDeviceName(QStringLiteral("changed"));
        m_Data->setDeviceId(1);
        QVERIFY(m_Data->loadStartupSettings());
        QVERIFY(m_Data->isStartupSettingsLoaded());
        QCOMPARE(m_Data->getDeviceName(), QStringLiteral("Gerät 1"));
        QCOMPARE(m_Data->getDeviceId(), 77);
        QCOMPARE(m_Data->getUpdateAvailable(), 2);
        QCOMPARE(m_Data->getQualifiedUserName(), QStringLiteral("anna::reg.example"));
        // A successful load leaves the backup copy in step.
        QVERIFY(QFileInfo::exists(dataPath() + QStringLiteral("startUp.xml.old")));
    }

    void passwordRejections()
    {
        QVERIFY(m_Data->setPasswordIncorrect(true));
        QCOMPARE(m_Data->getPasswordIncorrectCount(), 1u);
        QVERIFY(m_Data->setPasswordIncorrect(true));
        QVERIFY(m_Data->setPasswordIncorrect(true));
        QCOMPARE(m_Data->getPasswordIncorrectCount(), 3u);
        QVERIFY(!m_Data->setPasswordIncorrect(true));
        QCOMPARE(m_Data->getPasswordIncorrectCount(), 4u);
        QVERIFY(m_Data->isPasswordIncorrect());
        QVERIFY(!m_Data->setPasswordIncorrect(false));
        QVERIFY(!m_Data->isPasswordIncorrect());
        QCOMPARE(m_Data->getPasswordIncorrectCount(), 4u);
    }

    void versionIsReadOnce()
    {
        QCOMPARE(m_Data->getVersion(), QStringLiteral("2.1.007"));
        writeFile(m_Program.filePath(QStringLiteral("VERSION")), "3.0.0\n");
        QCOMPARE(m_Data->getVersion(), QStringLiteral("2.1.007"));
    }

    void folderGetters()
    {
        QCOMPARE(m_Data->getTempPath(false), QStringLiteral("temp/"));
        QCOMPARE(m_Data->getMediaPath(false), QStringLiteral("media/LEER/"));
        QCOMPARE(m_Data->getLogsBackupPath(false), QStringLiteral("logs_backup/"));
        QVERIFY(!QFileInfo::exists(dataPath() + QStringLiteral("logs_backup")));
        QCOMPARE(m_Data->getLogsBackupPath(true), dataPath() + QStringLiteral("logs_backup/"));
        QVERIFY(QFileInfo(dataPath() + QStringLiteral("logs_backup")).isDir());
        QCOMPARE(m_Data->getDatabaseOptionFilePath(true), dataPath() + QStringLiteral("mysql/klstart.ini"));
        QCOMPARE(m_Data->getDatabaseSchemaPath(true), dataPath() + QStringLiteral("mysql/data/kl2/"));
        QCOMPARE(m_Data->getDatabasePidFile(true), dataPath() + QStringLiteral("mysql/data/Korvalune2Database.pid"));
        QCOMPARE(m_Data->getDatabaseErrorLogFile(true), dataPath() + QStringLiteral("mysql/data/Korvalune2DataBase.err"));
        QCOMPARE(m_Data->getRulesFile(true), m_Program.path() + QStringLiteral("/engine/rules.clp"));
        QCOMPARE(CGlobalData::getSpaceExchangeInFolder(), QStringLiteral(".korvalune/.xchgIn/"));
        QCOMPARE(CGlobalData::getSpaceExchangeOutFolder(), QStringLiteral(".korvalune/.xchgOut/"));

        QCOMPARE(m_Data->getTransferOutFolder(7, true), dataPath() + QStringLiteral("transferOut/7/"));
        QVERIFY(QFileInfo(dataPath() + QStringLiteral("transferOut/7")).isDir());

        // Folders created at every call come back; cached ones do not.
        QVERIFY(QDir(dataPath() + QStringLiteral("logs")).removeRecursively());
        QVERIFY(QDir(dataPath() + QStringLiteral("transferIn")).removeRecursively());
        QCOMPARE(m_Data->getLogPath(true), dataPath() + QStringLiteral("logs/"));
        QCOMPARE(m_Data->getTransferInPath(true), dataPath() + QStringLiteral("transferIn/"));
        QVERIFY(QFileInfo(dataPath() + QStringLiteral("logs")).isDir());
        QVERIFY(!QFileInfo::exists(dataPath() + QStringLiteral("transferIn")));

        const QSet<QString> api = m_Data->getApiFolders();
        QCOMPARE(api.size(), 2);
        QVERIFY(api.contains(dataPath() + QStringLiteral("api")));
    }

    void remoteKeyFolderGetsItsReadmeOnce()
    {
        const QString folder = m_Data->getRemoteServerAccessKeysPath(true);
        QCOMPARE(folder, dataPath() + QStringLiteral("remote_server_access_keys/"));
        QFile readme(folder + QStringLiteral("README.TXT"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        QCOMPARE(readme.readAll(), QByteArray("Finger weg sonst Finger ab! Hier was Loeschen steht unter Todesstrafe "
                                              "und wird im Support ausgelacht!!!"));
        readme.close();
        QVERIFY(readme.remove());
        m_Data->getRemoteServerAccessKeysPath(true);
        QVERIFY(!readme.exists());
    }

    void distributorFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("distributor");
        QTest::newRow("three letters") << QByteArray("abc\n") << true << QStringLiteral("ABC");
        QTest::newRow("five") << QByteArray(" abcde ") << true << QStringLiteral("ABCDE");
        QTest::newRow("six") << QByteArray("abcdef") << true << QStringLiteral("LEER");
        QTest::newRow("up to zero byte") << QByteArray("ab\0cdefgh", 9) << true << QStringLiteral("AB");
        QTest::newRow("empty") << QByteArray() << true << QStringLiteral("LEER");
        QTest::newRow("missing") << QByteArray() << false << QStringLiteral("LEER");
        QTest::newRow("leaves the media folder") << QByteArray("../..") << true << QStringLiteral("LEER");
        QTest::newRow("names a sub-folder") << QByteArray("a/b") << true << QStringLiteral("LEER");
    }

    void distributorFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, present);
        QFETCH(QString, distributor);
        const QString path = m_Program.filePath(QStringLiteral("DISTRIBUTOR"));
        QFile::remove(path);
        if (present)
            writeFile(path, content);
        const QString before = m_Data->getDistributor();
        m_Data->setDistributor(QString());
        m_Data->readDistributorFile();
        QCOMPARE(m_Data->getDistributor(), distributor);
        // A known distributor means the file is not read at all.
        m_Data->readDistributorFile();
        QCOMPARE(m_Data->getDistributor(), distributor);
        m_Data->setDistributor(before);
        QFile::remove(path);
    }

    void installTypeIsLookedForUntilFound()
    {
        QCOMPARE(m_Data->getLinuxInstallType(), QString());
        writeFile(m_Program.filePath(QStringLiteral("INSTALLTYPE")), "  deb \n");
        QCOMPARE(m_Data->getLinuxInstallType(), QStringLiteral("deb"));
    }

    void kdeSession()
    {
        QVERIFY(!m_Data->isKDESession());
        qputenv("KDE_FULL_SESSION", "");
        QVERIFY(!m_Data->isKDESession());
        qputenv("KDE_FULL_SESSION", "true");
        QVERIFY(m_Data->isKDESession());
        qunsetenv("KDE_FULL_SESSION");
        QVERIFY(m_Data->isKDESession());
    }

    void fileDigests()
    {
        const QString empty = m_Program.filePath(QStringLiteral("empty.bin"));
        writeFile(empty, QByteArray());
        // Published MD5 test vectors (RFC 1321).
        QCOMPARE(CGlobalData::getFileMD5(empty), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
        const QString abc = m_Program.filePath(QStringLiteral("abc.bin"));
        writeFile(abc, "abc");
        QCOMPARE(CGlobalData::getFileMD5(abc), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
        QCOMPARE(CGlobalData::getFileMD5(m_Program.filePath(QStringLiteral("missing"))), QByteArray());
    }

    void mediaDigests()
    {
        const QString media = m_Data->getMediaPath(true);
        writeFile(media + QStringLiteral("a.png"), "abc");
        writeFile(media + QStringLiteral(".hidden"), QByteArray());
        QVERIFY(QDir(media).mkdir(QStringLiteral("sub")));
        QVERIFY(QFile::link(media + QStringLiteral("a.png"), media + QStringLiteral("link.png")));
        QCOMPARE(m_Data->getMediaFileHashes(false), QStringLiteral("empty"));
        m_Data->clearMediaFileHashes();
        QStringList digests = m_Data->getMediaFileHashes(false).split(QLatin1Char(';'));
        digests.sort();
        QCOMPARE(digests, QStringList({QStringLiteral("900150983cd24fb0d6963f7d28e17f72"),
                                       QStringLiteral("d41d8cd98f00b204e9800998ecf8427e")}));
        // Clearing deletes the files and leaves nothing cached.
        QCOMPARE(m_Data->getMediaFileHashes(true), QString());
        QVERIFY(!QFileInfo::exists(media + QStringLiteral("a.png")));
    }

    // The runtime data is reached from every thread: callers that fill a
    // cache at the same moment all get its whole value.
    void cachesFilledByManyThreadsAtOnce()
    {
        const QString media = m_Data->getMediaPath(true);
        for (int i = 0; i < 40; ++i)
            writeFile(media + QStringLiteral("m%1.bin").arg(i), QByteArray::number(i));
        m_Data->clearMediaFileHashes();
        const QString expected = m_Data->getMediaFileHashes(false);
        QVERIFY(expected.split(QLatin1Char(';')).size() >= 40);
        for (int round = 0; round < 20; ++round) {
            m_Data->clearMediaFileHashes();
            QSemaphore start;
            QMutex mutex;
            QStringList seen;
            QList<QThread*> threads;
            for (int i = 0; i < 8; ++i) {
                threads << QThread::create([&]() {
                    start.acquire();
                    const QString hashes = m_Data->getMediaFileHashes(false);
                    const QString version = m_Data->getVersion();
                    const QString user = m_Data->getSystemUserName();
                    QMutexLocker lock(&mutex);
                    seen << hashes + QLatin1Char('|') + version + QLatin1Char('|') + user;
                });
                threads.last()->start();
            }
            start.release(8);
            for (QThread* thread : qAsConst(threads)) {
                QVERIFY(thread->wait(30000));
                delete thread;
            }
            const QString whole = expected + QLatin1Char('|') + m_Data->getVersion() + QLatin1Char('|') +
                                  m_Data->getSystemUserName();
            for (const QString& value : qAsConst(seen))
                QCOMPARE(value, whole);
        }
        QCOMPARE(m_Data->getMediaFileHashes(true), QString());
    }

    void spacesFolderLink()
    {
        CIniFileSettings* settings = CIniFileSettings::instance();
        const QString link = m_Home.path() + QStringLiteral("/Korvalune Spaces");
        const QString spaces = m_Home.path() + QStringLiteral("/spaces");
        settings->setDefaultSpacesFolder(spaces);
        QString folder;
        QVERIFY(!m_Data->localSpaceDefaultFolder(folder));
        QCOMPARE(folder, spaces);
        QVERIFY(!QFileInfo(link).isSymLink());

        QVERIFY(QDir().mkpath(spaces));
        QVERIFY(m_Data->localSpaceDefaultFolder(folder));
        QCOMPARE(QFileInfo(link).symLinkTarget(), spaces);

        // A dangling link in the way is reported, and the folder still counts.
        QVERIFY(QFile::remove(link));
        QVERIFY(QFile::link(m_Home.path() + QStringLiteral("/nowhere"), link));
        CMessageCapture capture;
        QVERIFY(m_Data->localSpaceDefaultFolder(folder));
        QVERIFY(capture.contains(QStringLiteral("symlink failed: %1 -> %2").arg(link, spaces)));
    }
};

QTEST_GUILESS_MAIN(tst_CGlobalData)
#include "tst_CGlobalData.moc"
