#include <QtTest>

#include <memory>

#include "CMessageCapture.h"
#include "CTestInstallation.h"
#include "CTestServerTools.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "IniFile/CServerAccessKeyFile.h"
#include "RegServerCom/CRegistration.h"
#include "app/CDataBase.h"
#include "app/CStartUp.h"

namespace
{
// What a registration client was asked, and what it answers.
struct TDepotRequests
{
    QString m_Answer;
    int m_Count = 0;
    QString m_Url;
    int m_DeviceId = 0;
    QString m_Digest;
    QString m_Version;
};

class CRecordingRegistration : public CRegistration
{
public:
    explicit CRecordingRegistration(TDepotRequests& requests)
        : m_Requests(requests)
    {
    }

    void setRegServerURL(const QString& url) override { m_Requests.m_Url = url; }

    QString getDepot(int deviceId, const QString& passwordDigest, const QString& programVersion) override
    {
        ++m_Requests.m_Count;
        m_Requests.m_DeviceId = deviceId;
        m_Requests.m_Digest = passwordDigest;
        m_Requests.m_Version = programVersion;
        return m_Requests.m_Answer;
    }

private:
    TDepotRequests& m_Requests;
};

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

const char* const s_Absent = "<absent>";
} // namespace

// The steps of the start-up sequence one by one, and the sequence stopping at
// each step a user can see fail, on an installation of its own; the steps
// that need the database server run against a real one started from the
// installation's data template.
class tst_CStartUp : public QObject
{
    Q_OBJECT

private:
    CTestInstallation m_Installation;

    CGlobalData* data() { return CGlobalData::instance(); }
    QString markerFile() const { return m_Installation.dataPath() + QStringLiteral("RESTORE_DB"); }
    QString lastRevisionFile() const { return m_Installation.dataPath() + QStringLiteral("LAST_VERSION"); }
    QString startupFile() const { return m_Installation.dataPath() + QStringLiteral("startUp.xml"); }
    QString webDAVSettings() const { return m_Installation.dataPath() + QStringLiteral("WebDAVSettings.xml"); }
    QString webDAVTemplate() const
    {
        return m_Installation.programPath() + QStringLiteral("WebDAVSettings_template.xml");
    }
    QString adminProgram() const { return m_Installation.programPath() + QStringLiteral("mysql/bin/mysqladmin"); }

    static QString keyDocument()
    {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><document distributor=\"ABC\" type=\"webdav\" "
                              "default=\"true\" version=\"2.0\" clientVersion=\"1\" created=\"01.02.2010 13:14:15\">"
                              "<globalDepotID>D-1</globalDepotID><HostName>depot host</HostName>"
                              "<HostUrl>https://depot.example/dav/</HostUrl><UserName>n</UserName><Password>p</Password>"
                              "<OwnerName>o</OwnerName><StartDir>/</StartDir></document>\n");
    }

    static QStringList incompleteDataFolders()
    {
        const QFileInfo base(CDataBase::getIncompleteDataFolder());
        QStringList folders;
        for (const QFileInfo& entry : QDir(base.path()).entryInfoList({base.fileName() + QStringLiteral("_*")},
                                                                       QDir::Dirs | QDir::NoDotAndDotDot))
            folders << entry.absoluteFilePath();
        return folders;
    }

    static void removeIncompleteDataFolders()
    {
        for (const QString& folder : incompleteDataFolders())
            QDir(folder).removeRecursively();
    }

    // Puts the installation into the state that makes the sequence fail at
    // one step; cleanup() takes it back.
    void arrange(const QString& setup)
    {
        if (setup == QLatin1String("settings")) {
            QFile::remove(startupFile());
            QFile::remove(startupFile() + QStringLiteral(".old"));
            // Folders in the files' places: neither read nor written.
            QDir().mkpath(startupFile());
            QDir().mkpath(startupFile() + QStringLiteral(".old"));
            QVERIFY(!data()->loadStartupSettings());
        } else if (setup == QLatin1String("account")) {
            data()->setUserName(QString());
        } else if (setup == QLatin1String("restore")) {
            QVERIFY(writeFile(markerFile(), QByteArray()));
        } else if (setup == QLatin1String("unreadable revision")) {
            QVERIFY(writeFile(lastRevisionFile(), "not a revision\n"));
        } else if (setup == QLatin1String("old revision")) {
            QVERIFY(writeFile(lastRevisionFile(), "2.1.000\n"));
        } else if (setup == QLatin1String("no template")) {
            QVERIFY(!QFileInfo::exists(m_Installation.serverDataPath()));
            QVERIFY(QFile::rename(m_Installation.templateZip(), m_Installation.templateZip() + QStringLiteral(".away")));
        }
    }

