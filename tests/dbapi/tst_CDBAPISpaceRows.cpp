#include <QtTest>

#include "CDBTestHelpers.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBOriginalName.h"
#include "dbapi/CDBSpaceEntry.h"
#include "dbapi/CDBSpaceMetaEntry.h"
#include "dbapi/CDBSpaceSecrets.h"
#include "dbapi/raiseDBExceptions.h"

namespace
{
const QByteArray s_SpaceKey("0123456789abcdef0123456789ABCDEF");
const QString s_SpacePassword = QStringLiteral("p\u00e4ssw0rd");

CDBSpaceEntry space(const QString& name)
{
    CDBSpaceEntry entry;
    entry.m_SpaceName = name;
    entry.m_OriginalName = name;
    entry.m_LocalName = name;
    entry.m_URL = QStringLiteral("dav://depot/") + name + QLatin1Char('/');
    entry.m_GlobalID = name.toLatin1() + "GID";
    entry.m_LocalUser = 0u;
    entry.m_SpaceRoot = QStringLiteral("/home/u/") + name;
    entry.m_SpaceOwner = 0u;
    entry.m_PollInterval = 60u;
    entry.m_Priority = 3;
    entry.m_SpaceKey = s_SpaceKey;
    entry.m_SpacePassword = s_SpacePassword;
    entry.m_SpaceVersion = 1000u;
    entry.m_SpaceType = QStringLiteral("KL2");
    entry.m_TransferEnabled = 1u;
    entry.m_DownloadContent = 1u;
    entry.m_SyncStatus = 1u;
    entry.m_SpaceStatus = 0u;
    entry.m_SpaceError = 0u;
    entry.m_Deleted = 0u;
    entry.m_MarkerID = QStringLiteral("MARKER");
    entry.m_VersionCount = 5u;
    entry.m_DepotType = 3u;
    entry.m_DepotGlobalID = QStringLiteral("DEPOT");
    entry.m_DepotUserName = QByteArray("encrypted user");
    entry.m_DepotPassword = QByteArray("encrypted password");
    return entry;
}
} // namespace

