#include <QtTest>

#include <QSettings>

#include "CMessageCapture.h"
#include "CTestInstallation.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "IniFile/CSpaceCookie.h"
#include "IniFile/CSpaceCookieFile.h"
#include "app/CDataBase.h"
#include "app/CRevisionUpdates.h"
#include "dbapi/CSpaceEntry.h"
#include "system/CFSVolumeInformation.h"

// The revision upgrade of an installation's data folder and the start-up
// checks of the spaces, on a real database server of the installation: the
// decisions taken from the two revision files, the step chain on the tables of
// an older revision, a failing step with and without the backup, the reset
// after an upgrade and the check of every space's folder by its cookie.
class tst_CRevisionUpdates : public QObject
{
    Q_OBJECT

private:
    CTestInstallation m_Installation;
    bool m_CurrentTablesReady = false;
    // Data folders made from fixtures: a copy and the state of its tables.
    QMap<QString, QPair<QString, QString>> m_Stashes;

    static CDataBase* dataBase() { return CDataBase::instance(); }
    static CIniFileSettings* settings() { return CIniFileSettings::instance(); }
    QString markerFile() const { return m_Installation.dataPath() + QStringLiteral("LAST_VERSION"); }
    QString restoreMarker() const { return m_Installation.dataPath() + QStringLiteral("RESTORE_DB"); }
    QString backupArchive() const { return m_Installation.dataPath() + QStringLiteral("dbBackup/mysql.zip"); }
    QString optionFile() const { return m_Installation.databasePath() + QStringLiteral("klstart.ini"); }
    QString updateFolder() const { return m_Installation.dataPath() + QStringLiteral("update/"); }
    QString spaceFolder(const QString& name) const
    {
        return m_Installation.homePath() + QStringLiteral("spaces/") + name + QLatin1Char('/');
    }
    static QString cookieFile(const QString& folder)
    {
        return folder + QStringLiteral(".korvalune/.korvalune.spacecookie");
    }

