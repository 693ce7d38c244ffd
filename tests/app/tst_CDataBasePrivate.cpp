#include <QtTest>

#include "CMessageCapture.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "app/linux/CDataBasePrivate.h"

// The command lines of the database server for a program folder and a data
// folder of the test.
class tst_CDataBasePrivate : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home{QStringLiteral("/tmp/klhome-XXXXXX")};
    QTemporaryDir m_Program{QStringLiteral("/tmp/klapp-XXXXXX")};
    QString m_App;
    QString m_Data;

private slots:
    void initTestCase()
    {
        qputenv("HOME", m_Home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_Home.path() + QStringLiteral("/config")).toLocal8Bit());
        QVERIFY(QDir::setCurrent(m_Program.path()));
        m_App = m_Program.path() + QLatin1Char('/');
        m_Data = m_Home.path() + QStringLiteral("/.kl2/");
        QCOMPARE(CGlobalData::instance()->getApplicationPath(), m_App);
    }

    void withoutPort()
    {
        CIniFileSettings::instance()->setStartDBWithPort(false);
        CMessageCapture capture;
        const CDataBasePrivate lines;
        QCOMPARE(lines.m_MysqlProgram, m_App + QStringLiteral("mysql/bin/Korvalune2Database"));
        QCOMPARE(lines.m_MysqlSafeProgram, m_App + QStringLiteral("mysql/bin/mysqld_safe"));
        QCOMPARE(lines.m_MysqlWorkingDir, m_App + QStringLiteral("mysql/"));
        // As the system's own example start line, element by element.
        const QString start = QStringLiteral("--defaults-file=%2mysql/klstart.ini --mysqld=Korvalune2Database "
                                             "--skip-networking --log-error=Korvalune2DataBase.err "
                                             "--ledir=%1mysql/bin --datadir=%2mysql/data --basedir=%1mysql")
                                  .arg(m_App, m_Data);
        QCOMPARE(lines.m_MysqlParams, start.split(QLatin1Char(' ')));
        QCOMPARE(lines.m_MysqlAdminProgram, m_App + QStringLiteral("mysql/bin/mysqladmin"));
        QCOMPARE(lines.m_MysqlAdminWorkingDir, m_App + QStringLiteral("mysql/bin/"));
        QCOMPARE(lines.m_MysqlAdminParams,
                 (QStringList{QStringLiteral("-u"), QStringLiteral("root"), QStringLiteral("-S"),
                              m_Data + QStringLiteral("mysql/data/mysql.sock"), QStringLiteral("shutdown")}));
        for (const char* label : {"m_MysqlProgram:", "m_MysqlWorkingDir:", "m_MysqlParams:", "m_MysqlAdminProgram:",
                                  "m_MysqlAdminWorkingDir:", "m_MysqlAdminParams:"})
            QVERIFY2(capture.contains(QLatin1String(label)), label);
        QVERIFY(capture.contains(QStringLiteral("m_MysqlProgram: \"%1mysql/bin/Korvalune2Database\"").arg(m_App)));
        // No password: nothing for the admin program to read.
        QVERIFY(lines.writeAdminPasswordFile().isEmpty());
    }

    void withPort()
    {
        CIniFileSettings::instance()->setStartDBWithPort(true);
        const CDataBasePrivate lines;
        QCOMPARE(lines.m_MysqlParams.size(), 7);
        QCOMPARE(lines.m_MysqlParams.at(2), QStringLiteral("--port=3333"));
        QVERIFY(!lines.m_MysqlParams.contains(QStringLiteral("--skip-networking")));
        CIniFileSettings::instance()->setStartDBWithPort(false);
    }

    // Which data folder a process serves, from its command line: a server of
    // the same program folder for another home is not this one's.
    void dataFolderOfACommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("optionFile");
        QTest::addColumn<QString>("folder");
        const QString option = QStringLiteral("--defaults-file=%1/options.cnf").arg(m_Home.path());
        QTest::newRow("argument") << QStringList{QStringLiteral("/p/Korvalune2Database"), QStringLiteral("--datadir=/h/a")}
                                  << QByteArray() << QStringLiteral("/h/a");
        QTest::newRow("the last argument counts")
            << QStringList{QStringLiteral("x"), QStringLiteral("--datadir=/h/a"), QStringLiteral("--datadir=/h/b")}
            << QByteArray() << QStringLiteral("/h/b");
        QTest::newRow("argument before the option file")
            << QStringList{QStringLiteral("x"), option, QStringLiteral("--datadir=/h/a")}
            << QByteArray("[mysqld]\ndatadir=/h/file\n") << QStringLiteral("/h/a");
        QTest::newRow("option file") << QStringList{QStringLiteral("x"), option}
                                     << QByteArray("[client]\ndatadir=/no\n[mysqld]\nskip-networking\n"
                                                   "data-dir = \"/h/quoted\"\ndatadir = '/h/file'\n")
                                     << QStringLiteral("/h/file");
        QTest::newRow("option file of another group")
            << QStringList{QStringLiteral("x"), option} << QByteArray("[client]\ndatadir=/no\n") << QString();
        QTest::newRow("nothing") << QStringList{QStringLiteral("x")} << QByteArray() << QString();
    }

    void dataFolderOfACommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, optionFile);
        QFETCH(QString, folder);
        QFile file(m_Home.path() + QStringLiteral("/options.cnf"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(optionFile);
        file.close();
        QCOMPARE(CDataBasePrivate::dataFolderOf(arguments), folder);
    }

    void thisDataFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("same");
        QTest::newRow("same") << m_Data + QStringLiteral("mysql/data") << true;
        QTest::newRow("trailing slash") << m_Data + QStringLiteral("mysql/data/") << true;
        QTest::newRow("dots") << m_Data + QStringLiteral("mysql/../mysql/data") << true;
        QTest::newRow("another home") << QStringLiteral("/tmp/other/.kl2/mysql/data") << false;
        QTest::newRow("a folder inside") << m_Data + QStringLiteral("mysql/data/kl2") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void thisDataFolder()
    {
        QFETCH(QString, folder);
        QFETCH(bool, same);
        const CDataBasePrivate lines;
        QCOMPARE(lines.isThisDataFolder(folder), same);
    }

    // A login named in the preferences: the user on the command line, the
    // password only in a file of the user's own, never among the arguments.
    void loginFromThePreferences()
    {
        CIniFileSettings* settings = CIniFileSettings::instance();
        settings->setDatabaseUser(QStringLiteral("kladmin"));
        settings->setDatabasePassword(QStringLiteral("se\"cr\\et"));
        QDir().mkpath(m_Data + QStringLiteral("mysql"));
        const CDataBasePrivate lines;
        QCOMPARE(lines.m_MysqlAdminParams.mid(0, 2), (QStringList{QStringLiteral("-u"), QStringLiteral("kladmin")}));
        QVERIFY(!lines.m_MysqlAdminParams.join(QLatin1Char(' ')).contains(QStringLiteral("se")));
        const QString file = lines.writeAdminPasswordFile();
        QCOMPARE(file, m_Data + QStringLiteral("mysql/admin.cnf"));
        QCOMPARE(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("[client]\npassword=\"se\\\"cr\\\\et\"\n"));
        settings->setDatabaseUser(QStringLiteral("root"));
        settings->setDatabasePassword(QString());
        QCOMPARE(CGlobalData::getDatabaseUser(), QStringLiteral("root"));
        QVERIFY(CGlobalData::getDatabasePassword().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_CDataBasePrivate)
#include "tst_CDataBasePrivate.moc"
