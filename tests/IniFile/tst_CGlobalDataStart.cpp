#include <QtTest>

#include <pwd.h>
#include <unistd.h>

#include "IniFile/CGlobalData.h"
#include "IniFile/CXMLStartupReaderWriter.h"
#include "cryptography/CStaticDataCrypter.h"

// First starts in fresh processes: each case lays out a program folder and a
// home folder, starts the probe there and reads what the runtime data found.
class tst_CGlobalDataStart : public QObject
{
    Q_OBJECT

private:
    struct TLayout
    {
        QString root;
        QString home;
        QString program;
    };

    static TLayout makeLayout(const QTemporaryDir& dir)
    {
        TLayout layout;
        layout.root = QDir(dir.path()).canonicalPath();
        layout.home = layout.root + QStringLiteral("/home");
        layout.program = layout.root + QStringLiteral("/a/b/program");
        QDir().mkpath(layout.home);
        QDir().mkpath(layout.program);
        return layout;
    }

    static void touch(const QString& path, const QByteArray& content = QByteArray())
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // With withoutLogin the probe runs in a session of its own (no login
    // terminal) and without the user variables, as under a service manager.
    static QMap<QString, QString> runProbe(const TLayout& layout, QString* errors = nullptr, bool withoutLogin = false)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (withoutLogin) {
            environment.remove(QStringLiteral("USER"));
            environment.remove(QStringLiteral("LOGNAME"));
        }
        environment.insert(QStringLiteral("HOME"), layout.home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), layout.root + QStringLiteral("/config"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        environment.remove(QStringLiteral("LC_ALL"));
        environment.remove(QStringLiteral("LC_MESSAGES"));
        environment.remove(QStringLiteral("LANGUAGE"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(layout.program);
        if (withoutLogin)
            process.start(QStringLiteral("setsid"), QStringList{QStringLiteral("--wait"), QStringLiteral(KL_GLOBAL_DATA_PROBE)});
        else
            process.start(QStringLiteral(KL_GLOBAL_DATA_PROBE), QStringList());
        QMap<QString, QString> values;
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            qWarning() << "probe failed:" << process.readAllStandardError();
            return values;
        }
        if (errors)
            *errors = QString::fromUtf8(process.readAllStandardError());
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            const int equals = line.indexOf(QLatin1Char('='));
            if (equals > 0)
                values.insert(line.left(equals), line.mid(equals + 1));
        }
        return values;
    }

    static bool writeStartupFile(const QString& path, const QHash<QString, QString>& values)
    {
        CXMLStartupReaderWriter* store = CXMLStartupReaderWriter::instance();
        QDir().mkpath(QFileInfo(path).path());
        store->setFileName(path);
        store->setBackupFileName(path + QStringLiteral(".old"));
        store->setValues(values);
        return store->saveData();
    }

private slots:
    void installationLayouts_data()
    {
        QTest::addColumn<QStringList>("markers");
        QTest::addColumn<QString>("dataPath");
        QTest::addColumn<QString>("iniFile");
        QTest::addColumn<bool>("portable");
        QTest::addColumn<bool>("portableApps");
        QTest::addColumn<int>("apiFolders");
        // Paths relative to the layout's root.
        QTest::newRow("normal") << QStringList() << QStringLiteral("home/.kl2/")
                                << QStringLiteral("config/Korvalune/Korvalune.ini") << false << false << 2;
        QTest::newRow("removable device") << QStringList{QStringLiteral("USB")} << QStringLiteral("a/b/program/")
                                          << QStringLiteral("a/b/program/KorvaluneData/Korvalune.ini") << true
                                          << false << 1;
        QTest::newRow("portable apps") << QStringList{QStringLiteral("PORTABLE_APPS")}
                                       << QStringLiteral("a/b/program/../../Data/") << QStringLiteral("a/Data/Korvalune.ini")
                                       << true << true << 2;
        QTest::newRow("both markers") << QStringList{QStringLiteral("USB"), QStringLiteral("PORTABLE_APPS")}
                                      << QStringLiteral("a/b/program/../../Data/")
                                      << QStringLiteral("a/Data/Korvalune.ini") << true << true << 2;
    }

    void installationLayouts()
    {
        QFETCH(QStringList, markers);
        QFETCH(QString, dataPath);
        QFETCH(QString, iniFile);
        QFETCH(bool, portable);
        QFETCH(bool, portableApps);
        QFETCH(int, apiFolders);
        QTemporaryDir dir;
        const TLayout layout = makeLayout(dir);
        for (const QString& marker : markers)
            touch(layout.program + QLatin1Char('/') + marker);

        const QMap<QString, QString> found = runProbe(layout);
        QCOMPARE(found.value(QStringLiteral("dataPath")), layout.root + QLatin1Char('/') + dataPath);
        QCOMPARE(found.value(QStringLiteral("userDataPath")), layout.root + QLatin1Char('/') + dataPath);
        QCOMPARE(found.value(QStringLiteral("iniFile")), layout.root + QLatin1Char('/') + iniFile);
        QCOMPARE(found.value(QStringLiteral("portable")), portable ? QStringLiteral("true") : QStringLiteral("false"));
        QCOMPARE(found.value(QStringLiteral("portableApps")),
                 portableApps ? QStringLiteral("true") : QStringLiteral("false"));
        QCOMPARE(found.value(QStringLiteral("apiFolders")).toInt(), apiFolders);
        // The writable folders lie in the data folder, whichever it is.
        QVERIFY(QFileInfo(layout.root + QLatin1Char('/') + dataPath + QStringLiteral("transferIn")).isDir());
        QVERIFY(QFileInfo(layout.root + QLatin1Char('/') + dataPath + QStringLiteral("media/LEER")).isDir());
        QVERIFY(QFileInfo(found.value(QStringLiteral("iniFile"))).isFile());
    }

