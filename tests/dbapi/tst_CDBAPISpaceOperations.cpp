#include <QtTest>

#include "CDBTestHelpers.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBNotificationMessageEntry.h"
#include "dbapi/CDBSpaceSecrets.h"
#include "dbapi/raiseDBExceptions.h"

namespace
{
bool createSpace(CDBAPI& api, const QString& name, const QString& root, const QByteArray& globalID, quint32& spaceID,
                 quint32& rootID, quint32 spaceVersion = 1000)
{
    return api.createSpaceWithRoot(name, name, name, QStringLiteral("dav://depot/") + name, globalID, root,
                                   globalID + "-ROOT", QByteArray("0123456789abcdef0123456789ABCDEF"), 3, "DEPOT",
                                   "encrypted user", "encrypted password", spaceID, rootID, spaceVersion, 1, 60, 3,
                                   QStringLiteral("MARKER"), 5, 1);
}
} // namespace

// Spaces: the space row with its root entry, the file counters, single
// attributes and listings; and the notification, invitation and history rows.
class tst_CDBAPISpaceOperations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        CDBSpaceSecrets::setAccountName(QStringLiteral("anna"));
    }
    void cleanupTestCase() { m_Database.stop(); }
    void init() { QVERIFY(m_Database.clearTables()); }

    void spaceWithItsRoot_data()
    {
        QTest::addColumn<quint32>("version");
        QTest::addColumn<quint32>("stored");
        QTest::newRow("0") << 0u << 1000u;
        QTest::newRow("999") << 999u << 1000u;
        QTest::newRow("1000") << 1000u << 1000u;
        QTest::newRow("1234") << 1234u << 1234u;
    }

    void spaceWithItsRoot()
    {
        QFETCH(quint32, version);
        QFETCH(quint32, stored);
        CDBAPI api(QStringLiteral("spaces"), QString());
        quint32 spaceID = 0;
        quint32 rootID = 0;
        QVERIFY(createSpace(api, QStringLiteral("Team"), QStringLiteral("/home/u/Team"), "SPACE", spaceID, rootID,
                            version));
        QVERIFY(spaceID != 0 && rootID != 0);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT SpaceVersion, LocalUser, SpaceOwner, TransferEnabled, "
                                                   "SpaceStatus, Deleted, RestoreID, IFNULL(LogPosition, 'null'), "
                                                   "LastSuccess = LastFailure FROM kl2.tbl_space WHERE ID = %1")
                                    .arg(spaceID)),
                 QStringLiteral("%1\t0\t0\t1\t0\t0\t1\tnull\t1").arg(stored));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT ID, SpaceID, Path, Name, Flags, FSID, CreatorID, GlobalID "
                                                   "FROM kl2.tbl_file")),
                 QStringLiteral("%1\t%2\t\t/\t1\t0\t00000000000000000000000000000000\tSPACE-ROOT")
                     .arg(rootID)
                     .arg(spaceID));
        // The root entry and the space row carry the one moment of creation.
        const QStringList moments =
            single(m_Database, QStringLiteral("SELECT f.Created DIV 1000, s.LastSuccess FROM kl2.tbl_file f, "
                                              "kl2.tbl_space s"))
                .split(QLatin1Char('\t'));
        QCOMPARE(moments.size(), 2);
        QDateTime lastSuccess = QDateTime::fromString(moments.at(1), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        lastSuccess.setTimeSpec(Qt::UTC);
        QCOMPARE(moments.at(0).toLongLong(), lastSuccess.toSecsSinceEpoch());
    }

    void knownSpaceIsRefusedAndLeavesNothing()
    {
        CDBAPI api(QStringLiteral("spaces"), QString());
        quint32 spaceID = 0;
        quint32 rootID = 0;
        QVERIFY(createSpace(api, QStringLiteral("Team"), QStringLiteral("/home/u/Team"), "SPACE", spaceID, rootID));
        struct TCase
        {
            const char* name;
            const char* root;
            QByteArray globalID;
        } refused[] = {{"Team", "/home/u/Team", "OTHER"}, {"New", "/home/u/New", "SPACE"}};
        for (const TCase& known : refused) {
            auto* failure = caught<Exceptions::CDBAPIException>([&] {
                createSpace(api, QLatin1String(known.name), QLatin1String(known.root), known.globalID, spaceID, rootID);
            });
            QVERIFY(failure);
            QCOMPARE(QString::fromLatin1(failure->getSubException()), QStringLiteral("Space already exists in Database"));
            QCOMPARE(failure->getPrimaryErrorCode(), -1);
            QCOMPARE(QString::fromLocal8Bit(failure->getDetails()),
                     QStringLiteral("[%1]\nSpace %2 %2 dav://depot/%2")
                         .arg(api.getConnection().getConnectionName(), QLatin1String(known.name)));
            delete failure;
        }
        QCOMPARE(single(m_Database, QStringLiteral("SELECT (SELECT COUNT(*) FROM kl2.tbl_space), (SELECT COUNT(*) "
                                                   "FROM kl2.tbl_file)")),
                 QStringLiteral("1\t1"));
        QVERIFY(!api.getConnection().isInTransaction());
        // The same name under another root is another space.
        QVERIFY(createSpace(api, QStringLiteral("Team"), QStringLiteral("/media/Team"), "SECOND", spaceID, rootID));
        quint32 found = 0;
        QVERIFY(api.spaceExists(QString(), QString(), QString(), "SECOND", found, false));
        QCOMPARE(found, spaceID);
        auto* twoRows = caught<Exceptions::CDBAPIException>([&] {
            api.spaceExists(QStringLiteral("Team"), QStringLiteral("/media/Team"), QString(), "SPACE", found, true);
        });
        QVERIFY(twoRows);
        QCOMPARE(QString::fromLatin1(twoRows->getSubException()), QStringLiteral("Multiple entries found."));
        delete twoRows;
    }

    void secondRootEntryIsAConcurrentInsertion()
    {
        CDBAPI api(QStringLiteral("roots"), QString());
        quint32 spaceID = 0;
        quint32 rootID = 0;
        QVERIFY(createSpace(api, QStringLiteral("Team"), QStringLiteral("/t"), "SPACE", spaceID, rootID));
        quint32 second = 0;
        auto* failure = caught<Exceptions::CDBAPIException>(
            [&] { api.createRoot(spaceID, "OTHER-ROOT", QDateTime::currentDateTimeUtc(), second); });
        QVERIFY(failure);
        QCOMPARE(failure->getPrimaryErrorCode(), 30);
        QCOMPARE(failure->getSecondaryErrorCode(), 301);
        QVERIFY(failure->getCause());
        QCOMPARE(QString::fromLatin1(failure->getCause()->getSubException()), QStringLiteral("Unexpected row count."));
        delete failure;
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_file")), QStringLiteral("1"));
        // Two roots already: the first read fails, nothing is inserted.
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_file (SpaceID, Path, Name, Flags, GlobalID) "
                                                 "VALUES (%1, '', '/', 1, 'R2')")
                                      .arg(spaceID)));
        failure = caught<Exceptions::CDBAPIException>(
            [&] { api.createRoot(spaceID, "R3", QDateTime::currentDateTimeUtc(), second); });
        QVERIFY(failure);
        QCOMPARE(QString::fromLatin1(failure->getSubException()), QStringLiteral("Unexpected row count."));
        delete failure;
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_file")), QStringLiteral("2"));
        // A space without a root gets one, created in milliseconds.
        QVERIFY(api.createRoot(77, "R77", QDateTime(QDate(1970, 1, 1), QTime(0, 0, 1, 250), Qt::UTC), second));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT Created FROM kl2.tbl_file WHERE ID = %1").arg(second)),
                 QStringLiteral("1250"));
    }

    void spaceListing()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_space (ID, SpaceName, Priority, LocalUser) VALUES (1, 'a', 2, 11), (2, 'b', 1, 12), "
            "(3, 'c', 2, 13), (4, 'no root', 0, 14), (5, 'no member', 0, 99);"
            "INSERT INTO kl2.tbl_user (ID, SpaceID, UserType) VALUES (11, 1, 2047), (12, 2, 1), (13, 3, 1), "
            "(14, 4, 1);"
            "INSERT INTO kl2.tbl_file (SpaceID, Path, Name, Flags) VALUES (1, '', '/', 1), (2, '', '/', 1), (3, '', "
            "'/', 1), (5, '', '/', 1);"
            "INSERT INTO kl2.tbl_spacemeta (SpaceID, Type, Name, Value) VALUES (1, 'KL2_INTERNAL_HOST', 'DEPOT_ID', "
            "'D1'), (1, 'KL2_INTERNAL_HOST', 'DEPOT_DISC_USED', '77')")));
        CDBAPI api(QStringLiteral("listing"), QString());
        QSqlQuery* query = api.getPreparedSpacesEntryQuery();
        QVERIFY(api.executeQuery(query));
        QStringList rows;
        while (query->next()) {
            rows << QStringLiteral("%1:%2:%3:%4").arg(query->value(0).toString(), query->value(31).toString(),
                                                      query->value(33).isNull() ? QStringLiteral("null")
                                                                                : query->value(33).toString(),
                                                      query->value(37).toString());
        }
        QCOMPARE(rows, QStringList({QStringLiteral("2:1:null:"), QStringLiteral("3:1:null:"),
                                    QStringLiteral("1:2047:D1:77")}));
        QSqlQuery* ids = api.getPreparedSpaceIDsEntryQuery();
        QVERIFY(api.executeQuery(ids));
        QCOMPARE(ids->size(), 4);
    }

    void fileCountersAreCachedUntilTheNumberChanges()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, CurrentVersionID) VALUES (1, 1, '/', 'a', 0, "
            "11), (2, 1, '/', 'b', 4, 21), (3, 1, '/', 'c', 0, 31), (4, 1, '/', 'd', 1, NULL), (5, 1, '/', 'e', 3, "
            "NULL);"
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, Size) VALUES (11, 1, 1, 100), (12, 1, 1, 1000), "
            "(21, 1, 2, 20), (31, 1, 3, 3)")));
        CDBAPI api(QStringLiteral("counters"), QString());
        quint32 count = 0;
        quint64 size = 0;
        QVERIFY(api.getSpaceDetails(1, count, size));
        QCOMPARE(count, 3u);
        QCOMPARE(size, quint64(123));
        const QString meta = QStringLiteral("SELECT GROUP_CONCAT(Name, '=', Value ORDER BY Name) FROM kl2.tbl_spacemeta "
                                            "WHERE Type = 'KL2_INTERNAL'");
        QCOMPARE(single(m_Database, meta), QStringLiteral("SPACE_FILE_COUNT=3,SPACE_SUM_FILESYSTEM=123"));
        // Same number of files: the stored size comes back, nothing is summed.
        QVERIFY(m_Database.runSql(QStringLiteral("UPDATE kl2.tbl_version SET Size = 5000 WHERE ID = 31")));
        QVERIFY(api.getSpaceDetails(1, count, size));
        QCOMPARE(size, quint64(123));
        // One file to the trash: both pairs are recomputed.
        QVERIFY(api.trashFileEntry(1, QDateTime::currentDateTimeUtc()));
        QVERIFY(api.getSpaceDetails(1, count, size));
        QCOMPARE(count, 2u);
        QCOMPARE(size, quint64(5020));
        QVERIFY(api.getSpaceTrashDetails(1, count, size));
        QCOMPARE(count, 1u);
        QCOMPARE(size, quint64(1100)); // every version of the trashed file
        // An empty space: only the size is stored.
        QVERIFY(api.getSpaceDetails(9, count, size));
        QCOMPARE(count, 0u);
        QCOMPARE(size, quint64(0));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(Name, '=', Value) FROM kl2.tbl_spacemeta WHERE "
                                                   "SpaceID = 9")),
                 QStringLiteral("SPACE_SUM_FILESYSTEM=0"));
    }

    void attributesOfASpace()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_space (ID, SpaceName, SpaceRoot, SpaceOwner, LocalUser, MarkerID) VALUES (1, 's', "
            "'/r', 0, 0, 'M1');"
            "INSERT INTO kl2.tbl_user (ID, SpaceID, GlobalID) VALUES (5, 1, 'ANNA'), (6, 2, 'BERT'), (7, 1, 'CARL')")));
        CDBAPI api(QStringLiteral("attributes"), QString());
        api.setSpaceRootPath(1, QStringLiteral("/r")); // the stored value again
        api.setSpaceLocalName(1, QStringLiteral("Local"));
        auto* missing = caught<Exceptions::CDBAPIException>([&] { api.setSpaceRootPath(2, QStringLiteral("/x")); });
        QVERIFY(missing);
        QCOMPARE(missing->getSecondaryErrorCode(), 202);
        delete missing;

        // A member of another space, or none: a failure, and the columns stay 0.
        for (const char* unknown : {"BERT", "NOBODY"}) {
            auto* failure = caught<Exceptions::CDBAPIException>(
                [&] { api.updateOwnerInTblSpace(1, QLatin1String(unknown)); });
            QVERIFY(failure);
            QCOMPARE(failure->getSecondaryErrorCode(), 202);
            delete failure;
            failure = caught<Exceptions::CDBAPIException>([&] { api.updateUserInTblSpace(1, QLatin1String(unknown)); });
            QVERIFY(failure);
            delete failure;
        }
        QCOMPARE(single(m_Database, QStringLiteral("SELECT SpaceOwner, LocalUser FROM kl2.tbl_space")),
                 QStringLiteral("0\t0"));
        QVERIFY(api.updateOwnerInTblSpace(1, QStringLiteral("ANNA")));
        QVERIFY(api.updateUserInTblSpace(1, QStringLiteral("CARL")));
        auto* second = caught<Exceptions::CDBAPIException>([&] { api.updateOwnerInTblSpace(1, QStringLiteral("CARL")); });
        QVERIFY(second);
        delete second;
        QCOMPARE(single(m_Database, QStringLiteral("SELECT SpaceOwner, LocalUser, LocalName FROM kl2.tbl_space")),
                 QStringLiteral("5\t7\tLocal"));
        QCOMPARE(api.getGlobalUserIDBySpaceID(1), QStringLiteral("CARL"));
        QCOMPARE(api.getSpaceDataForTransfer(1), QStringLiteral("M1"));
        QCOMPARE(api.getSpaceDataForTransfer(2), QString());

        QString position = QStringLiteral("old");
        QVERIFY(api.getLogPosition(1, position));
        QVERIFY(position.isEmpty());
        QVERIFY(!api.getLogPosition(2, position));

        CMessageCapture capture;
        QVERIFY(api.updateSpaceDepotData(1, QStringLiteral("klp://host/"), 4, "depot-user", "depot-secret",
                                         QByteArray("DEPOT\0x", 7)));
        QVERIFY(!api.updateSpaceDepotData(2, QStringLiteral("klp://host/"), 4, "u", "p", "D"));
        const QString log = capture.messages().join(QLatin1Char('\n'));
        QVERIFY(!log.contains(QStringLiteral("depot-user")) && !log.contains(QStringLiteral("depot-secret")));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT URL, DepotType, DepotUserName, DepotGlobalID FROM "
                                                   "kl2.tbl_space")),
                 QStringLiteral("klp://host/\t4\tdepot-user\tDEPOT"));
    }

    void notificationMessagesAndInvitations()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_notificationmessage (ID, SpaceID, FileID, Status, Subject, Receivers) VALUES "
            "(1, 1, 3, 0, 'hello', 'a@x'), (2, 2, 3, 0, 'other', NULL);"
            "INSERT INTO kl2.tbl_invitation (ID, SpaceName) VALUES (4, 'Team')")));
        CDBAPI api(QStringLiteral("notifications"), QString());
        CDBNotificationMessageEntry entry;
        entry.m_Subject = QStringLiteral("kept");
        QVERIFY(!api.getNotificationMessageByID(1, 2, entry));
        QCOMPARE(entry.m_Subject.toString(), QStringLiteral("kept"));
        QVERIFY(api.getNotificationMessageByID(1, 1, entry));
        QCOMPARE(entry.m_Subject.toString(), QStringLiteral("hello"));
        QCOMPARE(entry.m_FileID.toUInt(), 3u);

        auto unchanged = [&](const std::function<void()>& body) {
            auto* failure = caught<Exceptions::CDBAPIException>(body);
            const bool reported = failure && failure->getSecondaryErrorCode() == 203;
            delete failure;
            return reported;
        };
        QVERIFY(unchanged([&] { api.updateNotificationMessageEntryStatus(1, 1, 0); }));
        QVERIFY(api.updateNotificationMessageEntryStatus(1, 1, 3));
        QVERIFY(unchanged([&] { api.updateNotificationMessageEntryReceivers(1, 1, QStringLiteral("a@x")); }));
        QVERIFY(api.updateNotificationMessageEntryReceivers(1, 1, QStringLiteral("b@x")));
        QVERIFY(unchanged([&] { api.updateNotificationMessageEntryReceivers(2, 2, QStringLiteral("c@x")); }));
        QVERIFY(api.deleteNotificationMessageByID(1, 1));
        QVERIFY(unchanged([&] { api.deleteNotificationMessageByID(1, 1); }));

        QVERIFY(api.updateInvitationSetPutOnHold(4, QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7))));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT PutOnHold FROM kl2.tbl_invitation")),
                 QStringLiteral("2021-03-04 05:06:07"));
        QVERIFY(unchanged([&] { api.updateInvitationSetPutOnHold(5, QDateTime::currentDateTime()); }));
        QVERIFY(api.deleteInvitation(4));
        QVERIFY(unchanged([&] { api.deleteInvitation(4); }));
    }

    void fileErrorMessagesInTheHistory_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("exists");
        const QString entry = QStringLiteral("INSERT INTO kl2.tbl_history (ID, SpaceID, Type, CreationTime) VALUES "
                                             "(1, 1, %1, 1), (2, 1, 54, 2);");
        QTest::newRow("both pairs on one entry")
            << entry.arg(54) +
                   QStringLiteral("INSERT INTO kl2.tbl_historymeta (HistoryID, SpaceID, Name, Value) VALUES (1, 1, "
                                  "'Path', '/a'), (1, 1, 'MsgTxt', 'locked')")
            << true;
        QTest::newRow("another message text")
            << entry.arg(54) +
                   QStringLiteral("INSERT INTO kl2.tbl_historymeta (HistoryID, SpaceID, Name, Value) VALUES (1, 1, "
                                  "'Path', '/a'), (1, 1, 'MsgTxt', 'full')")
            << false;
        QTest::newRow("pairs on two entries")
            << entry.arg(54) +
                   QStringLiteral("INSERT INTO kl2.tbl_historymeta (HistoryID, SpaceID, Name, Value) VALUES (1, 1, "
                                  "'Path', '/a'), (2, 1, 'MsgTxt', 'locked')")
            << false;
        QTest::newRow("another type")
            << entry.arg(55) +
                   QStringLiteral("INSERT INTO kl2.tbl_historymeta (HistoryID, SpaceID, Name, Value) VALUES (1, 1, "
                                  "'Path', '/a'), (1, 1, 'MsgTxt', 'locked')")
            << false;
    }

    void fileErrorMessagesInTheHistory()
    {
        QFETCH(QString, sql);
        QFETCH(bool, exists);
        QVERIFY(m_Database.runSql(sql));
        CDBAPI api(QStringLiteral("history"), QString());
        QCOMPARE(api.fsErrorMsgExistsInHistory(1, 54, QStringLiteral("Path"), QStringLiteral("/a"),
                                               QStringLiteral("MsgTxt"), QStringLiteral("locked")),
                 exists);
        QVERIFY(!api.fsErrorMsgExistsInHistory(2, 54, QStringLiteral("Path"), QStringLiteral("/a"),
                                               QStringLiteral("MsgTxt"), QStringLiteral("locked")));
    }

    void historyListsTheNewestWithAText()
    {
        QString sql = QStringLiteral("INSERT INTO kl2.tbl_space (ID, LocalName) VALUES (1, 'Team');");
        for (int id = 1; id <= 15; ++id) {
            sql += QStringLiteral("INSERT INTO kl2.tbl_history (ID, SpaceID, Type, CreationTime, Flags) VALUES (%1, 1, "
                                  "1, %2, %3);")
                       .arg(id)
                       .arg(id * 10)
                       .arg(id == 15 ? 12 : (id % 2 ? 8 : 9));
            if (id != 14)
                sql += QStringLiteral("INSERT INTO kl2.tbl_historymeta (HistoryID, SpaceID, Name, Value) VALUES (%1, 1, "
                                      "'MsgTxt', 'text %1');")
                           .arg(id);
        }
        QVERIFY(m_Database.runSql(sql));
        CDBAPI api(QStringLiteral("history"), QString());
        QSqlQuery* query = api.getPreparedHistoryMessages(10);
        QCOMPARE(api.getPreparedHistoryMessages(3), query);
        QVERIFY(query->lastQuery().contains(QStringLiteral("LIMIT 10")));
        QVERIFY(api.executeQuery(query));
        QList<int> ids;
        while (query->next()) {
            ids << query->value(0).toInt();
            QCOMPARE(query->value(2).toString(), QStringLiteral("Team"));
        }
        std::sort(ids.begin(), ids.end());
        // The ten newest of Flags 8 to 11 are 5 to 14 (15 has other Flags); 14 has no text.
        QCOMPARE(ids, (QList<int>{5, 6, 7, 8, 9, 10, 11, 12, 13}));
        QSqlQuery* fresh = api.getPreparedSelectHistoryNewEntrys();
        QVERIFY(api.executeQuery(fresh));
        QCOMPARE(fresh->size(), 7); // the odd IDs 1 to 13
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBAPISpaceOperations)
#include "tst_CDBAPISpaceOperations.moc"