    static bool writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArrayLiteral("<none>");
        return file.readAll();
    }

    static QString fixture(const QString& name)
    {
        return QString::fromUtf8(readFile(QFINDTESTDATA(QStringLiteral("fixtures/") + name)));
    }

    QString sql(const QString& statement)
    {
        QString output;
        if (!m_Installation.runSql(statement, &output))
            return QStringLiteral("error: ") + m_Installation.lastError();
        return output.trimmed();
    }

    static quint64 volumeSerial(const QString& folder)
    {
        QString volume;
        QString fileSystem;
        quint64 serial = 0;
        quint32 length = 0;
        quint32 flags = 0;
        CFSVolumeInformation::getVolumeInformationByPath(folder, volume, fileSystem, serial, length, flags);
        return serial;
    }

    // A space folder holding one cookie of the space, of the cookie version given.
    static bool writeSpaceFolder(const QString& folder, const QString& globalID, quint64 serial, quint32 major = 1)
    {
        QDir(folder).removeRecursively();
        if (!QDir().mkpath(folder + QStringLiteral(".korvalune")))
            return false;
        CSpaceCookieFile file(cookieFile(folder));
        CSpaceCookie cookie;
        cookie.setMajorVersion(major);
        cookie.setMinorVersion(0);
        cookie.setGlobalSpaceID(globalID);
        cookie.setGlobalDeviceID(QStringLiteral("device-") + globalID);
        cookie.setSerialNumber(serial);
        cookie.setDriveType(CSpaceCookie::eUnknown);
        cookie.setFileSystem(QStringLiteral("ext4"));
        return file.addCookie(cookie) && file.saveFile();
    }

    static bool readCookie(const QString& folder, const QString& globalID, CSpaceCookie& cookie)
    {
        CSpaceCookieFile file(cookieFile(folder));
        quint32 key = 0;
        return file.loadFile() && file.findCookieByGlobalSpaceID(globalID, key) && file.getCookie(key, cookie);
    }

    // A data folder made from the template with the tables of the fixture
    // files, its server stopped; the state of its tables for a later compare.
    // Each data folder is made once and copied for later uses. Without
    // fixtures the data folder is left to the next start.
    bool fixtureDataFolder(const QStringList& fixtures, const QString& statements = QString(), QString* state = nullptr)
    {
        dataBase()->shutDown(true);
        if (!m_Installation.stopServer())
            return false;
        const QString folder = m_Installation.databasePath().chopped(1);
        QDir(folder).removeRecursively();
        QDir(m_Installation.dataPath() + QStringLiteral("dbBackup")).removeRecursively();
        QFile::remove(markerFile());
        QFile::remove(restoreMarker());
        m_CurrentTablesReady = false;
        // The template alone: the next start makes it.
        if (fixtures.isEmpty() && statements.isEmpty())
            return true;
        const QString key = fixtures.join(QLatin1Char(',')) + QLatin1Char(';') + statements;
        if (!m_Stashes.contains(key)) {
            if (!dataBase()->startUp())
                return false;
            QString text = QStringLiteral("SET @rootAlpha = '%1'; SET @rootBeta = '%2';\n")
                               .arg(spaceFolder(QStringLiteral("Alpha")), spaceFolder(QStringLiteral("Beta")));
            for (const QString& name : fixtures)
                text += fixture(name) + QLatin1Char('\n');
            text += statements;
            const QString output = sql(text);
            if (!output.isEmpty()) {
                qWarning() << output;
                return false;
            }
            const QString tables = tableState();
            if (!dataBase()->shutDown(true) || !m_Installation.stopServer())
                return false;
            const QString stash = m_Installation.homePath() + QStringLiteral("stash-%1").arg(m_Stashes.size());
            if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), folder, stash}) != 0)
                return false;
            m_Stashes.insert(key, qMakePair(stash, tables));
        }
        if (state)
            *state = m_Stashes.value(key).second;
        return QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), m_Stashes.value(key).first, folder}) == 0;
    }

    // The server running with the current tables and no rows in those the
    // space checks use.
    bool currentTablesEmptied()
    {
        if (!m_CurrentTablesReady && !fixtureDataFolder({}))
            return false;
        m_CurrentTablesReady = true;
        if (!dataBase()->startUp())
            return false;
        return sql(QStringLiteral("DELETE FROM tbl_space; DELETE FROM tbl_file; DELETE FROM tbl_user; "
                                  "DELETE FROM tbl_spacemeta; DELETE FROM tbl_transferin;"))
            .isEmpty();
    }

    // One space with its root entry and its local member.
    QString insertSpace(quint32 id, const QString& root, const QString& url, quint32 status, quint32 error,
                        quint32 deleted)
    {
        return sql(QStringLiteral("INSERT INTO tbl_user (ID, SpaceID, UserName, UserType) VALUES (%1, %1, 'anna', 3);"
                                  "INSERT INTO tbl_space (ID, SpaceName, URL, GlobalID, LocalUser, SpaceRoot, "
                                  "SpaceStatus, SpaceError, Deleted, TransferEnabled) VALUES (%1, 'Space %1', '%2', "
                                  "'space-%1', %1, '%3', %4, %5, %6, 1);"
                                  "INSERT INTO tbl_file (SpaceID, Name, Path, GlobalID) VALUES (%1, '/', '', 'root-%1');")
                       .arg(id)
                       .arg(url, root)
                       .arg(status)
                       .arg(error)
                       .arg(deleted));
    }

    // What a restore must give back: the definition and the rows of every table.
    QString tableState()
    {
        return sql(QStringLiteral(
                   "SELECT TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, IFNULL(COLUMN_DEFAULT, '-') FROM "
                   "INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = 'kl2' ORDER BY TABLE_NAME, ORDINAL_POSITION;"
                   "SELECT TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX, COLUMN_NAME, IFNULL(SUB_PART, 0) FROM "
                   "INFORMATION_SCHEMA.STATISTICS WHERE TABLE_SCHEMA = 'kl2' ORDER BY TABLE_NAME, INDEX_NAME, "
                   "SEQ_IN_INDEX;"
                   "CHECKSUM TABLE tbl_file, tbl_version, tbl_space, tbl_user, tbl_eventin, tbl_transferin EXTENDED;"));
    }

    // The critical messages, without the connection attempts while the server is down.
    static QByteArray criticals(const CMessageCapture& capture)
    {
        QStringList texts;
        for (const QString& text : capture.messages(QtCriticalMsg)) {
            if (!text.contains(QLatin1String("Can't connect")) && !text.contains(QLatin1String("UserName could not")))
                texts << text;
        }
        return texts.join(QLatin1Char('\n')).right(3000).toLocal8Bit();
    }

    void setPreference(const QString& group, const QString& key, const QVariant& value)
    {
        settings()->setGroupValues(group, {{key, value}});
        settings()->sync();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Installation.prepare(QStringLiteral("2.3.108")), qPrintable(m_Installation.lastError()));
        QCOMPARE(CGlobalData::instance()->getDataPath(), m_Installation.dataPath());
        QCOMPARE(CGlobalData::instance()->getLastVersionFile(), markerFile());
        CDataBase::TTimings timings;
        timings.m_PauseAfterLaunchMs = 100;
        timings.m_VersionIntervalMs = 100;
        dataBase()->setTimings(timings);
    }

    void cleanupTestCase()
    {
        CRevisionUpdates::setMissingSpacesDialog(CRevisionUpdates::TMissingSpacesDialog());
        dataBase()->shutDown(true);
        QVERIFY(m_Installation.stopServer());
    }

    // ---- what the two revision files decide, before any step ---------------

    void revisionFilesDecide_data()
    {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<QByteArray>("last");
        QTest::addColumn<bool>("result");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QByteArray>("lastAfter");
        QTest::addColumn<QString>("logged");

        const quint32 none = CRevisionUpdates::eNoCode;
        QTest::newRow("fresh data folder") << QByteArray("2.3.108\n") << QByteArray("<none>") << true << none
                                           << QByteArray("2.3.108") << QString();
        QTest::newRow("equal revisions write nothing")
            << QByteArray("2.3.108\n") << QByteArray(" 2.3.108 \nsecond line") << true << none
            << QByteArray(" 2.3.108 \nsecond line") << QStringLiteral("Last Version: \"2.3.108\"");
        QTest::newRow("downgrade") << QByteArray("2.3.108") << QByteArray("2.4.000") << true << none
                                   << QByteArray("2.3.108")
                                   << QStringLiteral("error: attempting to downgrade the installation");
        QTest::newRow("empty marker") << QByteArray("2.3.108") << QByteArray("") << false << none << QByteArray("")
                                      << QString();
        QTest::newRow("marker 0.0.0") << QByteArray("2.3.108") << QByteArray("0.0.0") << false << none
                                      << QByteArray("0.0.0") << QString();
        QTest::newRow("marker of two parts") << QByteArray("2.3.108") << QByteArray("2.3") << false << none
                                             << QByteArray("2.3") << QString();
        QTest::newRow("program revision unreadable")
            << QByteArray("<none>") << QByteArray("2.2.050") << false << none << QByteArray("2.2.050")
            << QStringLiteral("failed to read VersionNumber from:");
        QTest::newRow("too old") << QByteArray("2.3.108") << QByteArray("2.1.900") << false
                                 << quint32(CRevisionUpdates::eVersionTooOld) << QByteArray("2.1.900") << QString();
    }

    void revisionFilesDecide()
    {
        QFETCH(QByteArray, program);
        QFETCH(QByteArray, last);
        QFETCH(bool, result);
        QFETCH(quint32, code);
        QFETCH(QByteArray, lastAfter);
        QFETCH(QString, logged);

        const QString versionFile = m_Installation.programPath() + QStringLiteral("VERSION");
        QFile::remove(versionFile);
        if (program != "<none>")
            QVERIFY(writeFile(versionFile, program));
        QFile::remove(markerFile());
        if (last != "<none>")
            QVERIFY(writeFile(markerFile(), last));

        CMessageCapture capture;
        quint32 resultCode = CRevisionUpdates::eNoCode;
        bool done = false;
        {
            CRevisionUpdates updates;
            done = updates.executeVersionUpdate(false, &resultCode);
        }
        QVERIFY(m_Installation.writeRevision(QStringLiteral("2.3.108")));
        QCOMPARE(done, result);
        QCOMPARE(resultCode, code);
        QCOMPARE(readFile(markerFile()), lastAfter);
        if (!logged.isEmpty())
            QVERIFY2(capture.contains(logged), qPrintable(capture.messages().join(QLatin1Char('\n'))));
        // None of them takes a backup or starts the server.
        QVERIFY(!QFileInfo::exists(backupArchive()));
        QVERIFY(!QFileInfo::exists(m_Installation.socketPath()));
    }

    // ---- the start-up checks of the spaces -----------------------------------

    void resetAfterUpgrade()
    {
        QVERIFY(currentTablesEmptied());
        QCOMPARE(insertSpace(1, spaceFolder(QStringLiteral("A")), QStringLiteral("kl2://a"), 2, 5, 0), QString());
        QCOMPARE(insertSpace(2, spaceFolder(QStringLiteral("B")), QStringLiteral("kl2://b"), 0, 1, 0), QString());
        QCOMPARE(sql(QStringLiteral(
                     "INSERT INTO tbl_transferin (SpaceID, File, Status) VALUES (1, 'm1', 5), (1, 'm2', 3), (2, 'm3', 5);"
                     "INSERT INTO tbl_spacemeta (SpaceID, Name, Type, Value) VALUES (1, 'e', 'SPACE_ERROR', "
                     "'SPACE_ERROR_PARSER'), (2, 'e', 'SPACE_ERROR', 'SPACE_ERROR_PARSER'), (2, 'l', "
                     "'SPACE_ERROR_LOGIN', 'SPACE_ERROR_LOGIN');")),
                 QString());

        CRevisionUpdates().resetSpacesUpdate();

        QCOMPARE(sql(QStringLiteral("SELECT ID, SpaceError, SpaceStatus FROM tbl_space ORDER BY ID")),
                 QStringLiteral("1\t0\t2\n2\t1\t0"));
        // Only the space whose parser was outdated takes its messages again.
        QCOMPARE(sql(QStringLiteral("SELECT File, Status FROM tbl_transferin ORDER BY File")),
                 QStringLiteral("m1\t42\nm2\t3\nm3\t5"));
        // The parser notices of every space go.
        QCOMPARE(sql(QStringLiteral("SELECT SpaceID, Value FROM tbl_spacemeta")), QStringLiteral("2\tSPACE_ERROR_LOGIN"));
    }

    void resetAfterUpgradeFailure()
    {
        QVERIFY(currentTablesEmptied());
        QCOMPARE(insertSpace(1, spaceFolder(QStringLiteral("A")), QStringLiteral("kl2://a"), 0, 5, 0), QString());
        QCOMPARE(sql(QStringLiteral("RENAME TABLE tbl_spacemeta TO tbl_spacemeta_aside")), QString());
        CMessageCapture capture;
        CRevisionUpdates().resetSpacesUpdate();
        QCOMPARE(sql(QStringLiteral("RENAME TABLE tbl_spacemeta_aside TO tbl_spacemeta")), QString());
        QVERIFY(!capture.matching(QStringLiteral("Failed to")).filter(QStringLiteral("resetSpaceUpdate")).isEmpty());
    }

    void cookieOfTheFolder_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("globalID");
        QTest::addColumn<bool>("belongs");
        QTest::addColumn<QString>("logged");
        QTest::newRow("cookie of the space") << "cookie" << "space-1" << true << "cookieExistsByGlobalSpaceID";
        QTest::newRow("cookie of another space") << "cookie" << "space-2" << false << "";
        QTest::newRow("written on another volume") << "other volume" << "space-1" << false
                                                   << "cookieExistsByGlobalSpaceID";
        QTest::newRow("no cookie file") << "none" << "space-1" << false << "no cookie file found";
        QTest::newRow("unreadable cookie file") << "garbage" << "space-1" << false << "failed to load cookie file";
    }

    void cookieOfTheFolder()
    {
        QFETCH(QString, content);
        QFETCH(QString, globalID);
        QFETCH(bool, belongs);
        QFETCH(QString, logged);
        const QString folder = spaceFolder(QStringLiteral("Cookie"));
        QVERIFY(writeSpaceFolder(folder, QStringLiteral("space-1"), 0));
        const quint64 serial = volumeSerial(folder);
        QVERIFY(serial != 0);
        if (content == QLatin1String("cookie") || content == QLatin1String("other volume"))
            QVERIFY(writeSpaceFolder(folder, QStringLiteral("space-1"), content == QLatin1String("cookie") ? serial : serial + 1));
        else if (content == QLatin1String("none"))
            QVERIFY(QFile::remove(cookieFile(folder)));
        else
            QVERIFY(writeFile(cookieFile(folder), "<not a cookie"));
        CMessageCapture capture;
        QCOMPARE(CRevisionUpdates().checkCookie(folder, globalID), belongs);
        if (!logged.isEmpty())
            QVERIFY2(capture.contains(logged), qPrintable(capture.messages().join(QLatin1Char('\n'))));
    }

    void spaceFolderCheck_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("url");
        QTest::addColumn<quint32>("status");
        QTest::addColumn<quint32>("error");
        QTest::addColumn<quint32>("deleted");
        QTest::addColumn<bool>("startGUI");
        QTest::addColumn<bool>("interactive");
        // Expected: SpaceStatus, SpaceError, Deleted, TransferEnabled, whether
        // the stored folder moved below the program folder, whether the dialog
        // was shown.
        QTest::addColumn<QString>("expected");

        const QString kl2 = QStringLiteral("kl2://host/s");
        const QString dav = QStringLiteral("davs://dav/s");
        QTest::newRow("present, folder lost before") << "present" << kl2 << 0u << 6u << 0u << true << false
                                                     << "0 0 0 1 same no";
        QTest::newRow("present, status bit 32") << "present" << kl2 << 33u << 0u << 0u << true << false
                                                << "0 0 0 1 same no";
        QTest::newRow("present, status 8") << "present" << kl2 << 8u << 0u << 0u << true << false << "0 0 0 1 same no";
        QTest::newRow("present, login error") << "present" << kl2 << 2u << 1u << 0u << true << false
                                              << "2 0 0 1 same no";
        QTest::newRow("present, folder invalid") << "present" << kl2 << 0u << 7u << 0u << true << false
                                                 << "0 0 0 1 same no";
        QTest::newRow("present, deleted WebDAV space") << "present" << dav << 4u << 0u << 1u << true << false
                                                       << "0 0 0 1 same no";
        QTest::newRow("present, deleted host space") << "present" << kl2 << 4u << 0u << 1u << true << false
                                                     << "4 0 1 1 same no";
        QTest::newRow("absent, no splash") << "absent" << kl2 << 0u << 0u << 0u << true << false << "0 6 0 0 same no";
        QTest::newRow("cookie missing, no splash") << "no cookie" << kl2 << 0u << 0u << 0u << true << false
                                                   << "0 6 0 0 same no";
        QTest::newRow("absent, no user interface") << "absent" << kl2 << 0u << 0u << 0u << false << false
                                                   << "0 0 0 1 same no";
        QTest::newRow("absent, dialog") << "absent" << kl2 << 0u << 0u << 0u << true << true << "0 0 0 1 same yes";
        QTest::newRow("found below the program folder")
            << "moved" << kl2 << 8u << 7u << 0u << true << false << "8 7 0 1 moved no";
    }

    void spaceFolderCheck()
    {
        QFETCH(QString, folder);
        QFETCH(QString, url);
        QFETCH(quint32, status);
        QFETCH(quint32, error);
        QFETCH(quint32, deleted);
        QFETCH(bool, startGUI);
        QFETCH(bool, interactive);
        QFETCH(QString, expected);

        QVERIFY(currentTablesEmptied());
        QString root = spaceFolder(QStringLiteral("Checked"));
        QDir(root).removeRecursively();
        // Stored as on a stick that the portable installation has since left.
        const QString movedRoot = QStringLiteral("/media/stick/Spaces/Checked/");
        const QString movedFolder = m_Installation.programPath() + movedRoot.mid(1);
        QDir(movedFolder).removeRecursively();
        if (folder == QLatin1String("present") || folder == QLatin1String("no cookie")) {
            QVERIFY(writeSpaceFolder(root, QStringLiteral("space-1"), volumeSerial(m_Installation.homePath())));
            if (folder == QLatin1String("no cookie"))
                QVERIFY(QFile::remove(cookieFile(root)));
        } else if (folder == QLatin1String("moved")) {
            QVERIFY(!QFileInfo::exists(movedRoot));
            QVERIFY(writeSpaceFolder(movedFolder, QStringLiteral("space-1"), volumeSerial(m_Installation.programPath())));
            root = movedRoot;
        }
        QCOMPARE(insertSpace(1, root, url, status, error, deleted), QString());
        QCOMPARE(sql(QStringLiteral("INSERT INTO tbl_spacemeta (SpaceID, Name, Type, Value) VALUES "
                                    "(1, 'l', 'SPACE_ERROR_LOGIN', 'x'), (1, 'o', 'OTHER', 'x')")),
                 QString());
        setPreference(QStringLiteral("general"), QStringLiteral("startGUI"), startGUI);
        QList<quint32> shown;
        CRevisionUpdates::setMissingSpacesDialog([&shown](const QList<CSpaceEntry*>& spaces) {
            for (const CSpaceEntry* space : spaces)
                shown << space->getEntrySpaceID();
        });

        CRevisionUpdates().checkSpacesPathAndResetTraffic(interactive);
        CRevisionUpdates::setMissingSpacesDialog(CRevisionUpdates::TMissingSpacesDialog());
        setPreference(QStringLiteral("general"), QStringLiteral("startGUI"), true);

        const QStringList row = sql(QStringLiteral("SELECT SpaceStatus, SpaceError, Deleted, TransferEnabled, SpaceRoot "
                                                   "FROM tbl_space WHERE ID = 1"))
                                    .split(QLatin1Char('\t'));
        QCOMPARE(row.size(), 5);
        const QString storedRoot = row.at(4);
        QVERIFY(storedRoot == root || storedRoot == movedFolder);
        const QString actual = QStringList(row.mid(0, 4)).join(QLatin1Char(' ')) +
                               (storedRoot == movedFolder ? QStringLiteral(" moved") : QStringLiteral(" same")) +
                               (shown == QList<quint32>{1} ? QStringLiteral(" yes") : QStringLiteral(" no"));
        QCOMPARE(actual, expected);
        // The login notices go with a login error of a present folder only.
        const QString meta = sql(QStringLiteral("SELECT Type FROM tbl_spacemeta ORDER BY Type"));
        QCOMPARE(meta, (folder == QLatin1String("present") && error == 1) ? QStringLiteral("OTHER")
                                                                          : QStringLiteral("OTHER\nSPACE_ERROR_LOGIN"));
    }

    void spaceFolderCheckWithoutSpaces()
    {
        QVERIFY(currentTablesEmptied());
        QCOMPARE(insertSpace(1, QStringLiteral("/nowhere/"), QStringLiteral("kl2://a"), 0, 0, 0), QString());
        QCOMPARE(sql(QStringLiteral("RENAME TABLE tbl_user TO tbl_user_aside")), QString());
        CMessageCapture capture;
        CRevisionUpdates().checkSpacesPathAndResetTraffic(false);
        QCOMPARE(sql(QStringLiteral("RENAME TABLE tbl_user_aside TO tbl_user")), QString());
        QVERIFY(!capture.matching(QStringLiteral("Failed to")).filter(QStringLiteral("getSpaces")).isEmpty());
        QCOMPARE(sql(QStringLiteral("SELECT SpaceError, TransferEnabled FROM tbl_space")), QStringLiteral("0\t1"));
    }

    void decorationStepWithoutSpaces()
    {
        // The spaces cannot be read: the step still completes, without decorations.
        QVERIFY(currentTablesEmptied());
        QCOMPARE(sql(QStringLiteral("RENAME TABLE tbl_user TO tbl_user_aside")), QString());
        CMessageCapture capture;
        bool running = true;
        const bool done = CRevisionUpdates().updateTo23001(running);
        QCOMPARE(sql(QStringLiteral("RENAME TABLE tbl_user_aside TO tbl_user")), QString());
        QVERIFY(done);
        QVERIFY(capture.contains(QStringLiteral("getSpaces failed")));
    }

    // ---- the step chain --------------------------------------------------------

    void upgradeChain_data()
    {
        QTest::addColumn<QStringList>("fixtures");
        QTest::addColumn<QByteArray>("last");
        QTest::addColumn<bool>("fromMinor2");

        QTest::newRow("tables of 2.2.050")
            << QStringList{QStringLiteral("tables-2.2.050.sql"), QStringLiteral("rows.sql")} << QByteArray("2.2.050")
            << true;
        // A run that was interrupted after the schema changes repeats them.
        QTest::newRow("2.2.050 with the current tables") << QStringList{QStringLiteral("rows.sql")}
                                                         << QByteArray("2.2.050") << true;
        QTest::newRow("2.3.050") << QStringList{QStringLiteral("rows.sql")} << QByteArray("2.3.050") << false;
    }

    void upgradeChain()
    {
        QFETCH(QStringList, fixtures);
        QFETCH(QByteArray, last);
        QFETCH(bool, fromMinor2);

        const QString alpha = spaceFolder(QStringLiteral("Alpha"));
        const QString beta = spaceFolder(QStringLiteral("Beta"));
        QVERIFY(writeSpaceFolder(alpha, QStringLiteral("space-alpha"), 0, 1));
        QVERIFY(writeSpaceFolder(beta, QStringLiteral("space-beta"), 0, 2));
        QVERIFY(writeFile(m_Installation.programPath() + QStringLiteral("folderLinux.png"), "icon"));
        QVERIFY(writeFile(m_Installation.programPath() + QStringLiteral("folderLinuxReadOnly.png"), "read-only icon"));
        QVERIFY(fixtureDataFolder(fixtures));
        {
            // An option choice of the older revision's option file.
            QSettings options(optionFile(), QSettings::IniFormat);
            options.setValue(QStringLiteral("mysqld/max_connections"), 77);
        }
        QVERIFY(writeFile(markerFile(), last));
        QVERIFY(writeFile(updateFolder() + QStringLiteral("Korvalune-setup.run"), "installer"));
        QVERIFY(writeFile(updateFolder() + QStringLiteral(".partial"), "hidden"));
        QVERIFY(QDir().mkpath(updateFolder() + QStringLiteral("kept")));
        setPreference(QStringLiteral("GUI"), QStringLiteral("mainWindowGeometry"), QStringLiteral("old"));
        settings()->setBackupDBAtRevisionUpdate(true);

        CMessageCapture capture;
        quint32 code = CRevisionUpdates::eNoCode;
        bool done = false;
        {
            CRevisionUpdates updates;
            done = updates.executeVersionUpdate(false, &code);
            QVERIFY(updates.hasRevisionChanged());
        }
        QVERIFY2(done, criticals(capture).constData());
        QCOMPARE(code, quint32(CRevisionUpdates::eNoCode));
        QCOMPARE(readFile(markerFile()), QByteArray("2.3.108"));
        QVERIFY(QFileInfo::exists(backupArchive()));
        QVERIFY(settings()->getGroupValues(QStringLiteral("GUI")).isEmpty());
        QCOMPARE(QDir(updateFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("kept")});
        QVERIFY(!QFileInfo::exists(restoreMarker()));
        // The option file of a revision before 2.3 is written anew.
        QCOMPARE(QSettings(optionFile(), QSettings::IniFormat).value(QStringLiteral("mysqld/max_connections")).toInt() == 77,
                 !fromMinor2);

        QVERIFY(dataBase()->startUp());
        QCOMPARE(sql(QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_SET_NAME, IS_NULLABLE FROM "
                                    "INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = 'kl2' AND TABLE_NAME = 'tbl_file' "
                                    "AND COLUMN_NAME IN ('Path', 'Name') ORDER BY COLUMN_NAME")),
                 QStringLiteral("Name\ttext\tutf8mb4\tNO\nPath\ttext\tutf8mb4\tNO"));
        QCOMPARE(sql(QStringLiteral("SELECT INDEX_NAME, GROUP_CONCAT(CONCAT(COLUMN_NAME, IFNULL(CONCAT('(', SUB_PART, "
                                    "')'), '')) ORDER BY SEQ_IN_INDEX SEPARATOR ', ') FROM "
                                    "INFORMATION_SCHEMA.STATISTICS WHERE TABLE_SCHEMA = 'kl2' AND TABLE_NAME = "
                                    "'tbl_file' AND INDEX_NAME LIKE 'IndFile%' AND INDEX_NAME <> "
                                    "'IndFileSpaceIDGlobalID' GROUP BY INDEX_NAME ORDER BY INDEX_NAME")),
                 QStringLiteral("IndFilePathName\tPath(40), Name(20)\n"
                                "IndFileSpaceIDCreatedPathNameFlags\tSpaceID, Created, Name(20), Path(40), Flags\n"
                                "IndFileSpaceIDPathFlags\tSpaceID, Path(40), Flags\n"
                                "IndFileSpaceIDPathNameFlags\tSpaceID, Path(40), Name(20), Flags"));
        QCOMPARE(sql(QStringLiteral("SELECT t.COLUMN_TYPE, t.IS_NULLABLE, t.ORDINAL_POSITION - p.ORDINAL_POSITION FROM "
                                    "INFORMATION_SCHEMA.COLUMNS t, INFORMATION_SCHEMA.COLUMNS p WHERE t.TABLE_SCHEMA = "
                                    "'kl2' AND p.TABLE_SCHEMA = 'kl2' AND t.TABLE_NAME = p.TABLE_NAME AND "
                                    "((t.TABLE_NAME = 'tbl_version' AND t.COLUMN_NAME = 'ArchiveFingerprint' AND "
                                    "p.COLUMN_NAME = 'Fingerprint') OR (t.TABLE_NAME = 'tbl_space' AND t.COLUMN_NAME "
                                    "= 'RestoreID' AND p.COLUMN_NAME = 'DepotType')) ORDER BY t.TABLE_NAME")),
                 QStringLiteral("bigint(20) unsigned\tNO\t1\nvarbinary(32)\tYES\t1"));
        QCOMPARE(sql(QStringLiteral("SELECT IFNULL(COLUMN_DEFAULT, 'none') FROM INFORMATION_SCHEMA.COLUMNS WHERE "
                                    "TABLE_SCHEMA = 'kl2' AND TABLE_NAME = 'tbl_transferin' AND COLUMN_NAME = "
                                    "'Status'")),
                 QStringLiteral("none"));

        // The rows survive, with the changes of the steps that ran.
        QCOMPARE(sql(QStringLiteral("SELECT ID, SpaceName, SpaceRoot, RestoreID FROM tbl_space ORDER BY ID")),
                 QStringLiteral("1\tAlpha\t%1\t1\n2\tBeta\t%2\t1").arg(alpha, beta));
        QCOMPARE(sql(QStringLiteral("SELECT ID, Path, Name, CurrentVersionInFSID FROM tbl_file ORDER BY ID")),
                 fromMinor2 ? QStringLiteral("1\t\t/\t7\n2\t/\ta.txt\t4294967295\n3\t/\tb.txt\t4294967295\n"
                                             "4\t/\tc.txt\t10\n5\t\t/\t11\n6\t/Ordner/\tGrüße.txt\t4294967295")
                            : QStringLiteral("1\t\t/\t7\n2\t/\ta.txt\t8\n3\t/\tb.txt\t9\n"
                                             "4\t/\tc.txt\t10\n5\t\t/\t11\n6\t/Ordner/\tGrüße.txt\t12"));
        QCOMPARE(sql(QStringLiteral("SELECT GlobalID, Fingerprint FROM tbl_version ORDER BY ID")),
                 QStringLiteral("version-1\tprint-1\nversion-2\tprint-2"));
        QCOMPARE(sql(QStringLiteral("SELECT ID FROM tbl_eventin ORDER BY ID")),
                 fromMinor2 ? QStringLiteral("1\n5") : QStringLiteral("1\n2\n3\n4\n5"));
        QCOMPARE(sql(QStringLiteral("SELECT File, Status FROM tbl_transferin")), QStringLiteral("message-1\t5"));

        // The cookies carry the volume they lie on.
        for (const QString& folder : {alpha, beta}) {
            CSpaceCookie cookie;
            QVERIFY(readCookie(folder, folder == alpha ? QStringLiteral("space-alpha") : QStringLiteral("space-beta"),
                               cookie));
            QCOMPARE(cookie.getMajorVersion(), fromMinor2 ? 2u : (folder == alpha ? 1u : 2u));
            QCOMPARE(cookie.getSerialNumber(), fromMinor2 ? volumeSerial(folder) : quint64(0));
            QCOMPARE(cookie.getFileSystem(), QStringLiteral("ext4"));
            QCOMPARE(CRevisionUpdates().checkCookie(folder, cookie.getGlobalSpaceID()), fromMinor2);
        }
        // The decorations by the local member's right to change files.
        if (fromMinor2) {
            QVERIFY(readFile(alpha + QStringLiteral(".directory")).contains("/folderLinux.png"));
            QVERIFY(readFile(beta + QStringLiteral(".directory")).contains("/folderLinuxReadOnly.png"));
        } else {
            QVERIFY(!QFileInfo::exists(alpha + QStringLiteral(".directory")));
        }
    }

    void failedUpgrade_data()
    {
        QTest::addColumn<QString>("breakage");
        QTest::addColumn<bool>("backup");
        QTest::addColumn<QByteArray>("lastAfter");
        QTest::addColumn<QString>("logged");

        // Without the column that the restore id follows, step 2.3.001 fails
        // after 2.2.071 and 2.2.099 completed.
        QTest::newRow("adding the restore id fails")
            << "ALTER TABLE tbl_space DROP COLUMN DepotType;" << true << QByteArray("2.2.050")
            << "failed to alter table, add column tbl_space 'RestoreID'";
        QTest::newRow("a space folder without its cookie")
            << "cookie" << true << QByteArray("2.2.050") << "Could not update space-cookie!";
        // Nothing to put back: the marker keeps the last completed step.
        QTest::newRow("no backup") << "ALTER TABLE tbl_space DROP COLUMN DepotType;" << false << QByteArray("2.3.000")
                                   << "unable to restore db after update error, no backup available...";
    }

    void failedUpgrade()
    {
        QFETCH(QString, breakage);
        QFETCH(bool, backup);
        QFETCH(QByteArray, lastAfter);
        QFETCH(QString, logged);

        const QString alpha = spaceFolder(QStringLiteral("Alpha"));
        QVERIFY(writeSpaceFolder(alpha, QStringLiteral("space-alpha"), 0));
        QVERIFY(writeSpaceFolder(spaceFolder(QStringLiteral("Beta")), QStringLiteral("space-beta"), 0));
        if (breakage == QLatin1String("cookie"))
            QVERIFY(QFile::remove(cookieFile(alpha)));
        QString before;
        QVERIFY(fixtureDataFolder({QStringLiteral("tables-2.2.050.sql"), QStringLiteral("rows.sql")},
                                  breakage == QLatin1String("cookie") ? QString() : breakage, &before));
        QVERIFY(!before.startsWith(QLatin1String("error")));
        QVERIFY(writeFile(markerFile(), "2.2.050"));
        settings()->setBackupDBAtRevisionUpdate(backup);

        CMessageCapture capture;
        quint32 code = CRevisionUpdates::eNoCode;
        QVERIFY(!CRevisionUpdates().executeVersionUpdate(false, &code));
        settings()->setBackupDBAtRevisionUpdate(true);
        QCOMPARE(code, quint32(CRevisionUpdates::eRestartForUpdate));
        QVERIFY2(capture.contains(logged), criticals(capture).constData());
        QCOMPARE(readFile(markerFile()), lastAfter);
        QVERIFY(!QFileInfo::exists(restoreMarker()));

        // The data folder serves the server again, with the program's data as
        // before the upgrade when there was a backup.
        QVERIFY(dataBase()->startUp());
        if (backup) {
            QVERIFY(capture.contains(QStringLiteral("db successfully restored after update error...")));
            QCOMPARE(tableState(), before);
        } else {
            QVERIFY(tableState() != before);
            QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM tbl_eventin")), QStringLiteral("2"));
        }
    }
};

QTEST_GUILESS_MAIN(tst_CRevisionUpdates)
#include "tst_CRevisionUpdates.moc"