    // No login terminal and no USER: the name of the process's account.
    void systemUserNameWithoutLogin()
    {
        QTemporaryDir dir;
        const TLayout layout = makeLayout(dir);
        QString errors;
        const QMap<QString, QString> found = runProbe(layout, &errors, true);
        const struct passwd* account = ::getpwuid(::getuid());
        QVERIFY(account && account->pw_name);
        QCOMPARE(found.value(QStringLiteral("systemUserName")), QString::fromLocal8Bit(account->pw_name));
        QVERIFY2(!errors.contains(QStringLiteral("UserName could not be retrieved")), qPrintable(errors));
    }

    void startupIdentityIsLoadedAtCreation()
    {
        QTemporaryDir dir;
        const TLayout layout = makeLayout(dir);
        touch(layout.program + QStringLiteral("/DISTRIBUTOR"), "xyz\n");
        QHash<QString, QString> values;
        values.insert(QStringLiteral("USERNAME"), QStringLiteral("anna"));
        values.insert(QStringLiteral("DEVICEID"), QStringLiteral("42"));
        values.insert(QStringLiteral("REGSERVERNAME"), QStringLiteral("reg.example"));
        values.insert(QStringLiteral("DISTRIBUTOR"), QStringLiteral("ABC"));
        QVERIFY(writeStartupFile(layout.home + QStringLiteral("/.kl2/startUp.xml"), values));

        const QMap<QString, QString> found = runProbe(layout);
        QCOMPARE(found.value(QStringLiteral("startupLoaded")), QStringLiteral("true"));
        QCOMPARE(found.value(QStringLiteral("userName")), QStringLiteral("anna"));
        QCOMPARE(found.value(QStringLiteral("deviceId")), QStringLiteral("42"));
        QCOMPARE(found.value(QStringLiteral("qualifiedUserName")), QStringLiteral("anna::reg.example"));
        // The start-up settings name the distributor: the file is not read.
        QCOMPARE(found.value(QStringLiteral("distributor")), QStringLiteral("ABC"));
        QCOMPARE(found.value(QStringLiteral("mediaPath")), layout.home + QStringLiteral("/.kl2/media/ABC/"));
        QCOMPARE(found.value(QStringLiteral("defaultKeyFile")),
                 layout.home + QStringLiteral("/.kl2/server_access_keys/Default_anna.dodu"));
        QVERIFY(QFileInfo::exists(layout.home + QStringLiteral("/.kl2/startUp.xml.old")));
    }

    void identityValuesNeverLeaveTheirFolders()
    {
        QTemporaryDir dir;
        const TLayout layout = makeLayout(dir);
        QHash<QString, QString> values;
        values.insert(QStringLiteral("USERNAME"), QStringLiteral("../../evil"));
        values.insert(QStringLiteral("DISTRIBUTOR"), QStringLiteral("../.."));
        QVERIFY(writeStartupFile(layout.home + QStringLiteral("/.kl2/startUp.xml"), values));

        QString errors;
        const QMap<QString, QString> found = runProbe(layout, &errors);
        QCOMPARE(found.value(QStringLiteral("userName")), QStringLiteral("../../evil"));
        QCOMPARE(found.value(QStringLiteral("mediaPath")), layout.home + QStringLiteral("/.kl2/media/LEER/"));
        QCOMPARE(found.value(QStringLiteral("defaultKeyFile")), QString());
        QVERIFY(errors.contains(QStringLiteral("refusing user name as file name:")));
        QVERIFY(errors.contains(QStringLiteral("refusing distributor code as folder name:")));
        QVERIFY(!QFileInfo::exists(layout.root + QStringLiteral("/evil")));
    }

    void languageChoiceAndMap()
    {
        QTemporaryDir dir;
        const TLayout layout = makeLayout(dir);
        // The user chose a language: its marker file lies in the data folder.
        touch(layout.home + QStringLiteral("/.kl2/de"));
        touch(layout.home + QStringLiteral("/.kl2/notacode"));
        CStaticDataCrypter crypter(CGlobalData::getSettingsFileKey());
        QByteArray encrypted;
        // The file's text is Latin-1; a language without translation is dropped.
        const QByteArray plain = QByteArray("[languages]\nde= Deutsch \n") +
                                 QString::fromUtf8("fr=Français\n").toLatin1() + QByteArray("it=Italiano\n");
        QVERIFY(crypter.encrypt(plain, encrypted));
        touch(layout.program + QStringLiteral("/Languages.ini"), encrypted);
        touch(layout.program + QStringLiteral("/KorvaluneNXT_de.qm"));
        touch(layout.program + QStringLiteral("/KorvaluneNXT_fr.qm"));

        const QMap<QString, QString> found = runProbe(layout);
        QCOMPARE(found.value(QStringLiteral("language")), QStringLiteral("de"));
        QCOMPARE(found.value(QStringLiteral("languages")), QString::fromUtf8("de:Deutsch,fr:Français"));
    }

    void withoutMarkerTheLocaleDecides()
    {
        QTemporaryDir dir;
        const TLayout layout = makeLayout(dir);
        touch(layout.program + QStringLiteral("/Languages.ini"), "not encrypted at all");
        QString errors;
        const QMap<QString, QString> found = runProbe(layout, &errors);
        QCOMPARE(found.value(QStringLiteral("language")), QStringLiteral("C"));
        QCOMPARE(found.value(QStringLiteral("languages")), QString());
        QVERIFY(errors.contains(QStringLiteral("Could not decrypt!")));
    }
};

QTEST_GUILESS_MAIN(tst_CGlobalDataStart)
#include "tst_CGlobalDataStart.moc"
