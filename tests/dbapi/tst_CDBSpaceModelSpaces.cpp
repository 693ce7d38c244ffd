#include <QtTest>

#include "CDBTestHelpers.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "dbapi/CDBConnection.h"
#include "dbapi/CDBSpaceEntry.h"
#include "dbapi/CDBSpaceModelAPI.h"
#include "dbapi/CDBSpaceSecrets.h"
#include "dbapi/CDeviceEntry.h"
#include "dbapi/CSpaceEntry.h"
#include "dbapi/CUserEntry.h"
#include "dbapi/CUserMetaEntry.h"
#include "dbapi/CUserModelEntry.h"

namespace
{
// Four spaces: 3 has no member row for its local user, 4 no root folder.
// Only space 2 has the host server's statistics.
const char* const s_Spaces =
    "INSERT INTO kl2.tbl_space (ID, SpaceName, Priority, LocalUser, RestoreID, DepotGlobalID) VALUES "
    "(1, 'one', 2, 11, 8589934597, 'D1'), (2, 'two', 1, 12, 1, 'D1'), (3, 'three', 1, 99, 1, 'D2'), "
    "(4, 'rootless', 0, 14, 1, 'D1');"
    "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags) VALUES (101, 1, '', '/', 1), (102, 2, '', '/', 1), "
    "(103, 3, '', '/', 1);"
    "INSERT INTO kl2.tbl_user (ID, SpaceID, UserName, UserType) VALUES (11, 1, 'a', 2047), (12, 2, 'b', 3), "
    "(14, 4, 'c', 1);"
    "INSERT INTO kl2.tbl_spacemeta (SpaceID, Type, Name, Value) VALUES "
    "(2, 'KL2_INTERNAL_HOST', 'SPACE_STATUS', '-7'), (2, 'KL2_INTERNAL_HOST', 'DEPOT_TRAFFIC_LIMIT', '5000000000'), "
    "(2, 'KL2_INTERNAL_HOST', 'DEPOT_TRAFFIC_USED', '2'), (2, 'KL2_INTERNAL_HOST', 'DEPOT_DISC_LIMIT', '3'), "
    "(2, 'KL2_INTERNAL_HOST', 'DEPOT_DISC_USED', '4'), (1, 'OTHER', 'SPACE_STATUS', '9')";

// Members of space 1 (local user 11): 13 is kicked, 15 has devices of
// several states, 16 none; the rows of tbl_usermeta and tbl_device are not
// in member order.
const char* const s_Members =
    "INSERT INTO kl2.tbl_space (ID, SpaceName, LocalUser) VALUES (1, 'one', 11);"
    "INSERT INTO kl2.tbl_user (ID, SpaceID, UserName, GlobalID, UserType, UserStatus) VALUES "
    "(11, 1, 'local', 'GL', 2047, 2), (13, 1, 'kicked', 'GK', 1, 5), (15, 1, 'three devices', 'G3', 3, 11), "
    "(16, 1, 'no device', 'G0', 1, 4);"
    "INSERT INTO kl2.tbl_device (ID, SpaceID, UserID, GlobalID, DeviceName, LastOnline, DeviceStatus) VALUES "
    "(1, 1, 15, 'D1', 'first', 10, 0), (2, 1, 11, 'DL', 'own', 5, 0), (3, 1, 15, 'D2', 'second', 30, 1), "
    "(4, 1, 13, 'DK', 'kicked', 1, 0), (5, 1, 15, 'D3', 'third', 20, 0);"
    "INSERT INTO kl2.tbl_usermeta (ID, UserID, SpaceID, Type, Name, Value) VALUES "
    "(1, 16, 1, 'KL_USERPROFILE', 'Email', 'n@x'), (2, 15, 1, 'KL_USERPROFILE', 'Email', 't@x'), "
    "(3, 13, 1, 'KL_USERPROFILE', 'Email', 'k@x'), (4, 15, 1, 'KL_USERPROFILE', 'Phone', '1')";

QList<quint32> idsOf(const QList<CSpaceEntry*>& spaces)
{
    QList<quint32> ids;
    for (const CSpaceEntry* space : spaces)
        ids.append(space->getEntrySpaceID());
    return ids;
}

QByteArray storedForm(const QByteArray& plain)
{
    QVariant stored;
    CDBSpaceSecrets().encryptKey(QVariant(plain), stored);
    return stored.toByteArray();
}

void release(QList<CUserModelEntry>& users)
{
    for (CUserModelEntry& user : users) {
        delete user.user;
        qDeleteAll(user.metaEntries);
        qDeleteAll(user.deviceEntries);
    }
    users.clear();
}
} // namespace

