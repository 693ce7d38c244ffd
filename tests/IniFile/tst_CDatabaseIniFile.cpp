#include <QtTest>

#include <QTcpServer>

#include "CMessageCapture.h"
#include "CTestDatabaseServer.h"
#include "IniFile/CDatabaseIniFile.h"
#include "IniFile/CGlobalData.h"

// The option file lies in the data folder of this process's runtime data,
// under a short temporary home (the server's socket path is limited).
class tst_CDatabaseIniFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home{QStringLiteral("/tmp/kldbini-XXXXXX")};
    QTemporaryDir m_Program;
    QString m_OptionFile;

    QMap<QString, QString> options()
    {
        QMap<QString, QString> values;
        QFile file(m_OptionFile);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return values;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            const int equals = line.indexOf(QLatin1Char('='));
            if (equals > 0)
                values.insert(line.left(equals), line.mid(equals + 1));
        }
        return values;
    }

    void writeOptionFile(const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(m_OptionFile).path());
        QFile file(m_OptionFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    QString dataFolder() const { return CGlobalData::instance()->getDatabaseDataPath(true); }
    QString tmpFolder() const { return CGlobalData::instance()->getDatabasePath(true) + QStringLiteral("tmp"); }

    static int freePort()
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        return server.serverPort();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_Home.isValid());
        qputenv("HOME", m_Home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_Home.path() + QStringLiteral("/config")).toLocal8Bit());
        QVERIFY(QDir::setCurrent(m_Program.path()));
        m_OptionFile = CGlobalData::instance()->getDatabaseOptionFilePath(true);
        QCOMPARE(m_OptionFile, m_Home.path() + QStringLiteral("/.kl2/mysql/klstart.ini"));
    }

    void init()
    {
        QFile::remove(m_OptionFile);
    }

    void newFileHoldsEveryOption()
    {
        CMessageCapture capture;
        {
            CDatabaseIniFile file;
            file.checkSettings();
        }
        QVERIFY(capture.contains(QStringLiteral("Ini-File  \"%1\"  Neu Erstellen:  true").arg(m_OptionFile)));
        QFile raw(m_OptionFile);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray text = raw.readAll();
        QVERIFY(text.startsWith("[mysqld]\n"));
        QVERIFY(text.contains("sql-mode=\"STRICT_TRANS_TABLES,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION\"\n"));

        const QMap<QString, QString> values = options();
        QCOMPARE(values.value(QStringLiteral("socket")), QStringLiteral("'%1mysql.sock'").arg(dataFolder()));
        QCOMPARE(values.value(QStringLiteral("datadir")), QStringLiteral("'%1'").arg(dataFolder().chopped(1)));
        QCOMPARE(values.value(QStringLiteral("tmpdir")), QStringLiteral("'%1'").arg(tmpFolder()));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        QVERIFY(QFileInfo(tmpFolder()).isDir());
        QCOMPARE(QFileInfo(tmpFolder()).permissions() & others, QFileDevice::Permissions());
        // No server beside the program: the system's installation serves.
        QCOMPARE(values.value(QStringLiteral("basedir")), QStringLiteral("'/usr'"));
        QCOMPARE(values.value(QStringLiteral("lc-messages-dir")), QStringLiteral("'/usr/share/mysql/'"));
        QCOMPARE(values.value(QStringLiteral("character-set-server")), QStringLiteral("UTF8"));
        QCOMPARE(values.value(QStringLiteral("collation_server")), QStringLiteral("utf8_unicode_ci"));
        QCOMPARE(values.value(QStringLiteral("default-storage-engine")), QStringLiteral("InnoDB"));
        QCOMPARE(values.value(QStringLiteral("init-connect")), QStringLiteral("'SET NAMES UTF8'"));
        QCOMPARE(values.value(QStringLiteral("pid-file")), QStringLiteral("Korvalune2Database.pid"));
        QCOMPARE(values.value(QStringLiteral("wait_timeout")), QStringLiteral("31536000"));
        QCOMPARE(values.value(QStringLiteral("max_allowed_packet")), QStringLiteral("8M"));
        QCOMPARE(values.value(QStringLiteral("max_connections")), QStringLiteral("100"));
        QCOMPARE(values.value(QStringLiteral("table_open_cache")), QStringLiteral("256"));
        QCOMPARE(values.value(QStringLiteral("innodb_buffer_pool_size")), QStringLiteral("16M"));
        QCOMPARE(values.value(QStringLiteral("bind-address")), QStringLiteral("127.0.0.1"));
        QCOMPARE(values.value(QStringLiteral("user")),
                 CTestDatabaseServer::runningAsRoot() ? QStringLiteral("root") : QString());
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
            QVERIFY2(!it.key().startsWith(QLatin1String("vxxt_")), qPrintable(it.key()));
            QVERIFY2(it.key() != QLatin1String("default-character-set") && it.key() != QLatin1String("language"),
                     qPrintable(it.key()));
        }
    }

    void existingFileIsRepaired()
    {
        const QString other = QStringLiteral("'/elsewhere/mysql/data'");
        writeOptionFile("[mysqld]\ndatadir=" + other.toUtf8() +
                        "\nmax_allowed_packet=16M\nsort_buffer_size=1M\nvxxt_log_cache_size=8M\n"
                        "default-character-set=UTF8\ndefault-storage-engine=VXXT\nlanguage='/opt/x/english'\n"
                        "sql-mode=ANSI_QUOTES\nfoo=bar\n");
        CMessageCapture capture;
        {
            CDatabaseIniFile file;
            file.checkSettings();
        }
        QVERIFY(capture.contains(QStringLiteral("Neu Erstellen:  false")));
        const QMap<QString, QString> values = options();
        QCOMPARE(values.value(QStringLiteral("datadir")), QStringLiteral("'%1'").arg(dataFolder().chopped(1)));
        QCOMPARE(values.value(QStringLiteral("max_allowed_packet")), QStringLiteral("8M"));
        // A file of an earlier version gets the server's own temporary folder.
        QCOMPARE(values.value(QStringLiteral("tmpdir")), QStringLiteral("'%1'").arg(tmpFolder()));
        QVERIFY(QFileInfo(tmpFolder()).isDir());
        QCOMPARE(values.value(QStringLiteral("sort_buffer_size")), QStringLiteral("1M"));
        QCOMPARE(values.value(QStringLiteral("foo")), QStringLiteral("bar"));
        QCOMPARE(values.value(QStringLiteral("default-storage-engine")), QStringLiteral("InnoDB"));
        QCOMPARE(values.value(QStringLiteral("character-set-server")), QStringLiteral("UTF8"));
        QCOMPARE(values.value(QStringLiteral("sql-mode")),
                 QStringLiteral("\"STRICT_TRANS_TABLES,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION\""));
        QCOMPARE(values.value(QStringLiteral("bind-address")), QStringLiteral("127.0.0.1"));
        QVERIFY(!values.contains(QStringLiteral("vxxt_log_cache_size")));
        QVERIFY(!values.contains(QStringLiteral("default-character-set")));
        QVERIFY(!values.contains(QStringLiteral("language")));
        // Options nobody compares are not added to an existing file.
        QVERIFY(!values.contains(QStringLiteral("tmp_table_size")));
    }

    void comparisonIgnoresLetterCase()
    {
        const QByteArray datadir = QStringLiteral("'%1'").arg(dataFolder().chopped(1)).toUpper().toUtf8();
        writeOptionFile("[mysqld]\ndatadir=" + datadir + "\n");
        {
            CDatabaseIniFile file;
            file.checkSettings();
        }
        QCOMPARE(options().value(QStringLiteral("datadir")).toUtf8(), datadir);
    }

    void cacheSizes_data()
    {
        QTest::addColumn<qint64>("megabytes");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("size");
        QTest::newRow("record 100 MiB") << qint64(100) << 50 << 50;
        QTest::newRow("record 3 MiB") << qint64(3) << 50 << 8;
        QTest::newRow("record 20 MiB") << qint64(20) << 50 << 22;
        QTest::newRow("index 200 MiB") << qint64(200) << 100 << 100;
        QTest::newRow("missing") << qint64(-1) << 50 << 8;
    }

    void cacheSizes()
    {
        QFETCH(qint64, megabytes);
        QFETCH(int, maximum);
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tbl_file.ibd"));
        if (megabytes >= 0) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(megabytes * 1048576)); // sparse
        }
        QCOMPARE(CDatabaseIniFile::cacheSizeOf(path, maximum), size);
    }

    void bufferPoolFollowsTheFileTable()
    {
        const QString schema = CGlobalData::instance()->getDatabaseSchemaPath(true);
        QVERIFY(QDir().mkpath(schema));
        QFile table(schema + CGlobalData::getFileTableDataFileName());
        QVERIFY(table.open(QIODevice::WriteOnly));
        QVERIFY(table.resize(qint64(20) * 1048576));
        table.close();
        {
            CDatabaseIniFile file;
            QCOMPARE(file.getRecordCacheSize(), 22);
            QCOMPARE(file.getIndexCacheSize(), 22);
            file.checkSettings();
        }
        QCOMPARE(options().value(QStringLiteral("innodb_buffer_pool_size")), QStringLiteral("44M"));
        QVERIFY(table.remove());
    }

    void realServerStartsOnTheFile()
    {
        {
            CDatabaseIniFile file;
            file.checkSettings();
        }
        CTestDatabaseServer server;
        QVERIFY(server.isValid());
        QVERIFY2(server.installDataFolder(m_OptionFile), qPrintable(server.lastError()));
        const QString socket = dataFolder() + CGlobalData::getDatabaseSocketFileName();
        const int port = freePort();
        QVERIFY2(server.start(m_OptionFile, socket, 60000, {QStringLiteral("--port=%1").arg(port)}),
                 qPrintable(server.lastError()));
        QString output;
        QVERIFY2(server.runSql(QStringLiteral("SELECT @@character_set_server, @@collation_server, "
                                              "@@default_storage_engine, @@sql_mode, @@datadir, @@bind_address, @@port, "
                                              "@@max_allowed_packet, @@wait_timeout, @@tmpdir"),
                               &output),
                 qPrintable(server.lastError()));
        const QStringList fields = output.trimmed().split(QLatin1Char('\t'));
        QCOMPARE(fields.size(), 10);
        QCOMPARE(fields.at(0), QStringLiteral("utf8mb3"));
        QCOMPARE(fields.at(1), QStringLiteral("utf8mb3_unicode_ci"));
        QCOMPARE(fields.at(2), QStringLiteral("InnoDB"));
        QCOMPARE(fields.at(3), QStringLiteral("STRICT_TRANS_TABLES,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION"));
        QCOMPARE(fields.at(4), dataFolder());
        QCOMPARE(fields.at(5), QStringLiteral("127.0.0.1"));
        QCOMPARE(fields.at(6).toInt(), port);
        QCOMPARE(fields.at(7), QStringLiteral("8388608"));
        QCOMPARE(fields.at(8), QStringLiteral("31536000"));
        QCOMPARE(fields.at(9), tmpFolder());
        QVERIFY(server.stop());
    }
};

QTEST_GUILESS_MAIN(tst_CDatabaseIniFile)
#include "tst_CDatabaseIniFile.moc"
