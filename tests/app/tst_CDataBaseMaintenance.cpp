#include <QtTest>

#include <QCryptographicHash>

#include "CMessageCapture.h"
#include "CTestInstallation.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "IniFile/CZipper.h"
#include "app/CDataBase.h"

// The data folder operations of the database server control with no server
// running: the data folder from the template, the engine's table files, and
// backup and restore of the database folder.
class tst_CDataBaseMaintenance : public QObject
{
    Q_OBJECT

private:
    CTestInstallation m_Installation;

    static CDataBase* dataBase() { return CDataBase::instance(); }
    QString schemaFolder() const { return m_Installation.serverDataPath() + QStringLiteral("kl2/"); }
    QString backupFolder() const { return m_Installation.dataPath() + QStringLiteral("dbBackup/"); }
    QString archive() const { return backupFolder() + QStringLiteral("mysql.zip"); }
    QString databaseFolder() const { return m_Installation.databasePath().chopped(1); }

    static bool writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

    static bool setTime(const QString& path, const QDateTime& time)
    {
        QFile file(path);
        return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
    }

    // Every file below the folder with the SHA-256 of its bytes.
    static QMap<QString, QByteArray> tree(const QString& folder)
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            files.insert(path.mid(folder.size()), QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
        }
        return files;
    }

    bool freshDataFolder()
    {
        QDir(databaseFolder()).removeRecursively();
        return dataBase()->checkDataBaseInit();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Installation.prepare(), qPrintable(m_Installation.lastError()));
        QCOMPARE(CGlobalData::instance()->getApplicationPath(), m_Installation.programPath());
    }

    void templateMakesTheDataFolder()
    {
        QVERIFY(freshDataFolder());
        QVERIFY(QFileInfo(schemaFolder() + QStringLiteral("tbl_file.ibd")).isFile());
        QVERIFY(QFileInfo(m_Installation.serverDataPath() + QStringLiteral("mysql")).isDir());
    }

    // The template is unpacked beside the data folder and moved into place
    // whole: what a start killed while unpacking leaves behind is the
    // half-made sibling, which the next start makes again.
    void halfMadeDataFolderIsMadeAgain()
    {
        QDir(databaseFolder()).removeRecursively();
        const QString unpacking = m_Installation.serverDataPath().chopped(1) + QStringLiteral(".unpacking");
        QCOMPARE(CDataBase::getUnpackingDataFolder(), unpacking);
        QVERIFY(writeFile(unpacking + QStringLiteral("/kl2/tbl_file.ibd"), "cut short"));
        CMessageCapture capture;
        QVERIFY(dataBase()->checkDataBaseInit());
        QVERIFY(capture.contains(QStringLiteral("half-made data folder of an earlier start")));
        QVERIFY(!QFileInfo::exists(unpacking));
        const QMap<QString, QByteArray> made = tree(m_Installation.serverDataPath());
        QVERIFY(freshDataFolder());
        QCOMPARE(made, tree(m_Installation.serverDataPath()));
        QVERIFY(QFileInfo(m_Installation.serverDataPath() + QStringLiteral("mysql")).isDir());
    }

    void existingDataFolderIsTakenAsItIs()
    {
        QDir(databaseFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(m_Installation.serverDataPath()));
        QVERIFY(dataBase()->checkDataBaseInit());
        QVERIFY(QDir(m_Installation.serverDataPath()).isEmpty());
    }

    void missingTemplateDeletesNothing()
    {
        QDir(databaseFolder()).removeRecursively();
        QVERIFY(writeFile(m_Installation.databasePath() + QStringLiteral("klstart.ini"), "[mysqld]\n"));
        const QString aside = m_Installation.templateZip() + QStringLiteral(".aside");
        QVERIFY(QFile::rename(m_Installation.templateZip(), aside));
        CMessageCapture capture;
        QVERIFY(!dataBase()->checkDataBaseInit());
        QVERIFY(QFile::rename(aside, m_Installation.templateZip()));
        QVERIFY(capture.contains(QStringLiteral("database template:")));
        QVERIFY(capture.contains(QStringLiteral("not found !!")));
        QVERIFY(QFileInfo::exists(m_Installation.databasePath() + QStringLiteral("klstart.ini")));
    }

    void brokenTemplatesLeaveNoDatabaseFolder_data()
    {
        QTest::addColumn<bool>("duplicateTableFile");
        QTest::newRow("not a zip archive") << false;
        QTest::newRow("two files of one table") << true;
    }

    void brokenTemplatesLeaveNoDatabaseFolder()
    {
        QFETCH(bool, duplicateTableFile);
        const QString original = m_Installation.templateZip() + QStringLiteral(".original");
        QVERIFY(QFile::copy(m_Installation.templateZip(), original));
        QTemporaryDir work;
        if (duplicateTableFile) {
            CZipper zipper;
            QVERIFY(zipper.unzip(original, work.path() + QStringLiteral("/data/")));
            QVERIFY(writeFile(work.path() + QStringLiteral("/data/kl2/tbl_file-2.ibd"), "old"));
            QVERIFY(QFile::remove(m_Installation.templateZip()));
            QVERIFY(zipper.zip(work.path() + QStringLiteral("/data"), m_Installation.templateZip(), false));
        } else {
            QVERIFY(writeFile(m_Installation.templateZip(), "PK this is no archive"));
        }
        QDir(databaseFolder()).removeRecursively();
        QVERIFY(writeFile(m_Installation.databasePath() + QStringLiteral("klstart.ini"), "[mysqld]\n"));
        CMessageCapture capture;
        QVERIFY(!dataBase()->checkDataBaseInit());
        QVERIFY(QFile::remove(m_Installation.templateZip()));
        QVERIFY(QFile::rename(original, m_Installation.templateZip()));
        QVERIFY(capture.contains(duplicateTableFile ? QStringLiteral("multiple XTRs found.")
                                                    : QStringLiteral("failed to unzip data_template:")));
        // The option file goes too: the next start writes it anew.
        QVERIFY(!QFileInfo::exists(databaseFolder()));
    }

    void tableFilesByTable()
    {
        QVERIFY(freshDataFolder());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QVERIFY(setTime(schemaFolder() + QStringLiteral("tbl_file.ibd"), now));
        QVERIFY(writeFile(schemaFolder() + QStringLiteral("tbl_file-2.ibd"), "older"));
        QVERIFY(setTime(schemaFolder() + QStringLiteral("tbl_file-2.ibd"), now.addSecs(-3600)));
        QVERIFY(writeFile(schemaFolder() + QStringLiteral("tbl_user-9.ibd"), "newer"));
        QVERIFY(setTime(schemaFolder() + QStringLiteral("tbl_user.ibd"), now.addSecs(-60)));
        QVERIFY(setTime(schemaFolder() + QStringLiteral("tbl_user-9.ibd"), now));

        const QMap<QString, QStringList> tables = dataBase()->groupXTRsByTable();
        QCOMPARE(tables.value(QStringLiteral("tbl_file")),
                 (QStringList{QStringLiteral("tbl_file.ibd"), QStringLiteral("tbl_file-2.ibd")}));
        QCOMPARE(tables.value(QStringLiteral("tbl_user")),
                 (QStringList{QStringLiteral("tbl_user-9.ibd"), QStringLiteral("tbl_user.ibd")}));
        QCOMPARE(tables.value(QStringLiteral("tbl_space")), QStringList{QStringLiteral("tbl_space.ibd")});
        QVERIFY(dataBase()->hasMultipleDataBaseXTRs());

        // Every table keeps its newest file under its own name; nothing is deleted.
        QVERIFY(dataBase()->deleteOldDataBaseXTRs());
        QVERIFY(!dataBase()->hasMultipleDataBaseXTRs());
        QVERIFY(QFileInfo::exists(schemaFolder() + QStringLiteral("tbl_file-2.ibd_dup")));
        QVERIFY(QFileInfo::exists(schemaFolder() + QStringLiteral("tbl_user.ibd_dup")));
        QVERIFY(QFileInfo::exists(schemaFolder() + QStringLiteral("tbl_user-9.ibd")));
        QVERIFY(QFileInfo::exists(schemaFolder() + QStringLiteral("tbl_file.ibd")));
    }

    void tableFilesMissing()
    {
        QDir(databaseFolder()).removeRecursively();
        CMessageCapture capture;
        QVERIFY(dataBase()->groupXTRsByTable().isEmpty());
        QVERIFY(capture.contains(QStringLiteral("getMysqlKL2DataFolderUser does not exist")));
        QVERIFY(QDir().mkpath(schemaFolder()));
        QVERIFY(dataBase()->groupXTRsByTable().isEmpty());
        QVERIFY(capture.contains(QStringLiteral("getMysqlKL2DataFolderUser does not contain")));
        QVERIFY(!dataBase()->hasMultipleDataBaseXTRs());
    }

    void backupAndRestoreGiveTheSameTree()
    {
        QVERIFY(freshDataFolder());
        QVERIFY(writeFile(m_Installation.databasePath() + QStringLiteral("klstart.ini"), "[mysqld]\nsocket=x\n"));
        QFile::remove(archive());
        const QMap<QString, QByteArray> before = tree(m_Installation.databasePath());
        QVERIFY(dataBase()->backupDB(QStringLiteral("mysql.zip"), false));
        QVERIFY(QFileInfo::exists(archive()));
        // An archive of that name is replaced only when asked to.
        QVERIFY(!dataBase()->backupDB(QStringLiteral("mysql.zip"), false));

        QVERIFY(writeFile(m_Installation.databasePath() + QStringLiteral("klstart.ini"), "changed"));
        QVERIFY(writeFile(schemaFolder() + QStringLiteral("extra.ibd"), "extra"));
        QVERIFY(QFile::remove(schemaFolder() + QStringLiteral("tbl_space.frm")));
        QVERIFY(dataBase()->restoreDB(QStringLiteral("mysql.zip"), true));
        QCOMPARE(tree(m_Installation.databasePath()), before);
        QVERIFY(!QFileInfo::exists(archive()));
        QVERIFY(!QFileInfo::exists(databaseFolder() + QStringLiteral("_original")));
    }

    void secondBackupReplacesTheFirst()
    {
        QVERIFY(dataBase()->backupDB(QStringLiteral("mysql.zip"), true));
        QVERIFY(writeFile(m_Installation.databasePath() + QStringLiteral("marker"), "second"));
        QVERIFY(dataBase()->backupDB(QStringLiteral("mysql.zip"), true));
        QVERIFY(!QFileInfo::exists(backupFolder() + QStringLiteral("old_mysql.zip")));
        QVERIFY(!QFileInfo::exists(archive() + QStringLiteral(".part")));
        QTemporaryDir unpacked;
        QVERIFY(CZipper().unzip(archive(), unpacked.path() + QLatin1Char('/')));
        QVERIFY(QFileInfo::exists(unpacked.path() + QStringLiteral("/marker")));
        QVERIFY(QFile::remove(m_Installation.databasePath() + QStringLiteral("marker")));
    }

    void failedZipKeepsTheEarlierArchive()
    {
        QVERIFY(dataBase()->backupDB(QStringLiteral("mysql.zip"), true));
        QFile good(archive());
        QVERIFY(good.open(QIODevice::ReadOnly));
        const QByteArray goodBytes = good.readAll();
        good.close();
        // Nothing can be written where the new archive is made.
        QVERIFY(QDir().mkpath(archive() + QStringLiteral(".part/blocked")));
        QVERIFY(!dataBase()->backupDB(QStringLiteral("mysql.zip"), true));
        QVERIFY(good.open(QIODevice::ReadOnly));
        QCOMPARE(good.readAll(), goodBytes);
        QVERIFY(QDir(archive() + QStringLiteral(".part")).removeRecursively());
    }

    void truncatedArchiveLeavesTheFolderAsItWas()
    {
        QVERIFY(dataBase()->backupDB(QStringLiteral("mysql.zip"), true));
        QFile file(archive());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(file.size() / 2));
        file.close();
        const QMap<QString, QByteArray> before = tree(m_Installation.databasePath());
        QVERIFY(!dataBase()->restoreDB(QStringLiteral("mysql.zip"), true));
        QCOMPARE(tree(m_Installation.databasePath()), before);
        QVERIFY(!QFileInfo::exists(databaseFolder() + QStringLiteral("_original")));
        QVERIFY(QFileInfo::exists(archive()));
        // A later restore is not blocked by what this one left.
        QVERIFY(dataBase()->backupDB(QStringLiteral("mysql.zip"), true));
        QVERIFY(dataBase()->restoreDB(QStringLiteral("mysql.zip"), false));
    }

    void restoreWithoutDatabaseFolder()
    {
        QVERIFY(dataBase()->backupDB(QStringLiteral("mysql.zip"), true));
        const QMap<QString, QByteArray> before = tree(m_Installation.databasePath());
        QVERIFY(QDir(databaseFolder()).removeRecursively());
        QVERIFY(dataBase()->restoreDB(QStringLiteral("mysql.zip"), true));
        QCOMPARE(tree(m_Installation.databasePath()), before);
        QVERIFY(!QFileInfo::exists(archive()));
    }

    void restoreRefusals()
    {
        const QMap<QString, QByteArray> before = tree(m_Installation.databasePath());
        QFile::remove(archive());
        QVERIFY(!dataBase()->restoreDB(QStringLiteral("mysql.zip"), true));
        QCOMPARE(tree(m_Installation.databasePath()), before);

        // A set-aside folder of an earlier restore may be the only good copy.
        QVERIFY(dataBase()->backupDB(QStringLiteral("mysql.zip"), true));
        QVERIFY(writeFile(databaseFolder() + QStringLiteral("_original/klstart.ini"), "kept"));
        CMessageCapture capture;
        QVERIFY(!dataBase()->restoreDB(QStringLiteral("mysql.zip"), true));
        QVERIFY(capture.contains(QStringLiteral("set-aside database folder exists")));
        QCOMPARE(tree(m_Installation.databasePath()), before);
        QCOMPARE(tree(databaseFolder() + QStringLiteral("_original/")).size(), 1);
        QVERIFY(QDir(databaseFolder() + QStringLiteral("_original")).removeRecursively());
    }

    void backupWithoutDatabaseFolder()
    {
        QVERIFY(QDir(databaseFolder()).removeRecursively());
        QVERIFY(!dataBase()->backupDB(QStringLiteral("other.zip"), true));
        QVERIFY(!QFileInfo::exists(backupFolder() + QStringLiteral("other.zip")));
    }
};

QTEST_GUILESS_MAIN(tst_CDataBaseMaintenance)
#include "tst_CDataBaseMaintenance.moc"
