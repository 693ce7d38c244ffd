#include <QtTest>

#include "CDBTestHelpers.h"
#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBEventInEntry.h"
#include "dbapi/CDBNotificationMessageEntry.h"
#include "dbapi/CDBUserEntry.h"
#include "dbapi/CInvitationEntry.h"
#include "dbapi/raiseDBExceptions.h"

class tst_CDBAPIMembersQueues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }
    void init() { QVERIFY(m_Database.clearTables()); }

    void keyRows()
    {
        CDBAPI api(QStringLiteral("keys"), QString());
        QVERIFY(!api.keyExists(QStringLiteral("dev")));
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_key (DeviceName) VALUES ('dev')")));
        QVERIFY(api.keyExists(QStringLiteral("dev")));
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_key (DeviceName) VALUES ('dev')")));
        try {
            api.keyExists(QStringLiteral("dev"));
            QFAIL("no exception");
        } catch (Exceptions::CDBAPIException* exception) {
            QCOMPARE(exception->getPrimaryErrorCode(), 20);
            QCOMPARE(QString::fromLatin1(exception->getSubException()), QStringLiteral("Multiple entries found."));
            delete exception;
        }
    }

    void memberKnownElsewhere_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("exists");
        QTest::newRow("own row only") << "" << "a@x" << false;
        QTest::newRow("same global ID elsewhere") << "INSERT INTO kl2.tbl_user (ID, SpaceID, GlobalID) VALUES (2, 2, 'U')"
                                                  << "a@x" << true;
        QTest::newRow("same e-mail") << "INSERT INTO kl2.tbl_usermeta (UserID, SpaceID, Type, Name, Value) VALUES "
                                        "(3, 2, 'KL_USERPROFILE', 'Email', 'a@x')"
                                     << "a@x" << true;
        QTest::newRow("empty e-mail never matches") << "INSERT INTO kl2.tbl_usermeta (UserID, SpaceID, Type, Name, "
                                                       "Value) VALUES (3, 2, 'KL_STOREFORWARD', 'SFEmail', '')"
                                                    << "" << false;
    }

    void memberKnownElsewhere()
    {
        QFETCH(QString, rows);
        QFETCH(QString, email);
        QFETCH(bool, exists);
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_user (ID, SpaceID, UserName, RegServerName, "
                                                 "GlobalID) VALUES (1, 1, 'anna', 'reg', 'U')")));
        if (!rows.isEmpty())
            QVERIFY(m_Database.runSql(rows));
        CDBAPI api(QStringLiteral("members"), QString());
        CDBUserEntry user;
        user.m_ID = 1u;
        user.m_GlobalID = QByteArray("U");
        user.m_UserName = QStringLiteral("anna");
        user.m_RegServerName = QStringLiteral("reg");
        QCOMPARE(api.userExistsInAllSpaces(user, email), exists);
    }

    void memberStatusAndMeta()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_user (ID, SpaceID, UserName, RegServerName, UserStatus, FirstName, Email) VALUES "
            "(1, 1, 'anna', 'reg', 0, 'Anna', ''), (2, 1, 'bert', 'reg', 2, NULL, 'b@x'), (3, 0, 'anna', 'reg', 5, "
            "NULL, NULL); INSERT INTO kl2.tbl_usermeta (UserID, SpaceID, Type, Name, Value) VALUES "
            "(1, 1, 'T', 'N', 'v'), (1, 1, 'T', 'N', 'w')")));
        CDBAPI api(QStringLiteral("members"), QString());
        CDBUserEntry anna;
        anna.m_SpaceID = 1u;
        anna.m_UserName = QStringLiteral("anna");
        anna.m_RegServerName = QStringLiteral("reg");
        anna.m_UserStatus = 3u;
        QVERIFY(api.updateUserStatusByUserNameExceptActive(anna)); // an active member stays active
        QCOMPARE(single(m_Database, QStringLiteral("SELECT UserStatus FROM kl2.tbl_user WHERE ID = 1")), QStringLiteral("0"));
        QVERIFY(api.deleteZeroSpaceUsers(anna));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_user WHERE SpaceID = 0")), QStringLiteral("0"));
        QVERIFY(!api.deleteUserMetaEntry(1, 1, QStringLiteral("T"), QStringLiteral("N"))); // two rows went
        QVERIFY(api.deleteUserMetaEntry(1, 1, QStringLiteral("T"), QStringLiteral("N"))); // none left
        QVERIFY(api.migrateUserProfiles());
        QVERIFY(api.migrateUserProfiles()); // a second run adds nothing
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(CONCAT(UserID, Name, Value) ORDER BY UserID) "
                                                   "FROM kl2.tbl_usermeta")),
                 QStringLiteral("1FirstnameAnna,2Emailb@x"));
    }

    void incomingEventsInOrder()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_eventin (ID, SpaceID, EventStatus, Event) VALUES (5, 1, 2, 'e5'), (3, 1, 1, 'e3'),"
            "(4, 1, 0, 'e4'), (6, 1, 6, 'e6'), (7, 2, 1, 'e7')")));
        CDBAPI api(QStringLiteral("events"), QString());
        QList<CDBEventInEntry> events;
        events.append(CDBEventInEntry());
        QVERIFY(api.getEventsInBySpaceAndStatus(1, events));
        QCOMPARE(events.size(), 3);
        QCOMPARE(events.at(1).m_ID.toUInt(), 3u);
        QCOMPARE(events.at(2).m_Event.toByteArray(), QByteArray("e5"));
        QList<CDBEventInEntry> all;
        QVERIFY(api.getAllEventsIn(all));
        QCOMPARE(all.size(), 3);
        QVERIFY(api.updateEventStatusIn(1, 7));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(EventStatus ORDER BY ID) FROM kl2.tbl_eventin WHERE SpaceID = 1")),
                 QStringLiteral("7,0,7,7"));
        QVERIFY(api.deleteEventsInByState(1, 7));
        QVERIFY(api.deleteEventOut(1, 99)); // nothing matched is no failure
    }

    void notificationsAndHistory()
    {
        CDBAPI api(QStringLiteral("notes"), QString());
        CDBNotificationMessageEntry message;
        message.m_SpaceID = 1u;
        message.m_FileID = 2u;
        message.m_Type = 1u;
        message.m_Receivers = QStringLiteral("a;b");
        quint32 first = 0;
        quint32 second = 0;
        QVERIFY(api.insertNotificationMessageEntry(message, first));
        QVERIFY(api.insertNotificationMessageEntry(message, second));
        QVERIFY(first != second);
        QVERIFY(!api.deleteNotificationMessagesByVersionID(1, 9));
        QVERIFY(api.deleteNotificationMessagesByFileID(1, 2));

        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_history (ID, SpaceID, Type, FileID, VersionID, Flags) VALUES (1, 1, 1, 2, 3, 8), "
            "(2, 1, 2, 2, 4, 0)")));
        QVERIFY(!api.resetHistoryEntriesByVersionID(1, 2, 99));
        QVERIFY(api.resetHistoryEntriesByVersionID(1, 2, 3));
        QVERIFY(api.resetHistoryEntriesByFileID(1, 2));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_history WHERE FileID IS NULL AND "
                                                   "VersionID IS NULL AND Flags IN (0, 8)")),
                 QStringLiteral("2"));
    }

    void secondIdenticalHistoryEntryIsRejected_data()
    {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("values");
        QTest::newRow("every column set") << "CreatorID, Type, CreationTime, FileID, VersionID" << "'D1', 3, 5, 7, 9";
        QTest::newRow("no creator") << "Type, CreationTime, FileID, VersionID" << "3, 5, 7, 9";
        QTest::newRow("no type") << "CreatorID, CreationTime, FileID, VersionID" << "'D1', 5, 7, 9";
        QTest::newRow("no time") << "CreatorID, Type, FileID, VersionID" << "'D1', 3, 7, 9";
        QTest::newRow("no file or version") << "CreatorID, Type, CreationTime" << "'D1', 3, 5";
        QTest::newRow("nothing but the space") << "Flags" << "0";
    }

    void secondIdenticalHistoryEntryIsRejected()
    {
        QFETCH(QString, columns);
        QFETCH(QString, values);
        const QString insert =
            QStringLiteral("INSERT INTO kl2.tbl_history (SpaceID, %1) VALUES (1, %2)").arg(columns, values);
        QVERIFY(m_Database.runSql(insert));
        QVERIFY(!m_Database.runSql(insert));
        // A NULL is no wildcard either: the entry with a value next to it stays apart.
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_history (SpaceID, CreatorID, Type, CreationTime, "
                                                 "FileID, VersionID) VALUES (1, '', 0, 0, 0, 0)")));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_history")), QStringLiteral("2"));
    }

    void detachedHistoryEntriesStayApart()
    {
        // Two entries of one moment, about two files that are both deleted later.
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_history (SpaceID, CreatorID, Type, CreationTime, FileID, VersionID) VALUES "
            "(1, 'D1', 3, 5, 7, 70), (1, 'D1', 3, 5, 8, 80)")));
        CDBAPI api(QStringLiteral("history"), QString());
        QVERIFY(api.resetHistoryEntriesByVersionID(1, 7, 70));
        QVERIFY(api.resetHistoryEntriesByFileID(1, 7));
        QVERIFY(api.resetHistoryEntriesByFileID(1, 8));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_history WHERE FileID IS NULL AND "
                                                   "VersionID IS NULL")),
                 QStringLiteral("2"));
    }

    void invitationsNewestFirst()
    {
        CDBAPI api(QStringLiteral("invitations"), QString());
        QList<CInvitationEntry*> invitations;
        QVERIFY(!api.getInvitations(invitations, {}));
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_invitation (ID, Type, SpaceName, Created) VALUES (1, 1, 'old', '2020-01-01'), "
            "(2, 15, 'new', '2021-01-01'), (3, 2, 'mid', '2020-06-01')")));
        QVERIFY(api.getInvitations(invitations, {}));
        QCOMPARE(invitations.size(), 3);
        QCOMPARE(invitations.first()->m_SpaceName.toString(), QStringLiteral("new"));
        QCOMPARE(invitations.first()->m_Type.value<EInvitationType>(), eInvitationInviteEncrypted);
        QVERIFY(invitations.first()->m_PutOnHold.isNull());
        qDeleteAll(invitations);
        invitations.clear();
        QVERIFY(api.getInvitations(invitations, {eInvitationEmailChanged}));
        QVERIFY(invitations.isEmpty());
        QVERIFY(api.setPollInterval(60));
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBAPIMembersQueues)
#include "tst_CDBAPIMembersQueues.moc"