private slots:
    void initTestCase()
    {
        qputenv("KL_NO_MODAL_DIALOGS", "1");
        QVERIFY2(m_Installation.prepare(), qPrintable(m_Installation.lastError()));
        // Without a screen to answer them: no wizard and no message boxes.
        // The group "general" in the form the preferences read it back.
        QVERIFY(writeFile(m_Installation.homePath() + QStringLiteral("config/Korvalune/Korvalune.ini"),
                          "[%67eneral]\nstartGUI=false\n"));
        QCOMPARE(data()->getDataPath(), m_Installation.dataPath());
        QVERIFY(!CIniFileSettings::instance()->getStartGUI());
        CDataBase::TTimings timings;
        timings.m_PauseAfterLaunchMs = 200;
        timings.m_VersionIntervalMs = 200;
        CDataBase::instance()->setTimings(timings);
    }

    void cleanupTestCase()
    {
        CDataBase::instance()->shutDown(true);
        QVERIFY(m_Installation.stopServer());
    }

    void cleanup()
    {
        QDir(startupFile()).removeRecursively();
        QDir(startupFile() + QStringLiteral(".old")).removeRecursively();
        if (!data()->isStartupSettingsLoaded() || data()->getUserName().isEmpty()) {
            data()->setUserName(QStringLiteral("anna"));
            QVERIFY(data()->saveStartupSettings());
            QVERIFY(data()->loadStartupSettings());
        }
        QFile::remove(markerFile());
        QFile::remove(lastRevisionFile());
        if (QFileInfo::exists(m_Installation.templateZip() + QStringLiteral(".away")))
            QFile::rename(m_Installation.templateZip() + QStringLiteral(".away"), m_Installation.templateZip());
        if (QFileInfo::exists(adminProgram() + QStringLiteral(".away")))
            QFile::rename(adminProgram() + QStringLiteral(".away"), adminProgram());
        QFile::remove(webDAVSettings());
        QDir(webDAVSettings()).removeRecursively();
        QFile::remove(webDAVTemplate());
    }

    // A data folder without start-up settings gets the default document.
    void defaultStartupSettingsAreWritten()
    {
        QVERIFY(!QFileInfo::exists(startupFile()));
        QVERIFY(!data()->isStartupSettingsLoaded());
        data()->setUserName(QStringLiteral("anna"));
        CMessageCapture capture;
        CStartUp startUp;
        QVERIFY(startUp.checkStartupSettings());
        QVERIFY(capture.contains(QStringLiteral("startup.xml not loaded, creating default ...")));
        QVERIFY(QFileInfo(startupFile()).isFile());
        QVERIFY(data()->isStartupSettingsLoaded());

        // What is on disk, read back over changed values.
        data()->setRegServerName(QStringLiteral("other"));
        data()->setRegServerPath(QStringLiteral("/other/"));
        QVERIFY(data()->loadStartupSettings());
        QCOMPARE(data()->getRegServerName(), QStringLiteral("KorvaluneMaster"));
        QCOMPARE(data()->getRegServerPath(), QStringLiteral("/vxas/kl2as/reg/"));
        QVERIFY(!data()->getRegServerURL().isEmpty());
        QCOMPARE(data()->getUserName(), QStringLiteral("anna"));

        // Loaded settings are left alone.
        capture.clear();
        QVERIFY(startUp.checkStartupSettings());
        QVERIFY(!capture.contains(QStringLiteral("creating default")));
    }

    void sequenceStopsAtTheFailingStep_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("lastStep");
        QTest::addColumn<QString>("message");

        QTest::newRow("start-up settings can be neither read nor written")
            << QStringLiteral("settings") << QStringLiteral("\tPruefe Startup Settings...\n")
            << QStringLiteral("StartUpSettings - No startup settings found.");
        QTest::newRow("no account and no wizard without GUI")
            << QStringLiteral("account") << QStringLiteral("\tPruefe Registrierungsdaten...\n") << QString();
        QTest::newRow("restore marker without archive")
            << QStringLiteral("restore") << QStringLiteral("\tPruefe auf Datenbankwiederherstellung...\n")
            << QStringLiteral("Wiederherstellen der Datenbank fehlgeschlagen! - Das Wiederherstellen der Datenbank "
                              "nach vorherigem Fehler ist fehlgeschlagen. Bitte wenden Sie sich an den Support!");
        QTest::newRow("revision marker unreadable")
            << QStringLiteral("unreadable revision") << QStringLiteral("\tPruefe Updates...\n")
            << QStringLiteral("Update fehlgeschlagen! - Beim Update von Korvalune ist ein Fehler aufgetreten. Bitte "
                              "wenden Sie sich an den Support!");
        QTest::newRow("revision too old to upgrade")
            << QStringLiteral("old revision") << QStringLiteral("\tPruefe Updates...\n")
            << QStringLiteral("Update fehlgeschlagen! - Beim Update von Korvalune ist ein Fehler aufgetreten. Ihre "
                              "Version ist zu alt. Bitte machen Sie erst ein Update auf die Version 2.1.xxx!");
        QTest::newRow("server cannot start without data template")
            << QStringLiteral("no template") << QStringLiteral("\tStarte Datenbank...\n")
            << QStringLiteral("Fehler - Korvalune Datenbank konnte nicht gestartet werden.");
        // The first step after the server start that can fail: the program
        // folder of the installation has no WebDAV template.
        QTest::newRow("server started, no WebDAV template")
            << QStringLiteral("server") << QStringLiteral("\tPruefe WebDAV Parameter...\n") << QString();
    }

    void sequenceStopsAtTheFailingStep()
    {
        QFETCH(QString, setup);
        QFETCH(QString, lastStep);
        QFETCH(QString, message);
        arrange(setup);
        if (QTest::currentTestFailed())
            return;

        qint64 serverPid = 0;
        {
            CMessageCapture capture;
            CStartUp startUp;
            QSignalSpy steps(&startUp, &CStartUp::doNewStep);
            QVERIFY(!startUp.startUp(true));
            QVERIFY(!steps.isEmpty());
            QCOMPARE(steps.last().first().toString(), lastStep);
            const QStringList shown = capture.matching(QStringLiteral("start-up failed:"));
            if (message.isEmpty()) {
                QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('\n'))));
            } else {
                QCOMPARE(shown.size(), 1);
                QVERIFY2(shown.first().contains(QStringLiteral("start-up failed: ") + message), qPrintable(shown.first()));
            }
            if (setup == QLatin1String("restore")) {
                QVERIFY(capture.contains(QStringLiteral("failed to restore db ...")));
                // The next start tries again.
                QVERIFY(QFileInfo::exists(markerFile()));
            }
            QCOMPARE(startUp.isDataBaseRunning(), setup == QLatin1String("server"));
            serverPid = m_Installation.serverPid();
            QCOMPARE(CTestServerTools::isAlive(serverPid), setup == QLatin1String("server"));
        }
        // A server the failed start launched does not outlive it.
        QTRY_VERIFY_WITH_TIMEOUT(!CTestServerTools::isAlive(serverPid), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(m_Installation.startScriptPid() == 0, 30000);
    }

    // A server process of this installation that runs but never answers
    // fails the start; the run that gives up still counts it as its own, so
    // that its end shuts the server down instead of leaving it behind.
    void serverThatDoesNotAnswerIsShutDownAtTheEnd()
    {
        CGlobalData* globalData = data();
        const QString program = globalData->getDatabaseBinPath(true) + CGlobalData::getDatabaseServerProgram(false);
        QProcess silent;
        // Its command line names this data folder, as the server's does.
        silent.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import os,sys; os.execv('/bin/bash', [sys.argv[1], '-c', 'sleep 120; true', "
                                     "sys.argv[2]])"),
                      program, QStringLiteral("--datadir=") + m_Installation.serverDataPath().chopped(1)});
        QVERIFY(silent.waitForStarted());
        QDir().mkpath(m_Installation.serverDataPath());
        QVERIFY(writeFile(globalData->getDatabasePidFile(true), QByteArray::number(silent.processId()) + '\n'));
        const CDataBase::TTimings before = CDataBase::instance()->getTimings();
        CDataBase::TTimings timings = before;
        timings.m_StoppingServerWaitMs = 300;
        timings.m_VersionAttempts = 2;
        CDataBase::instance()->setTimings(timings);
        {
            CMessageCapture capture;
            CStartUp startUp;
            QVERIFY(!startUp.startUp(true));
            QVERIFY(capture.contains(QStringLiteral("Korvalune Datenbank konnte nicht gestartet werden.")));
            QVERIFY(startUp.isDataBaseRunning());
        }
        CDataBase::instance()->setTimings(before);
        // The end of the run ended it: it could not be asked to stop.
        QVERIFY(silent.waitForFinished(10000));
        QFile::remove(globalData->getDatabasePidFile(true));
    }

    void checkSAK_data()
    {
        QTest::addColumn<bool>("keyExists");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("written");
        QTest::newRow("key file exists: no request") << true << keyDocument() << false;
        QTest::newRow("server gives the key") << false << keyDocument() << true;
        QTest::newRow("server gives none") << false << QString() << false;
        QTest::newRow("key document cannot be read") << false << QStringLiteral("<document>") << false;
    }

    void checkSAK()
    {
        QFETCH(bool, keyExists);
        QFETCH(QString, answer);
        QFETCH(bool, written);
        const QString keyFile = data()->getDefaultServerAccessKeyFile();
        QCOMPARE(QFileInfo(keyFile).fileName(), QStringLiteral("Default_anna.dodu"));
        QFile::remove(keyFile);
        if (keyExists)
            QVERIFY(writeFile(keyFile, "key of an earlier start"));
        data()->setRegServerURL(QStringLiteral("https://reg.example/"));
        data()->setDeviceId(17);
        // The digest is passed up to its first zero byte.
        data()->setMD5Password(QStringLiteral("0cc175b9") + QChar(0) + QStringLiteral("tail"));

        TDepotRequests requests;
        requests.m_Answer = answer;
        CMessageCapture capture;
        CStartUp startUp;
        startUp.m_RegistrationFactory = [&requests]() {
            return std::unique_ptr<CRegistration>(new CRecordingRegistration(requests));
        };
        QVERIFY(startUp.checkSAK());

        QCOMPARE(requests.m_Count, keyExists ? 0 : 1);
        if (keyExists) {
            QCOMPARE(readFile(keyFile), QByteArray("key of an earlier start"));
        } else {
            QCOMPARE(requests.m_Url, QStringLiteral("https://reg.example/"));
            QCOMPARE(requests.m_DeviceId, 17);
            QCOMPARE(requests.m_Digest, QStringLiteral("0cc175b9"));
            QCOMPARE(requests.m_Version, data()->getVersion());
            QVERIFY(requests.m_Version.startsWith(QLatin1String("2.4.")));
        }
        if (!keyExists)
            QCOMPARE(QFileInfo::exists(keyFile), written);
        if (written) {
            // Encrypted for the registered user.
            QVERIFY(!readFile(keyFile).contains("depot host"));
            CServerAccessKeyFile key;
            key.setCryptUserName(QStringLiteral("anna"));
            key.setCryptPassPhrase(CGlobalData::getSettingsFileKey());
            QVERIFY(key.load(keyFile));
            QCOMPARE(key.getHostName(), QStringLiteral("depot host"));
            QCOMPARE(key.getHostUrl(), QStringLiteral("https://depot.example/dav/"));
        }
        QVERIFY(!capture.contains(QStringLiteral("Saving Default SQKH failed!")));
        QFile::remove(keyFile);
    }

    void checkWebDAVSettings_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("failedToOpen");
        const QByteArray absent(s_Absent);
        QTest::newRow("no settings file: template copied") << absent << QByteArray("\x01tmpl\x00x", 7) << true
                                                           << QByteArray("\x01tmpl\x00x", 7) << QString();
        QTest::newRow("one byte differs: replaced") << QByteArray("abcd") << QByteArray("abce") << true
                                                    << QByteArray("abce") << QString();
        QTest::newRow("longer settings file: replaced") << QByteArray("abcde") << QByteArray("abcd") << true
                                                        << QByteArray("abcd") << QString();
        QTest::newRow("same bytes") << QByteArray("abcd") << QByteArray("abcd") << true << QByteArray("abcd")
                                    << QString();
        QTest::newRow("template missing, settings kept")
            << QByteArray("abcd") << absent << false << QByteArray("abcd") << QStringLiteral("template");
        QTest::newRow("template and settings missing") << absent << absent << false << absent << QString();
        QTest::newRow("settings file cannot be opened")
            << QByteArray("<folder>") << QByteArray("abcd") << false << QByteArray("<folder>")
            << QStringLiteral("settings");
    }

    void checkWebDAVSettings()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, pattern);
        QFETCH(bool, result);
        QFETCH(QByteArray, after);
        QFETCH(QString, failedToOpen);
        if (settings == "<folder>")
            QVERIFY(QDir().mkpath(webDAVSettings()));
        else if (settings != s_Absent)
            QVERIFY(writeFile(webDAVSettings(), settings));
        if (pattern != s_Absent)
            QVERIFY(writeFile(webDAVTemplate(), pattern));

        CMessageCapture capture;
        CStartUp startUp;
        QCOMPARE(startUp.checkWebDAVSettings(), result);
        if (after == "<folder>")
            QVERIFY(QFileInfo(webDAVSettings()).isDir());
        else if (after == s_Absent)
            QVERIFY(!QFileInfo::exists(webDAVSettings()));
        else
            QCOMPARE(readFile(webDAVSettings()), after);
        if (!failedToOpen.isEmpty()) {
            const QString path = failedToOpen == QLatin1String("template") ? webDAVTemplate() : webDAVSettings();
            QVERIFY2(capture.contains(QStringLiteral("failed to open: \"%1\"").arg(path)),
                     qPrintable(capture.messages().join(QLatin1Char('\n'))));
        }
    }

    // The end of the event loop launches the server's shutdown; the
    // destructor then leaves the server alone, also one started since.
    void terminationShutsTheServerDownOnce()
    {
        qint64 firstServer = 0;
        {
            CStartUp startUp;
            QVERIFY(startUp.startDataBase());
            QVERIFY(startUp.isDataBaseRunning());
            firstServer = m_Installation.serverPid();
            QVERIFY(CTestServerTools::isAlive(firstServer));

            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            QCoreApplication::exec();
            QVERIFY(!startUp.isDataBaseRunning());
            QTRY_VERIFY_WITH_TIMEOUT(!CTestServerTools::isAlive(firstServer), 30000);

            QVERIFY(CDataBase::instance()->startUp());
        }
        const qint64 secondServer = m_Installation.serverPid();
        QVERIFY(secondServer != firstServer);
        QVERIFY(CTestServerTools::isAlive(secondServer));
        // A shutdown launched by the destructor ends the server within a moment.
        QTest::qWait(1000);
        QVERIFY(CTestServerTools::isAlive(secondServer));
        QVERIFY(CDataBase::instance()->isRunning());
    }

    // A stop request (SIGTERM) during the start is not lost: the start ends
    // at the next step and takes down what it brought up, the database
    // server and the core included; it is no failure.
    void stopRequestEndsTheStart_data()
    {
        QTest::addColumn<QString>("stopAfter");
        QTest::addColumn<QString>("lastStep");
        QTest::newRow("before the first step") << QString() << QString();
        QTest::newRow("after the database start")
            << QStringLiteral("\tStarte Datenbank...\n") << QStringLiteral("\tStarte Datenbank...\n");
        QTest::newRow("after the application objects")
            << QStringLiteral("\tInitialisiere Anwendung...\n") << QStringLiteral("\tInitialisiere Anwendung...\n");
    }

    void stopRequestEndsTheStart()
    {
        QFETCH(QString, stopAfter);
        QFETCH(QString, lastStep);
        QVERIFY(writeFile(webDAVTemplate(), "template"));
        if (CDataBase::instance()->isRunning()) {
            QVERIFY(CDataBase::instance()->shutDown(true));
            QTRY_VERIFY_WITH_TIMEOUT(!CDataBase::instance()->isRunning(), 30000);
        }
        CMessageCapture capture;
        CStartUp startUp;
        QStringList steps;
        connect(&startUp, &CStartUp::doNewStep, &startUp, [&steps](const QString& text) { steps << text; });
        startUp.m_StopRequested = [&]() { return stopAfter.isEmpty() || steps.contains(stopAfter); };
        QVERIFY(!startUp.startUp(true));
        QVERIFY(startUp.isStoppedByRequest());
        QCOMPARE(steps.isEmpty() ? QString() : steps.last(), lastStep);
        QVERIFY(capture.matching(QStringLiteral("start-up failed:")).isEmpty());
        QCOMPARE(startUp.getCore(), nullptr);
        QVERIFY(!startUp.isDataBaseRunning());
        if (!stopAfter.isEmpty())
            QVERIFY(capture.contains(QStringLiteral("stop requested during the start-up")));
        QTRY_VERIFY_WITH_TIMEOUT(!CDataBase::instance()->isRunning(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(m_Installation.startScriptPid() == 0, 30000);
    }

    // Neither backup nor template gives the schema back: the start ends
    // with a message instead of running on without tables.
    void schemaThatCannotBeRestoredEndsTheStart()
    {
        QVERIFY(CDataBase::instance()->startUp());
        QVERIFY(m_Installation.runSql(QStringLiteral("DROP DATABASE kl2;")));
        QFile::remove(data()->getDatabaseBackupPath(true) + QStringLiteral("mysql.zip"));
        QVERIFY(QFile::rename(m_Installation.templateZip(), m_Installation.templateZip() + QStringLiteral(".away")));
        QVERIFY(writeFile(webDAVTemplate(), "template"));
        {
            CMessageCapture capture;
            CStartUp startUp;
            QSignalSpy steps(&startUp, &CStartUp::doNewStep);
            QVERIFY(!startUp.startUp(true));
            QCOMPARE(steps.last().first().toString(), QStringLiteral("\tKonsistenzcheck...\n"));
            QVERIFY(capture.contains(QStringLiteral("database schema incomplete, tables missing:")));
            QVERIFY(capture.contains(QStringLiteral("start-up failed: Fehler - Die Korvalune Datenbank ist "
                                                    "unvollstaendig und konnte nicht wiederhergestellt werden.")));
        }
        QVERIFY(QFile::rename(m_Installation.templateZip() + QStringLiteral(".away"), m_Installation.templateZip()));
        QCOMPARE(incompleteDataFolders().size(), 1);
        removeIncompleteDataFolders();
        QTRY_VERIFY_WITH_TIMEOUT(!CDataBase::instance()->isRunning(), 30000);
    }

    // A shutdown that could not be launched at the end of the run is launched
    // again by the destructor.
    void shutdownThatFailedIsRetriedByTheDestructor()
    {
        if (!CDataBase::instance()->isRunning())
            QVERIFY(CDataBase::instance()->startUp());
        const qint64 server = m_Installation.serverPid();
        QVERIFY(CTestServerTools::isAlive(server));
        {
            CMessageCapture capture;
            CStartUp startUp;
            // The server that runs already is this start's server.
            QVERIFY(startUp.startDataBase());
            QVERIFY(startUp.isDataBaseRunning());
            QVERIFY(QFile::rename(adminProgram(), adminProgram() + QStringLiteral(".away")));
            startUp.onTermination();
            QVERIFY(capture.contains(QStringLiteral("failed to startProcessDetached")));
            QVERIFY(startUp.isDataBaseRunning());
            QVERIFY(CTestServerTools::isAlive(server));
            QVERIFY(QFile::rename(adminProgram() + QStringLiteral(".away"), adminProgram()));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!CTestServerTools::isAlive(server), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(m_Installation.startScriptPid() == 0, 30000);
    }
};

QTEST_MAIN(tst_CStartUp)
#include "tst_CStartUp.moc"
