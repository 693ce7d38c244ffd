#include <QtTest>

#include "CMessageCapture.h"
#include "CTestInstallation.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "app/CDataBase.h"
#include "app/CRevisionUpdates.h"
#include "app/CStartUpDatabaseSteps.h"

namespace
{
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
} // namespace

// The database steps of the start on their own, without a window: on an
// installation of its own, against a real server started from the
// installation's data template where a step needs one.
class tst_CStartUpDatabaseSteps : public QObject
{
    Q_OBJECT

private:
    CTestInstallation m_Installation;

    CGlobalData* data() { return CGlobalData::instance(); }
    QString markerFile() const { return m_Installation.dataPath() + QStringLiteral("RESTORE_DB"); }
    QString lastRevisionFile() const { return m_Installation.dataPath() + QStringLiteral("LAST_VERSION"); }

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

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Installation.prepare(), qPrintable(m_Installation.lastError()));
        QCOMPARE(data()->getDataPath(), m_Installation.dataPath());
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
        QFile::remove(markerFile());
        QFile::remove(lastRevisionFile());
    }

    void restoreMarker_data()
    {
        QTest::addColumn<bool>("marker");
        QTest::newRow("no marker: nothing restored") << false;
        QTest::newRow("marker: database folder restored") << true;
    }

    // Runs before any server start: the database folder holds only a probe.
    void restoreMarker()
    {
        QFETCH(bool, marker);
        const QString probe = m_Installation.databasePath() + QStringLiteral("probe.txt");
        const QString archive = data()->getDatabaseBackupPath(true) + QStringLiteral("mysql.zip");
        QVERIFY(writeFile(probe, "backed up"));
        QVERIFY(CDataBase::instance()->backupDB(QStringLiteral("mysql.zip"), true));
        QVERIFY(writeFile(probe, "changed since"));
        if (marker)
            QVERIFY(writeFile(markerFile(), QByteArray()));

        CStartUpDatabaseSteps steps;
        QVERIFY(steps.checkForRestoreDB());
        QCOMPARE(readFile(probe), marker ? QByteArray("backed up") : QByteArray("changed since"));
        QCOMPARE(QFileInfo::exists(markerFile()), false);
        QCOMPARE(QFileInfo::exists(archive), !marker);

        QFile::remove(archive);
        QVERIFY(QDir(m_Installation.databasePath()).removeRecursively());
    }

    void updateFailureTexts_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("text");
        const QString support = QStringLiteral(
            "Beim Update von Korvalune ist ein Fehler aufgetreten. Bitte wenden Sie sich an den Support!");
        QTest::newRow("1") << 1u
                           << QStringLiteral("Beim Update von Korvalune ist ein Fehler aufgetreten. Bitte starten Sie "
                                             "KL fuer ein erneutes Update noch einmal oder wenden Sie sich an den "
                                             "Support!");
        QTest::newRow("2") << 2u << support;
        QTest::newRow("4") << 4u
                           << QStringLiteral("Beim Update von Korvalune ist ein Fehler aufgetreten. Sie haben mehrer "
                                             "identische Depotfiles fuer Ihre WebDAV-Zugaenge. Bitte loeschen Sie die "
                                             "doppelten DODU-Files und starten Sie das Update erneut!");
        QTest::newRow("8") << 8u
                           << QStringLiteral("Beim Update von Korvalune ist ein Fehler aufgetreten. Die Datenbank "
                                             "konnte nicht gestartet werden. Bitte starten Sie KL noch einmal!");
        QTest::newRow("16") << 16u
                            << QStringLiteral("Beim Update von Korvalune ist ein Fehler aufgetreten. Ihre Version ist "
                                              "zu alt. Bitte machen Sie erst ein Update auf die Version 2.1.xxx!");
        QTest::newRow("32") << 32u
                            << QString::fromUtf8("Ihre Datenbank ist beschädigt. Bitte wenden Sie sich an den Support!");
        QTest::newRow("unset") << quint32(CRevisionUpdates::eNoCode) << support;
        QTest::newRow("3") << 3u << support;
        QTest::newRow("0") << 0u << support;
    }

    void updateFailureTexts()
    {
        QFETCH(quint32, code);
        QFETCH(QString, text);
        QCOMPARE(CStartUpDatabaseSteps::updateFailureTitle(), QStringLiteral("Update fehlgeschlagen!"));
        QCOMPARE(CStartUpDatabaseSteps::updateFailureText(code), text);
    }

    // The consistency step finds a schema that lost its tables and brings it
    // back: from the backup when that was made at the installed revision,
    // else from the template (the incomplete data folder is kept aside).
    void lostTablesAreRestored_data()
    {
        QTest::addColumn<QString>("loss");
        QTest::addColumn<QString>("backup");
        QTest::addColumn<bool>("rowKept");
        QTest::newRow("tables gone, backup of this revision")
            << QStringLiteral("tables") << QStringLiteral("current") << true;
        QTest::newRow("schema gone, backup of an older revision")
            << QStringLiteral("schema") << QStringLiteral("older") << false;
    }

    void lostTablesAreRestored()
    {
        QFETCH(QString, loss);
        QFETCH(QString, backup);
        QFETCH(bool, rowKept);
        CDataBase* dataBase = CDataBase::instance();
        const QString archive = data()->getDatabaseBackupPath(true) + QStringLiteral("mysql.zip");
        QFile::remove(archive);
        QVERIFY(dataBase->startUp());
        QVERIFY(m_Installation.runSql(QStringLiteral("INSERT INTO tbl_apiconfig (ConfigFile) VALUES ('kept');")));
        // The backup made before or after the installation reached its revision.
        if (backup == QLatin1String("older"))
            QVERIFY(dataBase->backupDB(QStringLiteral("mysql.zip"), true));
        QTest::qWait(20);
        QVERIFY(writeFile(lastRevisionFile(), "2.4.000"));
        if (backup == QLatin1String("current")) {
            QTest::qWait(20);
            QVERIFY(dataBase->backupDB(QStringLiteral("mysql.zip"), true));
        }
        QVERIFY(dataBase->startUp());
        QVERIFY(m_Installation.runSql(loss == QLatin1String("schema")
                                          ? QStringLiteral("DROP DATABASE kl2;")
                                          : QStringLiteral("DROP TABLE tbl_file, tbl_history, tbl_apiconfig;")));
        removeIncompleteDataFolders();

        CStartUpDatabaseSteps steps;
        QVERIFY(steps.checkSchema());
        QStringList missing;
        QVERIFY(dataBase->getMissingTables(missing));
        QCOMPARE(missing, QStringList());
        QString rows;
        QVERIFY(m_Installation.runSql(QStringLiteral("SELECT COUNT(*) FROM tbl_apiconfig WHERE ConfigFile = 'kept';"),
                                      &rows));
        QCOMPARE(rows.trimmed(), rowKept ? QStringLiteral("1") : QStringLiteral("0"));
        // What was left of the old data is kept aside, with the tables it still had.
        const QStringList aside = incompleteDataFolders();
        QCOMPARE(aside.size(), 1);
        QCOMPARE(QFileInfo::exists(aside.first() + QStringLiteral("/kl2/tbl_space.ibd")), loss == QLatin1String("tables"));
        QFile::remove(archive);
        removeIncompleteDataFolders();
    }

    void failedUpgradeIsAnnounced_data()
    {
        QTest::addColumn<QByteArray>("revision");
        QTest::addColumn<quint32>("code");
        QTest::newRow("revision marker unreadable")
            << QByteArray("not a revision\n") << quint32(CRevisionUpdates::eNoCode);
        QTest::newRow("revision too old to upgrade")
            << QByteArray("2.1.000\n") << quint32(CRevisionUpdates::eVersionTooOld);
    }

    // The steps show no window: the failure leaves once, as the signal the
    // message boxes receive.
    void failedUpgradeIsAnnounced()
    {
        QFETCH(QByteArray, revision);
        QFETCH(quint32, code);
        QVERIFY(writeFile(lastRevisionFile(), revision));
        CMessageCapture capture;
        CStartUpDatabaseSteps steps;
        QSignalSpy messages(&steps, &CStartUpDatabaseSteps::doCriticalMessage);
        QVERIFY(!steps.checkForUpdates());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().at(0).toString(), CStartUpDatabaseSteps::updateFailureTitle());
        QCOMPARE(messages.first().at(1).toString(), CStartUpDatabaseSteps::updateFailureText(code));
    }

    // What the server control reports while it recovers or repairs reaches
    // the splash screen through the steps.
    void serverProgressIsRelayed()
    {
        CStartUpDatabaseSteps steps;
        QSignalSpy progress(&steps, &CStartUpDatabaseSteps::doProgress);
        emit CDataBase::instance()->recoveryProgress(QStringLiteral("recovering database: 40%"));
        emit CDataBase::instance()->repairProgress(QStringLiteral("repairing table: tbl_file [1/2] OK"));
        QCOMPARE(progress.size(), 2);
        QCOMPARE(progress.at(0).first().toString(), QStringLiteral("recovering database: 40%"));
        QCOMPARE(progress.at(1).first().toString(), QStringLiteral("repairing table: tbl_file [1/2] OK"));
    }
};

QTEST_MAIN(tst_CStartUpDatabaseSteps)
#include "tst_CStartUpDatabaseSteps.moc"
