#include <QtTest>

#include "CDBTestHelpers.h"
#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBDeviceEntry.h"
#include "dbapi/CDBScopedQuery.h"
#include "dbapi/CDBUserEntry.h"
#include "dbapi/CDBUserMetaEntry.h"
#include "dbapi/raiseDBExceptions.h"

namespace
{
CDBUserEntry member(quint32 space, const char* name, const QByteArray& globalID, quint32 status)
{
    CDBUserEntry user;
    user.m_SpaceID = space;
    user.m_UserName = QLatin1String(name);
    user.m_RegServerName = QStringLiteral("reg.example");
    user.m_RegServerUserID = 9u;
    user.m_GlobalID = globalID;
    user.m_UserType = 1u;
    user.m_UserStatus = status;
    return user;
}

CDBDeviceEntry device(quint32 space, quint32 userID, const QByteArray& globalID, quint32 status)
{
    CDBDeviceEntry entry;
    entry.m_SpaceID = space;
    entry.m_UserID = userID;
    entry.m_GlobalID = globalID;
    entry.m_DeviceStatus = status;
    return entry;
}

void setLockWait(CDBAPI& api)
{
    CDBScopedQuery scoped(api.getConnection());
    scoped.query().exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 0"));
}
} // namespace

// Members and devices: storing invited and joining members with their
// addresses, finding them, their leaving and removal, and the admin counts.
class tst_CDBAPIMemberOperations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }
    void init()
    {
        QVERIFY(m_Database.clearTables());
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_space (ID, SpaceName, SpaceOwner, LocalUser) "
                                                 "VALUES (1, 's', 0, 0), (2, 't', 0, 0)")));
    }

    void invitedByEmailThenJoining()
    {
        CDBAPI api(QStringLiteral("members"), QString());
        quint32 first = 0;
        quint32 second = 0;
        QVERIFY(api.inviteUserByEmail(1, QStringLiteral("eve@x"), QStringLiteral("reg.example"), 3, first));
        QVERIFY(api.inviteUserByEmail(1, QStringLiteral("eve@x"), QStringLiteral("reg.example"), 7, second));
        QCOMPARE(second, first);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*), MAX(UserStatus), MAX(UserType) FROM kl2.tbl_user")),
                 QStringLiteral("1\t1\t7"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT Type, Name, Value FROM kl2.tbl_usermeta")),
                 QStringLiteral("KL_STOREFORWARD\tSFEmail\teve@x"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT SpaceOwner FROM kl2.tbl_space WHERE ID = 1")),
                 QStringLiteral("0")); // invitations never make an owner

        // She joins: found through the address to clear, her row rewritten.
        quint32 joined = 0;
        QVERIFY(api.storeUserData(member(1, "eve", "EVE", 0), QStringLiteral("eve@home"), QStringLiteral("eve@x"),
                                  QString(), false, joined));
        QCOMPARE(joined, first);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT UserName, GlobalID, UserStatus FROM kl2.tbl_user")),
                 QStringLiteral("eve\tEVE\t0"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(Type, ':', Value) FROM kl2.tbl_usermeta")),
                 QStringLiteral("KL_USERPROFILE:eve@home"));
    }

    void newMemberBecomesOwnerOfASpaceWithout()
    {
        CDBAPI api(QStringLiteral("members"), QString());
        // A row of no space with the same names goes when the person is stored.
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_user (SpaceID, UserName, RegServerName) VALUES "
                                                 "(0, 'anna', 'reg.example')")));
        quint32 anna = 0;
        QVERIFY(api.storeUserData(member(1, "anna", "ANNA", 0), QStringLiteral("anna@x"), QString(), QString(), false,
                                  anna));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT SpaceOwner FROM kl2.tbl_space WHERE ID = 1")),
                 QString::number(anna));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_user WHERE SpaceID = 0")),
                 QStringLiteral("0"));
        quint32 bert = 0;
        QVERIFY(api.storeUserData(member(1, "bert", "BERT", 0), QString(), QString(), QString(), false, bert));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT SpaceOwner FROM kl2.tbl_space WHERE ID = 1")),
                 QString::number(anna));
        quint32 carl = 0;
        QVERIFY(api.inviteUserByRegServer(2, QStringLiteral("carl"), QStringLiteral("reg.example"), 1, carl));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT SpaceOwner FROM kl2.tbl_space WHERE ID = 2")),
                 QStringLiteral("0"));
    }

    // A step that does not succeed ends the storing: nothing is written
    // after it under a member ID that may name somebody else.
    void storingStopsAtTheFirstStepThatFails()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_user (ID, SpaceID, UserName, RegServerName, GlobalID, UserStatus) VALUES "
            "(5, 1, 'dan', 'reg.example', 'DAN', 1);"
            "INSERT INTO kl2.tbl_usermeta (UserID, SpaceID, Type, Name, Value) VALUES (5, 1, 'KL_STOREFORWARD', "
            "'SFEmail', 'dan@x'), (5, 1, 'KL_STOREFORWARD', 'SFEmail', 'dan@x')")));
        CDBAPI api(QStringLiteral("members"), QString());
        quint32 id = 0;
        QVERIFY(!api.storeUserData(member(1, "dan", "DAN", 0), QStringLiteral("dan@home"), QStringLiteral("dan@x"),
                                   QString(), false, id));
        QCOMPARE(id, 5u);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_usermeta WHERE Type = "
                                                   "'KL_USERPROFILE'")),
                 QStringLiteral("0"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT UserStatus FROM kl2.tbl_user")), QStringLiteral("1"));
    }

    void findingAMemberByHisIdentities()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_user (ID, SpaceID, UserName, RegServerName, GlobalID) VALUES "
            "(5, 1, 'anna', 'reg.example', 'ANNA'), (6, 1, '', 'reg.example', ''), (7, 2, 'anna', 'reg.example', "
            "'ANNA');"
            "INSERT INTO kl2.tbl_usermeta (UserID, SpaceID, Type, Name, Value) VALUES (5, 1, 'KL_USERPROFILE', "
            "'Email', 'anna@x'), (6, 1, 'KL_STOREFORWARD', 'SFEmail', 'eve@x')")));
        CDBAPI api(QStringLiteral("lookup"), QString());
        quint32 id = 0;
        QVERIFY(api.userExists(member(1, "", "ANNA", 0), QStringLiteral("anna@x"), QString(), QString(), id, false));
        QCOMPARE(id, 5u);
        QVERIFY(api.userExists(member(1, "", "", 0), QString(), QString(), QStringLiteral("eve@x"), id, true));
        QCOMPARE(id, 6u);
        QVERIFY(!api.userExists(member(1, "", "", 0), QStringLiteral("nobody@x"), QString(), QString(), id, false));
        auto* two = caught<Exceptions::CDBAPIException>([&] {
            api.userExists(member(1, "", "ANNA", 0), QString(), QStringLiteral("eve@x"), QString(), id, true);
        });
        QVERIFY(two);
        QCOMPARE(QString::fromLatin1(two->getSubException()), QStringLiteral("Multiple entries found."));
        QCOMPARE(two->getSecondaryErrorCode(), 203);
        delete two;
    }

    void lockingLookupHoldsTheMemberRow()
    {
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_user (ID, SpaceID, UserName, RegServerName, "
                                                 "GlobalID) VALUES (5, 1, 'anna', 'reg.example', 'ANNA')")));
        CDBAPI first(QStringLiteral("first"), QString());
        CDBAPI second(QStringLiteral("second"), QString());
        setLockWait(second);
        QVERIFY(first.getConnection().beginTransaction());
        quint32 id = 0;
        QVERIFY(first.userExists(member(1, "anna", "", 0), QString(), QString(), QString(), id, true));
        auto* blocked = caught<Exceptions::CDataBaseTransactionError>(
            [&] { second.updateUserEntryUserType(5, 1, 2047); });
        QVERIFY(blocked);
        QCOMPARE(blocked->getSecondaryErrorCode(), 1205);
        delete blocked;
        QVERIFY(first.getConnection().commitTransaction());
        QVERIFY(second.updateUserEntryUserType(5, 1, 2047));
    }

    void memberMetaValues()
    {
        CDBAPI api(QStringLiteral("meta"), QString());
        quint32 metaID = 0;
        QVERIFY(api.setUserMetaEntry(5, 1, QStringLiteral("KL_USERPROFILE"), QStringLiteral("Phone"),
                                     QStringLiteral("123"), metaID));
        QVERIFY(metaID != 0);
        quint32 again = 77;
        QVERIFY(api.setUserMetaEntry(5, 1, QStringLiteral("KL_USERPROFILE"), QStringLiteral("Phone"),
                                     QStringLiteral("123"), again));
        QCOMPARE(again, 77u);
        QList<CDBUserMetaEntry> entries;
        QVERIFY(api.getUserMetaEntriesBySpaceID(5, 1, entries));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().m_Value.toString(), QStringLiteral("123"));
        QVERIFY(api.setUserMetaEntry(5, 1, QStringLiteral("KL_USERPROFILE"), QStringLiteral("Phone"), QString(), again));
        QCOMPARE(again, 0u);
        QVERIFY(!api.getUserMetaEntriesBySpaceID(5, 1, entries));
        QCOMPARE(entries.size(), 1); // untouched
        QVERIFY(!api.deleteAllUserMetaEntriesBySpaceID(1));
    }

    void leavingAndRemoval()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_user (ID, SpaceID, UserName, GlobalID, UserStatus) VALUES (5, 1, 'anna', 'ANNA', 0);"
            "INSERT INTO kl2.tbl_device (ID, SpaceID, UserID, GlobalID, DeviceStatus) VALUES (1, 1, 5, 'D1', 0), "
            "(2, 1, 5, 'D2', 0)")));
        CDBAPI api(QStringLiteral("leave"), QString());
        int active = -1;
        QVERIFY(api.updateUserDataOnLeave(member(1, "anna", "ANNA", 4), device(1, 5, "D1", 4), active));
        QCOMPARE(active, 1);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(DeviceStatus ORDER BY ID) FROM kl2.tbl_device")),
                 QStringLiteral("4,0"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT UserStatus FROM kl2.tbl_user")), QStringLiteral("0"));
        QVERIFY(api.updateUserDataOnLeave(member(1, "anna", "ANNA", 5), device(1, 5, "", 5), active));
        QCOMPARE(active, 0);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(DeviceStatus ORDER BY ID) FROM kl2.tbl_device")),
                 QStringLiteral("5,5"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT UserStatus FROM kl2.tbl_user")), QStringLiteral("5"));
        QSqlQuery* list = api.getPreparedUserEntryQuery();
        QVERIFY(api.executeQuery(list));
        QCOMPARE(list->size(), 0); // removed members are not listed
    }

    void activeAdmins()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "UPDATE kl2.tbl_space SET LocalUser = 5, SyncStatus = 3 WHERE ID = 1;"
            "INSERT INTO kl2.tbl_user (ID, SpaceID, UserType, UserStatus) VALUES (5, 1, 2047, 0), (6, 1, 2047, 0), "
            "(7, 1, 2047, 4), (8, 1, 1, 0);"
            "INSERT INTO kl2.tbl_device (SpaceID, UserID, DeviceStatus, LastOnline) VALUES (1, 5, 0, 10), (1, 5, 0, "
            "30), (1, 6, 4, 20), (1, 7, 0, 0)")));
        CDBAPI api(QStringLiteral("admins"), QString());
        quint32 count = 0;
        quint32 type = 0;
        quint32 sync = 0;
        QVERIFY(api.hasActiveAdminsForSpaceLeave(1, 2047, count, type, sync));
        QCOMPARE(count, 2u); // two active devices of one active admin
        QCOMPARE(type, 2047u);
        QCOMPARE(sync, 3u);
        QVERIFY(api.hasActiveAdmins(1, 2047, count, type, sync));
        QCOMPARE(count, 2u); // two active admins
        QSqlQuery* one = api.getPreparedUserEntryByLocalID();
        one->bindValue(QStringLiteral(":uID"), 5u);
        one->bindValue(QStringLiteral(":uSpaceID"), 1u);
        QVERIFY(api.executeQuery(one));
        QVERIFY(one->next());
        QCOMPARE(one->value(9).toDouble(), 30.0);
        QVERIFY(m_Database.runSql(QStringLiteral("UPDATE kl2.tbl_user SET UserStatus = 4 WHERE ID = 5")));
        count = 99;
        QVERIFY(!api.hasActiveAdmins(1, 2047, count, type, sync));
        QCOMPARE(count, 99u);
    }

    void removedMembersRows_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("row"); // the member row afterwards, empty when gone
        QTest::newRow("active member known in another space")
            << QStringLiteral("INSERT INTO kl2.tbl_user (ID, SpaceID, UserName, RegServerName, GlobalID, UserStatus) "
                              "VALUES (5, 1, 'anna', 'r', 'ANNA', 0), (6, 2, 'anna', 'r', 'ANNA', 0)")
            << QStringLiteral("1\tanna\tANNA\t0");
        QTest::newRow("invitee known in another space")
            << QStringLiteral("INSERT INTO kl2.tbl_user (ID, SpaceID, UserName, RegServerName, GlobalID, UserStatus) "
                              "VALUES (5, 1, 'anna', 'r', 'ANNA', 2), (6, 2, 'anna', 'r', 'ANNA', 0)")
            << QString();
        QTest::newRow("known nowhere else")
            << QStringLiteral("INSERT INTO kl2.tbl_user (ID, SpaceID, UserName, RegServerName, GlobalID, UserStatus, "
                              "UserType) VALUES (5, 1, 'anna', 'r', 'ANNA', 0, 7)")
            << QStringLiteral("0\tanna\t\t0");
        QTest::newRow("invited by address only")
            << QStringLiteral("INSERT INTO kl2.tbl_user (ID, SpaceID, UserName, RegServerName, GlobalID, UserStatus) "
                              "VALUES (5, 1, '', 'r', '', 1)")
            << QString();
    }

    void removedMembersRows()
    {
        QFETCH(QString, sql);
        QFETCH(QString, row);
        QVERIFY(m_Database.runSql(sql + QStringLiteral(";INSERT INTO kl2.tbl_usermeta (UserID, SpaceID, Type, Name, "
                                                       "Value) VALUES (5, 1, 'KL_USERPROFILE', 'Email', 'a@x')")));
        CDBAPI api(QStringLiteral("remove"), QString());
        QVERIFY(api.deleteInactiveUser(1, 5));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT SpaceID, UserName, GlobalID, UserStatus FROM kl2.tbl_user "
                                                   "WHERE ID = 5")),
                 row);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_usermeta")), QStringLiteral("0"));
        QVERIFY(!api.deleteInactiveUser(1, 99));
    }

    void namesAndRights()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "UPDATE kl2.tbl_space SET GlobalID = 'SPACE' WHERE ID = 1;"
            "INSERT INTO kl2.tbl_user (ID, SpaceID, UserName, RegServerName, GlobalID) VALUES (5, 1, 'anna', 'r', "
            "'ANNA');"
            "INSERT INTO kl2.tbl_device (SpaceID, UserID, GlobalID) VALUES (1, 5, 'D1')")));
        CDBAPI api(QStringLiteral("names"), QString());
        QString name;
        QVERIFY(api.getUserNameByGlobalDeviceID(1, "D1", name));
        QCOMPARE(name, QStringLiteral("anna"));
        auto* missing = caught<Exceptions::CDBAPIException>([&] { api.getUserNameByGlobalDeviceID(2, "D1", name); });
        QVERIFY(missing);
        QCOMPARE(missing->getSecondaryErrorCode(), 205);
        delete missing;
        QVERIFY(name.isEmpty());
        missing = caught<Exceptions::CDBAPIException>([&] { api.updateUserEntryUserType(5, 2, 1); });
        QVERIFY(missing);
        QCOMPARE(missing->getSecondaryErrorCode(), 205);
        delete missing;
        QString user = QStringLiteral("kept");
        QString reg;
        QString global;
        QString space;
        QVERIFY(api.getUserInfoBySpaceIDAndUserID(2, 5, user, reg, global, space));
        QCOMPARE(user, QStringLiteral("kept"));
        QVERIFY(api.getUserInfoBySpaceIDAndUserID(1, 5, user, reg, global, space));
        QCOMPARE(QStringList({user, reg, global, space}),
                 QStringList({QStringLiteral("anna"), QStringLiteral("r"), QStringLiteral("ANNA"),
                              QStringLiteral("SPACE")}));
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBAPIMemberOperations)
#include "tst_CDBAPIMemberOperations.moc"