// Space rows and their meta values. The space key and password never reach
// the database, or a log, in the clear.
class tst_CDBAPISpaceRows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        CDBSpaceSecrets::setAccountName(QStringLiteral("anna"));
    }
    void cleanupTestCase() { m_Database.stop(); }
    void init()
    {
        QVERIFY(m_Database.clearTables());
        CDBSpaceSecrets::setAccountName(QStringLiteral("anna"));
    }

    void insertedSpaceReadsBackWithItsSecretsEncryptedAtRest()
    {
        CDBAPI api(QStringLiteral("core"), QString());
        quint32 first = 0;
        quint32 second = 0;
        QVERIFY(api.insertSpace(space(QStringLiteral("Docs")), first));
        QVERIFY(api.insertSpace(space(QStringLiteral("Photos")), second));
        QVERIFY(first > 0 && second > first);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CONCAT_WS(',', SpaceName, URL, GlobalID, SpaceRoot, PollInterval, "
                                                   "Priority, SpaceVersion, MarkerID, VersionCount, DepotType, "
                                                   "DepotGlobalID, DepotUserName, RestoreID) FROM kl2.tbl_space WHERE ID = %1")
                                        .arg(first)),
                 QStringLiteral("Docs,dav://depot/Docs/,DocsGID,/home/u/Docs,60,3,1000,MARKER,5,3,DEPOT,encrypted user,1"));

        // At rest: neither the key nor the password, in any form the client would send.
        const QString keyHex = single(m_Database, QStringLiteral("SELECT HEX(SpaceKey) FROM kl2.tbl_space WHERE ID = %1").arg(first));
        const QString password = single(m_Database, QStringLiteral("SELECT SpacePassword FROM kl2.tbl_space WHERE ID = %1").arg(first));
        QVERIFY(!keyHex.isEmpty());
        QVERIFY(!keyHex.contains(QString::fromLatin1(s_SpaceKey.toHex().toUpper())));
        QVERIFY(!password.isEmpty());
        QVERIFY(!password.contains(QStringLiteral("ssw0rd")));

        // Rows without a root entry are not listed; with one, they are, decrypted.
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_file (ID, SpaceID, Name, Path, Flags) VALUES "
                                                 "(40, %1, '/', '', 1), (41, %2, '/', '', 1)")
                                      .arg(first)
                                      .arg(second)));
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_space (ID, SpaceName, Priority) VALUES (99, 'no root', 0)")));
        QList<CDBSpaceEntry> spaces;
        QList<quint32> roots;
        QVERIFY(api.getSpacesWithRoot(spaces, roots));
        QCOMPARE(spaces.size(), 2);
        // Equal priority: the newer space first.
        QCOMPARE(spaces.at(0).m_ID.toUInt(), second);
        QCOMPARE(roots, QList<quint32>({41u, 40u}));
        QCOMPARE(spaces.at(1).m_SpaceKey.toByteArray(), s_SpaceKey);
        QCOMPARE(spaces.at(1).m_SpacePassword.toString(), s_SpacePassword);
        QCOMPARE(spaces.at(1).m_DepotPassword.toByteArray(), QByteArray("encrypted password"));
        QCOMPARE(spaces.at(1).m_RestoreID.toULongLong(), quint64(1));

        // Another account cannot read them: the space stays listed, without secrets.
        CDBSpaceSecrets::setAccountName(QStringLiteral("bert"));
        CMessageCapture capture;
        spaces.clear();
        roots.clear();
        QVERIFY(api.getSpacesWithRoot(spaces, roots));
        QCOMPARE(spaces.size(), 2);
        QVERIFY(spaces.at(0).m_SpaceKey.isNull());
        QVERIFY(spaces.at(0).m_SpacePassword.isNull());
        QVERIFY(capture.contains(QStringLiteral("space secrets do not decrypt")));
    }

    void everyReadOfTheSecretsHandsThemOutPlain_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("plain");
        QTest::newRow("the account that stored them") << "anna" << true;
        QTest::newRow("another account") << "bert" << false;
    }

    void everyReadOfTheSecretsHandsThemOutPlain()
    {
        QFETCH(QString, account);
        QFETCH(bool, plain);
        CDBAPI api(QStringLiteral("core"), QString());
        quint32 id = 0;
        QVERIFY(api.insertSpace(space(QStringLiteral("Docs")), id));
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_file (SpaceID, Name, Path, Flags) VALUES (%1, "
                                                 "'/', '', 1); INSERT INTO kl2.tbl_user (ID, SpaceID) VALUES (7, %1); UPDATE "
                                                 "kl2.tbl_space SET LocalUser = 7")
                                      .arg(id)));
        CDBSpaceSecrets::setAccountName(account);
        CMessageCapture capture;
        const QVariant key = plain ? QVariant(s_SpaceKey) : QVariant();
        const QVariant password = plain ? QVariant(s_SpacePassword) : QVariant();

        QList<CDBSpaceEntry> spaces;
        QList<quint32> roots;
        QVERIFY(api.getSpacesWithRoot(spaces, roots));
        QCOMPARE(spaces.size(), 1);
        QCOMPARE(spaces.at(0).m_SpaceKey.toByteArray(), key.toByteArray());
        QCOMPARE(spaces.at(0).m_SpacePassword.toString(), password.toString());

        QList<QVariantList> rows;
        QVERIFY(api.getSpacesEntries(rows));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).at(0).toUInt(), id);
        QCOMPARE(rows.at(0).at(12).toByteArray(), key.toByteArray());
        QCOMPARE(rows.at(0).at(12).isNull(), !plain);
        QCOMPARE(rows.at(0).at(13).toString(), password.toString());

        QVariantList transfer;
        QVERIFY(api.getSpaceDataForTransfer(id, transfer));
        QCOMPARE(transfer.at(2).toByteArray(), key.toByteArray());
        QCOMPARE(transfer.at(2).isNull(), !plain);
        QCOMPARE(transfer.at(7).toString(), QStringLiteral("MARKER"));
        QVERIFY(!api.getSpaceDataForTransfer(id + 1, transfer));
        QCOMPARE(capture.contains(QStringLiteral("space secrets do not decrypt")), !plain);
    }

    void spaceWithoutSecretsOrAccount()
    {
        CDBAPI api(QStringLiteral("core"), QString());
        CDBSpaceEntry plain = space(QStringLiteral("Open"));
        plain.m_SpaceKey = QVariant(QVariant::ByteArray);
        plain.m_SpacePassword = QString(QLatin1String(""));
        quint32 id = 0;
        // Nothing to hide: no account is needed.
        CDBSpaceSecrets::setAccountName(QString());
        QVERIFY(api.insertSpace(plain, id));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CONCAT(ISNULL(SpaceKey), '/', ISNULL(SpacePassword), '/', SpacePassword) FROM "
                                                   "kl2.tbl_space WHERE ID = %1")
                                        .arg(id)),
                 QStringLiteral("1/0/"));
        // A key without an account to encrypt it for is refused, and no row is written.
        CMessageCapture capture;
        auto* exception = caught<Exceptions::CDBAPIException>([&] {
            api.insertSpace(space(QStringLiteral("Secret")), id);
        });
        QVERIFY(exception);
        QCOMPARE(QString::fromLatin1(exception->getSubException()), QStringLiteral("Failed to encrypt the space secrets."));
        delete exception;
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_space")), QStringLiteral("1"));
    }

    void failedInsertLogsNoSecret()
    {
        CDBAPI api(QStringLiteral("core"), QString());
        CDBSpaceEntry entry = space(QStringLiteral("Docs"));
        // Longer than the column takes: the server refuses the row.
        entry.m_GlobalID = QByteArray(300, 'G');
        CMessageCapture capture;
        quint32 id = 0;
        bool thrown = false;
        try {
            api.insertSpace(entry, id);
        } catch (CException* exception) {
            thrown = true;
            delete exception;
        }
        QVERIFY(thrown);
        const QString log = capture.messages().join(QLatin1Char('\n'));
        QVERIFY2(log.contains(QStringLiteral(":sSpaceKey")), qPrintable(log));
        QVERIFY(!log.contains(QString::fromLatin1(s_SpaceKey)));
        QVERIFY(!log.contains(QStringLiteral("ssw0rd")));
        QVERIFY(!log.contains(QStringLiteral("encrypted password")));
    }

    void originalNameIsOneURLSegment_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "Docs" << "Docs";
        QTest::newRow("blank and umlaut") << QStringLiteral("My D\u00f6cs") << "My%20D%C3%B6cs";
        QTest::newRow("path, query and fragment") << "a/../b?c#d" << "a%2F..%2Fb%3Fc%23d";
        // A "%" is a character of the name: encoded once, never decoded first.
        QTest::newRow("percent sequence") << "My%20Docs" << "My%2520Docs";
        QTest::newRow("literal %41") << "%41" << "%2541";
        QTest::newRow("dots inside") << "v1.2" << "v1.2";
        QTest::newRow("dot") << "." << "";
        QTest::newRow("dot dot") << ".." << "";
        QTest::newRow("encoded dot dot is a name") << "%2E%2e" << "%252E%252e";
    }

    void originalNameIsOneURLSegment()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        CDBAPI api(QStringLiteral("core"), QString());
        CDBSpaceEntry entry = space(QStringLiteral("Docs"));
        entry.m_OriginalName = name;
        quint32 id = 0;
        if (stored.isEmpty()) {
            CMessageCapture capture;
            auto* exception = caught<Exceptions::CDBAPIException>([&] { api.insertSpace(entry, id); });
            QVERIFY(exception);
            QCOMPARE(QString::fromLatin1(exception->getSubException()), QStringLiteral("Invalid original name of the space."));
            delete exception;
            QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_space")), QStringLiteral("0"));
            return;
        }
        QVERIFY(api.insertSpace(entry, id));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT OriginalName FROM kl2.tbl_space WHERE ID = %1").arg(id)), stored);
        QCOMPARE(CDBOriginalName::fromSegment(stored), name);
        // Read back as it was given.
        QVERIFY(m_Database.runSql(
            QStringLiteral("INSERT INTO kl2.tbl_file (SpaceID, Name, Path, Flags) VALUES (%1, '/', '', 1)").arg(id)));
        QList<CDBSpaceEntry> spaces;
        QList<quint32> roots;
        QVERIFY(api.getSpacesWithRoot(spaces, roots));
        QCOMPARE(spaces.size(), 1);
        QCOMPARE(spaces.at(0).m_OriginalName.toString(), name);

        // The depot update puts the depot URL, the segment and "/" together.
        QSqlQuery* depot = api.getPreparedUpdateSpaceURLAndDepotByGlobalIDQuery();
        depot->bindValue(QStringLiteral(":sURL"), QStringLiteral("dav://other/base/"));
        depot->bindValue(QStringLiteral(":sDepotType"), 4u);
        depot->bindValue(QStringLiteral(":sDepotUserName"), QByteArray("u"));
        depot->bindValue(QStringLiteral(":sDepotPassword"), QByteArray("p"));
        depot->bindValue(QStringLiteral(":sGlobalID"), entry.m_GlobalID);
        QVERIFY(api.executeQuery(depot));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT URL FROM kl2.tbl_space WHERE ID = %1").arg(id)),
                 QStringLiteral("dav://other/base/") + stored + QLatin1Char('/'));
    }

    void singleColumnUpdates()
    {
        CDBAPI api(QStringLiteral("core"), QString());
        quint32 id = 0;
        QVERIFY(api.insertSpace(space(QStringLiteral("Docs")), id));
        auto column = [&](const char* name) {
            return single(m_Database,
                          QStringLiteral("SELECT IFNULL(%1, 'NULL') FROM kl2.tbl_space WHERE ID = %2").arg(QLatin1String(name)).arg(id));
        };

        // The space version only rises.
        QSqlQuery* version = api.getPreparedSetSpaceVersionQuery();
        for (quint32 value : {999u, 1000u, 1001u}) {
            version->bindValue(QStringLiteral(":sID"), id);
            version->bindValue(QStringLiteral(":sSpaceVersion"), value);
            version->bindValue(QStringLiteral(":sSpaceVersion_1"), value);
            QVERIFY(api.executeQuery(version));
            QCOMPARE(api.getConnection().numRowsAffected(*version), value == 1001u ? 1 : 0);
        }
        QCOMPARE(column("SpaceVersion"), QStringLiteral("1001"));

        QVERIFY(api.setSpaceLogPosition(id, QStringLiteral("3_7")));
        QVERIFY(api.setSpaceLogPosition(id, QStringLiteral("3_7"))); // the row matches, unchanged
        QVERIFY(!api.setSpaceLogPosition(id + 100, QStringLiteral("3_7")));
        QCOMPARE(column("LogPosition"), QStringLiteral("3_7"));

        QVERIFY(api.updateSpaceSyncState(id, 0));
        QVERIFY(!api.updateSpaceSyncState(id + 100, 0));
        QCOMPARE(column("SyncStatus"), QStringLiteral("0"));

        // Unknown spaces change nothing and are no failure.
        QVERIFY(api.setSpaceDeleted(id + 100, 4));
        QVERIFY(api.setSpaceDeleted(id, 5));
        QCOMPARE(column("Deleted"), QStringLiteral("5"));
        QVERIFY(api.setRestoreID(id, Q_UINT64_C(5000000000)));
        QCOMPARE(column("RestoreID"), QStringLiteral("5000000000"));
        QVERIFY(api.deleteMarker(id));
        QVERIFY(api.deleteMarker(id));
        QCOMPARE(column("MarkerID"), QStringLiteral("NULL"));
    }

    void ownerExistsOnlyForARecordedOwner_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("exists");
        QTest::newRow("none yet") << "0" << false;
        QTest::newRow("NULL") << "NULL" << false;
        QTest::newRow("member 7") << "7" << true;
    }

    void ownerExistsOnlyForARecordedOwner()
    {
        QFETCH(QString, owner);
        QFETCH(bool, exists);
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_space (ID, SpaceOwner) VALUES (1, %1)").arg(owner)));
        CDBAPI api(QStringLiteral("core"), QString());
        QCOMPARE(api.ownerExists(1), exists);
        QVERIFY(!api.ownerExists(2));
    }

    void existenceByNameAndRootOrGlobalID()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_space (ID, SpaceName, SpaceRoot, GlobalID) VALUES (1, 'Docs', '/a', 'G1'), (2, 'Docs', "
            "'/b', 'G2')")));
        CDBAPI api(QStringLiteral("core"), QString());
        auto matches = [&api](const QString& name, const QString& root, const QByteArray& globalID) {
            QSqlQuery* query = api.getPreparedSpaceExists();
            query->bindValue(QStringLiteral(":sSpaceName"), name);
            query->bindValue(QStringLiteral(":sSpaceRoot"), root);
            query->bindValue(QStringLiteral(":sGlobalID"), globalID);
            QStringList found;
            if (api.executeQuery(query))
                while (query->next())
                    found << query->value(0).toString();
            return found.join(QLatin1Char(','));
        };
        QCOMPARE(matches(QStringLiteral("Docs"), QStringLiteral("/b"), "G9"), QStringLiteral("2"));
        QCOMPARE(matches(QStringLiteral("Docs"), QStringLiteral("/c"), "G1"), QStringLiteral("1"));
        QCOMPARE(matches(QStringLiteral("Docs"), QStringLiteral("/c"), "G9"), QString());
    }

    void metaValuesKeyedByTypeAndName()
    {
        CDBAPI api(QStringLiteral("LogPoller"), QString());
        CDBSpaceMetaEntry entry;
        entry.m_SpaceID = 1u;
        entry.m_Type = QByteArray("KL2_INTERNAL_HOST");
        entry.m_Name = QByteArray("SPACE_DISC");
        entry.m_Value = QStringLiteral("10");
        QVERIFY(!api.existsSpaceMetaEntry(entry));
        QVERIFY(api.updateSpaceMetaEntry(entry)); // inserted
        QVERIFY(api.updateSpaceMetaEntry(entry)); // the same value: matched, nothing inserted
        entry.m_Value = QStringLiteral("20");
        QVERIFY(api.updateSpaceMetaEntry(entry));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(Value) FROM kl2.tbl_spacemeta")), QStringLiteral("20"));
        QVERIFY(api.spaceMetaEntryValueExists(entry));
        QVERIFY(api.insertSpaceMetaEntry(entry));
        // Two rows of one key: both are updated, and the result says it was not one.
        QVERIFY(!api.spaceMetaEntryValueExists(entry));
        entry.m_Value = QStringLiteral("30");
        QVERIFY(!api.updateSpaceMetaEntry(entry));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(Value) FROM kl2.tbl_spacemeta")),
                 QStringLiteral("30,30"));
        QVERIFY(api.existsSpaceMetaEntry(entry));

        QString value = QStringLiteral("kept");
        QVERIFY(!api.getSpaceMetaEntryValue(2, QStringLiteral("KL2_INTERNAL_HOST"), QStringLiteral("SPACE_DISC"), value));
        QCOMPARE(value, QStringLiteral("kept"));
        QVERIFY(api.getSpaceMetaEntryValue(1, QStringLiteral("KL2_INTERNAL_HOST"), QStringLiteral("SPACE_DISC"), value));
        QCOMPARE(value, QStringLiteral("30"));

        CDBSpaceMetaEntry fileSystem;
        fileSystem.m_SpaceID = 1u;
        fileSystem.m_Type = QByteArray("KL2_INTERNAL_FILESYSTEM");
        fileSystem.m_Name = QByteArray("SPACE_FS");
        fileSystem.m_Value = QStringLiteral("vfat");
        QVERIFY(api.insertSpaceMetaEntry(fileSystem));
        QVERIFY(api.getSpaceFileSystemType(1, value));
        QCOMPARE(value, QStringLiteral("vfat"));

        QVERIFY(!api.deleteAllSpaceMetaEntriesByType(QStringLiteral("KL2_ERROR_FS")));
        QVERIFY(api.deleteSpaceMetaEntriesByValue(QStringLiteral("vfat")));
        QVERIFY(!api.deleteSpaceMetaEntriesByValue(QStringLiteral("vfat")));
        QVERIFY(api.deleteAllSpaceMetaEntriesByType(QStringLiteral("KL2_INTERNAL_HOST")));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_spacemeta")), QStringLiteral("0"));
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBAPISpaceRows)
#include "tst_CDBAPISpaceRows.moc"