// The spaces, depots and members the views and the core read.
class tst_CDBSpaceModelSpaces : public QObject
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

    void spaceReads_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QList<quint32>>("ids");
        QTest::newRow("with the local user") << "getSpaces" << QList<quint32>{2, 1};
        QTest::newRow("without user info") << "getSpacesWithoutUserInfo" << QList<quint32>{3, 2, 1};
        QTest::newRow("ids") << "getSpaceIDs" << QList<quint32>{1, 2, 3};
    }
    void spaceReads()
    {
        QFETCH(QString, operation);
        QFETCH(QList<quint32>, ids);
        QVERIFY(fixture(s_Spaces));
        CDBSpaceModelAPI api(QStringLiteral("SpaceModel"));
        QList<CSpaceEntry*> spaces;
        QList<quint32> found;
        if (operation == QLatin1String("getSpaceIDs")) {
            QCOMPARE(api.getSpaceIDs(found), ids.size());
            std::sort(found.begin(), found.end());
        } else {
            const int count = operation == QLatin1String("getSpaces") ? api.getSpaces(spaces)
                                                                       : api.getSpacesWithoutUserInfo(spaces);
            QCOMPARE(count, ids.size());
            found = idsOf(spaces);
        }
        QCOMPARE(found, ids);
        qDeleteAll(spaces);
    }

    void spaceRowsCarryRootRightsAndStatistics()
    {
        QVERIFY(fixture(s_Spaces));
        CDBSpaceModelAPI api(QStringLiteral("SpaceModel"));
        QList<CSpaceEntry*> spaces;
        QCOMPARE(api.getSpaces(spaces), 2);
        const CSpaceEntry& two = *spaces.at(0);
        QCOMPARE(two.getRootFileID(), 102u);
        QCOMPARE(two.getUserRights(), CRightMap::ERightFlags(3));
        QCOMPARE(two.getServerSpaceStatus(), -7);
        QCOMPARE(two.getDepotTrafficLimit(), Q_UINT64_C(5000000000));
        QCOMPARE(two.getDepotTrafficUsed(), Q_UINT64_C(2));
        QCOMPARE(two.getDepotDiscLimit(), Q_UINT64_C(3));
        QCOMPARE(two.getDepotDiscUsed(), Q_UINT64_C(4));
        const CSpaceEntry& one = *spaces.at(1);
        QCOMPARE(one.getUserRights(), CRightMap::eAllRights);
        QCOMPARE(one.getServerSpaceStatus(), 0);
        QCOMPARE(one.getDepotTrafficLimit(), Q_UINT64_C(0));
        // A restore id above 32 bits comes back whole.
        QCOMPARE(one.getRestoreID(), Q_UINT64_C(8589934597));
        qDeleteAll(spaces);
    }

    void noSpaceLeavesTheListAsItWas()
    {
        CDBSpaceModelAPI api(QStringLiteral("SpaceModel"));
        CSpaceEntry kept;
        QList<CSpaceEntry*> spaces{&kept};
        QList<quint32> ids{42};
        QCOMPARE(api.getSpaces(spaces), 0);
        QCOMPARE(api.getSpacesWithoutUserInfo(spaces), 0);
        QCOMPARE(api.getSpaceIDs(ids), 0);
        QCOMPARE(spaces.size(), 1);
        QCOMPARE(ids, QList<quint32>{42});
    }

    void secretsAreHandedOutPlain_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("with the local user") << "getSpaces";
        QTest::newRow("without user info") << "getSpacesWithoutUserInfo";
    }
    void secretsAreHandedOutPlain()
    {
        QFETCH(QString, operation);
        CDBSpaceModelAPI api(QStringLiteral("SpaceModel"));
        CDBSpaceEntry row;
        row.m_SpaceName = QStringLiteral("s");
        row.m_OriginalName = QStringLiteral("s");
        row.m_URL = QStringLiteral("depot.example/s/");
        row.m_LocalUser = 1u;
        row.m_SpaceKey = QByteArray("0123456789abcdef");
        row.m_SpacePassword = QStringLiteral("p\u00e4ss");
        row.m_DepotType = 3u;
        row.m_DepotUserName = storedForm("us@r");
        row.m_DepotPassword = storedForm("p:w/");
        quint32 spaceID = 0;
        QVERIFY(api.insertSpace(row, spaceID));
        QVERIFY(fixture(QStringLiteral("INSERT INTO kl2.tbl_file (SpaceID, Path, Name) VALUES (%1, '', '/');"
                                       "INSERT INTO kl2.tbl_user (ID, SpaceID) VALUES (1, %1)")
                            .arg(spaceID)));
        QVERIFY(single(m_Database, QStringLiteral("SELECT HEX(SpaceKey) FROM kl2.tbl_space")) !=
                QString::fromLatin1(QByteArray("0123456789abcdef").toHex().toUpper()));

        QList<CSpaceEntry*> spaces;
        QCOMPARE(operation == QLatin1String("getSpaces") ? api.getSpaces(spaces) : api.getSpacesWithoutUserInfo(spaces),
                 1);
        const CSpaceEntry& space = *spaces.first();
        QCOMPARE(space.getSpaceKey(), QStringLiteral("0123456789abcdef"));
        QCOMPARE(space.getSpacePassword(), QStringLiteral("p\u00e4ss"));
        QCOMPARE(space.getDepotUserName(), QStringLiteral("us@r"));
        QCOMPARE(space.getDepotPassword(), QStringLiteral("p:w/"));
        // Credentials holding "@", ":" or "/" cannot move the host part.
        QCOMPARE(space.getDepotURL(), QStringLiteral("dav://us%40r:p%3Aw%2F@depot.example/s/"));
        QVERIFY(!space.toString().contains(QStringLiteral("p:w/")));
        qDeleteAll(spaces);
    }

    void undecryptableCredentialIsLoggedAndLeftEmpty()
    {
        QVERIFY(fixture(QStringLiteral("INSERT INTO kl2.tbl_space (ID, LocalUser, DepotType, DepotUserName, "
                                       "DepotPassword) VALUES (1, 1, 0, '', 'not a stored form');"
                                       "INSERT INTO kl2.tbl_file (SpaceID, Path, Name) VALUES (1, '', '/')")));
        CDBSpaceModelAPI api(QStringLiteral("SpaceModel"));
        QList<CSpaceEntry*> spaces;
        CMessageCapture capture;
        QCOMPARE(api.getSpacesWithoutUserInfo(spaces), 1);
        QCOMPARE(capture.matching(QStringLiteral("Could not decrypt!")).size(), 1);
        QCOMPARE(spaces.first()->getDepotPassword(), QString());
        QCOMPARE(spaces.first()->getDepotUserName(), QString());
        QCOMPARE(spaces.first()->getDepotURL(), QStringLiteral("://:@"));
        qDeleteAll(spaces);
    }

    void singleColumnUpdates_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<quint32>("spaceID");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("stored");
        QTest::newRow("status") << "SpaceStatus" << 1u << 4u << true << "4";
        QTest::newRow("status already held") << "SpaceStatus" << 1u << 0u << true << "0";
        QTest::newRow("status of no space") << "SpaceStatus" << 9u << 4u << false << "0";
        QTest::newRow("error") << "SpaceError" << 1u << 6u << true << "6";
        QTest::newRow("error of no space") << "SpaceError" << 9u << 6u << false << "0";
        QTest::newRow("sync of no space") << "SyncStatus" << 9u << 1u << true << "0";
        QTest::newRow("download content") << "DownloadContent" << 1u << 2u << true << "2";
        QTest::newRow("transfer of no space") << "TransferEnabled" << 9u << 0u << true << "1";
        QTest::newRow("version rises") << "SpaceVersion" << 1u << 7u << true << "7";
        QTest::newRow("version never falls") << "SpaceVersion" << 1u << 3u << true << "5";
    }
    void singleColumnUpdates()
    {
        QFETCH(QString, operation);
        QFETCH(quint32, spaceID);
        QFETCH(quint32, value);
        QFETCH(bool, result);
        QFETCH(QString, stored);
        QVERIFY(fixture("INSERT INTO kl2.tbl_space (ID, SpaceStatus, SpaceError, SyncStatus, DownloadContent, "
                        "TransferEnabled, SpaceVersion) VALUES (1, 0, 0, 0, 0, 1, 5)"));
        CDBSpaceModelAPI api(QStringLiteral("SpaceModel"));
        bool answer = false;
        if (operation == QLatin1String("SpaceStatus"))
            answer = api.setSpaceStatus(spaceID, value);
        else if (operation == QLatin1String("SpaceError"))
            answer = api.setSpaceError(spaceID, value);
        else if (operation == QLatin1String("SyncStatus"))
            answer = api.setSyncStatus(spaceID, value);
        else if (operation == QLatin1String("DownloadContent"))
            answer = api.setDownloadContent(spaceID, value);
        else if (operation == QLatin1String("TransferEnabled"))
            answer = api.setTransferEnabled(spaceID, value);
        else
            answer = api.setSpaceVersion(spaceID, value);
        QCOMPARE(answer, result);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT %1 FROM kl2.tbl_space WHERE ID = 1").arg(operation)),
                 stored);
    }

    void depotUpdates()
    {
        QVERIFY(fixture("INSERT INTO kl2.tbl_space (ID, GlobalID, OriginalName, DepotGlobalID, URL) VALUES "
                        "(1, 'S1', 'n\u00e4me', 'DEP', 'old'), (2, 'S2', 'b', 'DEP', 'old'), "
                        "(3, 'S3', 'c', 'DEP', 'old'), (4, 'S4', 'd', 'OTHER', 'old')"));
        CDBSpaceModelAPI api(QStringLiteral("SpaceModel"));
        QVERIFY(api.updateDepotByGlobalDepotID("NONE", QStringLiteral("x://"), 3, "u", "p"));
        QVERIFY(api.updateDepotByGlobalDepotID("DEP", QStringLiteral("https://h/"), 4, "su", "sp"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(',', URL, DepotType, DepotUserName, "
                                                   "DepotPassword) ORDER BY ID SEPARATOR ';') FROM kl2.tbl_space")),
                 QStringLiteral("https://h/n\u00e4me/,4,su,sp;https://h/b/,4,su,sp;https://h/c/,4,su,sp;old"));
        QVERIFY(api.updateSpaceURL("S4", 2, QStringLiteral("kl2://x")));
        QVERIFY(api.updateSpaceDepot("S1", QStringLiteral("dav://y/"), 3, "u1", "p1"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(',', URL, DepotType, DepotUserName) "
                                                   "ORDER BY ID SEPARATOR ';') FROM kl2.tbl_space WHERE ID IN (1, 4)")),
                 QStringLiteral("dav://y/n\u00e4me/,3,u1;kl2://x,2"));
    }

    void spaceOfAVersion_data()
    {
        QTest::addColumn<QString>("globalID");
        QTest::addColumn<quint32>("spaceID");
        QTest::newRow("found") << "V_1%" << 7u;
        QTest::newRow("not found") << "V_10" << 0u;
    }
    void spaceOfAVersion()
    {
        QFETCH(QString, globalID);
        QFETCH(quint32, spaceID);
        QVERIFY(fixture("INSERT INTO kl2.tbl_version (SpaceID, FileID, GlobalID) VALUES (7, 1, 'V_1%')"));
        CDBSpaceModelAPI api(QStringLiteral("SpaceModel"));
        QCOMPARE(api.getSpaceIDByVersionGlobalID(globalID), spaceID);
    }

    void allMembers()
    {
        QVERIFY(fixture(s_Members));
        CDBSpaceModelAPI api(QStringLiteral("TreeModelUsers"));
        QList<CUserModelEntry> users;
        QCOMPARE(api.getUserEntries(users), 3);
        QStringList listed;
        for (const CUserModelEntry& user : qAsConst(users)) {
            QStringList devices;
            for (const CDeviceEntry* device : user.deviceEntries)
                devices.append(device->getDeviceName());
            QStringList metas;
            for (const CUserMetaEntry* meta : user.metaEntries)
                metas.append(meta->getName() + QLatin1Char('=') + meta->getValue());
            listed.append(QStringLiteral("%1 local %2 status %3 [%4] [%5]")
                              .arg(user.user->getUserName())
                              .arg(user.user->isLocal())
                              .arg(user.user->getStatus())
                              .arg(devices.join(QLatin1Char(',')), metas.join(QLatin1Char(','))));
        }
        QCOMPARE(listed, QStringList({QStringLiteral("local local 1 status 0 [own] []"),
                                      QStringLiteral("three devices local 0 status 11 [first,second,third] "
                                                     "[Email=t@x,Phone=1]"),
                                      QStringLiteral("no device local 0 status 4 [] [Email=n@x]")}));
        release(users);
    }

    void oneMember_data()
    {
        QTest::addColumn<quint32>("spaceID");
        QTest::addColumn<quint32>("userID");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("devices");
        QTest::addColumn<int>("metas");
        QTest::newRow("kicked member") << 1u << 13u << true << 1 << 1;
        QTest::newRow("all devices, any state") << 1u << 15u << true << 3 << 2;
        QTest::newRow("other space") << 2u << 15u << false << 0 << 0;
        QTest::newRow("no such member") << 1u << 99u << false << 0 << 0;
    }
    void oneMember()
    {
        QFETCH(quint32, spaceID);
        QFETCH(quint32, userID);
        QFETCH(bool, found);
        QFETCH(int, devices);
        QFETCH(int, metas);
        QVERIFY(fixture(s_Members));
        CDBSpaceModelAPI api(QStringLiteral("TreeModelUsers"));
        CUserEntry previous;
        CUserModelEntry entry;
        entry.user = &previous;
        QCOMPARE(api.getUserEntryByLocalID(spaceID, userID, entry), found);
        QCOMPARE(entry.user == &previous, !found);
        QCOMPARE(entry.deviceEntries.size(), devices);
        QCOMPARE(entry.metaEntries.size(), metas);
        if (found) {
            QCOMPARE(entry.user->getID(), qint32(userID));
            delete entry.user;
        }
        qDeleteAll(entry.deviceEntries);
        qDeleteAll(entry.metaEntries);
    }

    void activeDevicesAndMetaValuesOfAMember()
    {
        QVERIFY(fixture(s_Members));
        CDBSpaceModelAPI api(QStringLiteral("TreeModelUsers"));
        QList<CDeviceEntry*> devices;
        QCOMPARE(api.getDeviceEntries(devices, 1, 15), 2);
        QCOMPARE(devices.at(0)->getDeviceName() + devices.at(1)->getDeviceName(), QStringLiteral("firstthird"));
        QList<CUserMetaEntry*> metas;
        QCOMPARE(api.getUserMetaEntries(metas, 1, 15), 2);
        QCOMPARE(api.getUserMetaEntries(metas, 2, 15), 0);
        qDeleteAll(devices);
        qDeleteAll(metas);
    }

    void storingANewMemberWithDevicesAndValues()
    {
        QVERIFY(fixture("INSERT INTO kl2.tbl_space (ID, SpaceName, SpaceOwner) VALUES (1, 's', 0)"));
        CDBSpaceModelAPI api(QStringLiteral("TreeModelUsers"));
        CUserEntry user;
        user.setEntrySpaceID(1);
        user.setUserName(QStringLiteral("J\u00f6rg \U0001F600"));
        user.setRegServerName(QStringLiteral("reg"));
        user.setGlobalID(QStringLiteral("GJ"));
        CDeviceEntry first;
        first.setSpaceID(1);
        first.setGlobalID(QStringLiteral("DJ1"));
        first.setLastOnline(1500.75);
        CDeviceEntry second;
        second.setSpaceID(1);
        second.setGlobalID(QStringLiteral("DJ2"));
        CUserMetaEntry* phone = new CUserMetaEntry();
        phone->setSpaceID(1);
        phone->setType(QStringLiteral("KL_USERPROFILE"));
        phone->setName(QStringLiteral("Phone"));
        phone->setValue(QStringLiteral("12"));
        CUserModelEntry entry;
        entry.user = &user;
        entry.deviceEntries = {&first, &second};
        entry.metaEntries = {phone};
        QVERIFY(api.storeUserModelEntry(entry, QStringLiteral("j@x"), QString(), QString()));
        QVERIFY(user.getID() > 0);
        QVERIFY(first.getID() > 0 && second.getID() > first.getID());
        QCOMPARE(first.getUserID(), quint32(user.getID()));
        // A new device row starts offline; storing the member again updates
        // it, with the time in whole milliseconds.
        QVERIFY(api.storeUserModelEntry(entry, QString(), QString(), QString()));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(CONCAT(GlobalID, ':', LastOnline) ORDER BY ID) "
                                                   "FROM kl2.tbl_device WHERE UserID = %1")
                                        .arg(user.getID())),
                 QStringLiteral("DJ1:1500,DJ2:0"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(CONCAT(Type, '/', Name, '=', Value) ORDER BY "
                                                   "Name) FROM kl2.tbl_usermeta WHERE UserID = %1")
                                        .arg(user.getID())),
                 QStringLiteral("KL_USERPROFILE/Email=j@x,KL_USERPROFILE/Phone=12"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT UserName FROM kl2.tbl_user WHERE ID = %1").arg(user.getID())),
                 QStringLiteral("J\u00f6rg \U0001F600"));
        QCOMPARE(entry.metaEntries.size(), 1);
        qDeleteAll(entry.metaEntries);
    }

    void storingAnExistingMemberKeepsTheValuesItUpdated()
    {
        QVERIFY(fixture(s_Members));
        CDBSpaceModelAPI api(QStringLiteral("TreeModelUsers"));
        CUserModelEntry entry;
        QVERIFY(api.getUserEntryByLocalID(1, 15, entry));
        QCOMPARE(entry.metaEntries.size(), 2);
        entry.metaEntries.at(1)->setValue(QStringLiteral("2"));
        QVERIFY(api.storeUserModelEntry(entry, QString(), QString(), QString()));
        QCOMPARE(entry.metaEntries.size(), 2);
        QCOMPARE(entry.metaEntries.at(1)->getID(), 4u);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT Value FROM kl2.tbl_usermeta WHERE ID = 4")),
                 QStringLiteral("2"));
        delete entry.user;
        qDeleteAll(entry.deviceEntries);
        qDeleteAll(entry.metaEntries);
    }

    void storingInsideTheCallersTransactionLeavesItOpen()
    {
        QVERIFY(fixture("INSERT INTO kl2.tbl_space (ID, SpaceName) VALUES (1, 's')"));
        CDBSpaceModelAPI api(QStringLiteral("TreeModelUsers"));
        CUserEntry user;
        user.setEntrySpaceID(1);
        user.setUserName(QStringLiteral("x"));
        user.setGlobalID(QStringLiteral("GX"));
        CUserModelEntry entry;
        entry.user = &user;
        api.getConnection().beginTransaction();
        QVERIFY(api.storeUserModelEntry(entry, QString(), QString(), QString()));
        QVERIFY(api.getConnection().isInTransaction());
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_user")), QStringLiteral("0"));
        api.getConnection().rollbackTransaction();
    }

private:
    bool fixture(const QString& sql)
    {
        CDBConnection connection(QStringLiteral("fixture"), QString());
        return runStatements(connection, sql);
    }

    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBSpaceModelSpaces)
#include "tst_CDBSpaceModelSpaces.moc"
