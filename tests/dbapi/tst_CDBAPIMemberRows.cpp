#include <QtTest>

#include "CDBTestHelpers.h"
#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBApiConfigEntry.h"
#include "dbapi/CDBDeviceEntry.h"
#include "dbapi/CDBUserEntry.h"
#include "dbapi/CDBUserMetaEntry.h"
#include "dbapi/raiseDBExceptions.h"

namespace
{
CDBDeviceEntry device(quint32 spaceID, const QByteArray& globalID)
{
    CDBDeviceEntry entry;
    entry.m_SpaceID = spaceID;
    entry.m_UserID = 3u;
    entry.m_RegServerDeviceID = 77u;
    entry.m_GlobalID = globalID;
    entry.m_DeviceName = QStringLiteral("laptop");
    entry.m_LastOnline = 1234.5;
    entry.m_DeviceStatus = 4u;
    return entry;
}
} // namespace

// Members, their devices and meta values; invitations, API configurations and
// history rows.
class tst_CDBAPIMemberRows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }
    void init() { QVERIFY(m_Database.clearTables()); }

    void membersAndTheirMetaRows()
    {
        CDBAPI api(QStringLiteral("SpaceModel"), QString());
        CDBUserEntry user;
        user.m_SpaceID = 2u;
        user.m_UserName = QStringLiteral("anna");
        user.m_RegServerName = QStringLiteral("reg");
        user.m_RegServerUserID = 11u;
        user.m_GlobalID = QByteArray("UA");
        user.m_UserType = 2047u;
        user.m_UserStatus = 0u;
        quint32 anna = 0;
        QVERIFY(api.insertUserEntry(user, anna));
        QVERIFY(anna > 0);
        CDBUserMetaEntry meta;
        meta.m_UserID = anna;
        meta.m_SpaceID = 2u;
        meta.m_Type = QStringLiteral("KL_USERPROFILE");
        meta.m_Name = QStringLiteral("Email");
        meta.m_Value = QStringLiteral("anna@example.org");
        quint32 metaID = 0;
        QVERIFY(api.insertUserMetaEntry(meta, metaID));
        user.m_GlobalID = QByteArray("UB");
        user.m_UserName = QStringLiteral("bert");
        quint32 bert = 0;
        QVERIFY(api.insertUserEntry(user, bert));

        // The member read joins the profile e-mail, NULL where there is none.
        auto readMember = [&api](quint32 id) {
            QSqlQuery* query = api.getPreparedGetUserByIDEntry();
            query->bindValue(QStringLiteral(":uID"), id);
            query->bindValue(QStringLiteral(":uSpaceID"), 2u);
            if (!api.executeQuery(query) || !query->next())
                return QStringList();
            QStringList values;
            for (int column = 0; column < 7; ++column)
                values << (query->value(column).isNull() ? QStringLiteral("NULL") : query->value(column).toString());
            return values;
        };
        QCOMPARE(readMember(anna).mid(2), QStringList({"anna", "reg", "UA", "2047", "anna@example.org"}));
        QCOMPARE(readMember(bert).last(), QStringLiteral("NULL"));

        // Detaching a member keeps the row, cut from its space.
        QSqlQuery* kick = api.getPreparedSetUserToSpaceIDZeroQuery();
        kick->bindValue(QStringLiteral(":uSpaceID"), 2u);
        kick->bindValue(QStringLiteral(":uID"), bert);
        QVERIFY(api.executeQuery(kick));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CONCAT_WS(',', SpaceID, UserName, RegServerUserID, "
                                                   "CONCAT('[', GlobalID, ']'), UserType, UserStatus) FROM kl2.tbl_user "
                                                   "WHERE ID = %1")
                                        .arg(bert)),
                 QStringLiteral("0,bert,0,[],0,0"));

        QVERIFY(api.deleteAllUserMetaEntriesBySpaceID(2));
        QVERIFY(!api.deleteAllUserMetaEntriesBySpaceID(2));
    }

    void deviceIsInsertedOnceAndThenUpdated()
    {
        CDBAPI api(QStringLiteral("SpaceModel"), QString());
        quint32 first = 0;
        QVERIFY(api.insertOrUpdateDeviceEntry(device(1, "DEV"), first));
        QVERIFY(first > 0);
        // A new device has never been online and has no status, whatever the record says.
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CONCAT_WS(',', UserID, RegServerDeviceID, DeviceName, LastOnline, "
                                                   "DeviceStatus) FROM kl2.tbl_device WHERE ID = %1")
                                        .arg(first)),
                 QStringLiteral("3,77,laptop,0,0"));
        CDBDeviceEntry changed = device(1, "DEV");
        changed.m_DeviceName = QStringLiteral("desk");
        quint32 again = 0;
        QVERIFY(api.insertOrUpdateDeviceEntry(changed, again));
        QCOMPARE(again, first);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CONCAT_WS(',', DeviceName, LastOnline, DeviceStatus) FROM "
                                                   "kl2.tbl_device WHERE ID = %1")
                                        .arg(first)),
                 QStringLiteral("desk,1234.5,4"));
        // The same device in another space is a device row of its own.
        quint32 other = 0;
        QVERIFY(api.insertOrUpdateDeviceEntry(device(2, "DEV"), other));
        QVERIFY(other != first);
        QVERIFY(!api.getConnection().isInTransaction());

        QSqlQuery* devices = api.getPreparedGetDevicesBySpaceAndUserIDQuery();
        devices->bindValue(QStringLiteral(":dSpaceID"), 2u);
        devices->bindValue(QStringLiteral(":dUserID"), 3u);
        QVERIFY(api.executeQuery(devices));
        QCOMPARE(devices->size(), 1);
    }

    void duplicateDevicesRollBackTheOwnTransaction()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_device (SpaceID, GlobalID, DeviceName) VALUES (1, 'DEV', 'a'), (1, 'DEV', 'b')")));
        CDBAPI api(QStringLiteral("SpaceModel"), QString());
        quint32 id = 0;
        auto* exception = caught<Exceptions::CDBAPIException>([&] {
            api.globalDeviceIDExists(1, QByteArray("DEV"), id);
        });
        QVERIFY(exception);
        QCOMPARE(exception->getPrimaryErrorCode(), 20);
        QCOMPARE(exception->getSecondaryErrorCode(), 203);
        QCOMPARE(QString::fromLatin1(exception->getSubException()), QStringLiteral("Multiple entries found."));
        delete exception;
        bool thrown = false;
        try {
            api.insertOrUpdateDeviceEntry(device(1, "DEV"), id);
        } catch (Exceptions::CDBAPIException* exception) {
            thrown = true;
            delete exception;
        }
        QVERIFY(thrown);
        QVERIFY(!api.getConnection().isInTransaction());
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(DeviceName ORDER BY ID) FROM kl2.tbl_device")),
                 QStringLiteral("a,b"));

        // Inside the caller's transaction the caller decides.
        api.getConnection().beginTransaction();
        thrown = false;
        try {
            api.insertOrUpdateDeviceEntry(device(1, "DEV"), id);
        } catch (Exceptions::CDBAPIException* exception) {
            thrown = true;
            delete exception;
        }
        QVERIFY(thrown);
        QVERIFY(api.getConnection().isInTransaction());
        api.getConnection().rollbackTransaction();
    }

    void userNameOfADevice()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_user (ID, SpaceID, UserName, GlobalID) VALUES (1, 1, 'anna', 'UA'), (2, 2, 'bert', 'UB');"
            "INSERT INTO kl2.tbl_device (SpaceID, UserID, GlobalID) VALUES (1, 1, 'DEV'), (2, 2, 'DEV');"
            "INSERT INTO kl2.tbl_space (ID, LocalUser) VALUES (1, 1), (2, 2)")));
        CDBAPI api(QStringLiteral("listener"), QString());
        QSqlQuery* query = api.getPreparedGetUserNameByGlobalDeviceIDQuery();
        query->bindValue(QStringLiteral(":dSpaceID"), 2u);
        query->bindValue(QStringLiteral(":dGlobalID"), QByteArray("DEV"));
        QVERIFY(api.executeQuery(query) && query->next());
        QCOMPARE(query->value(0).toString(), QStringLiteral("bert"));
        QSqlQuery* own = api.getPreparedGlobalUserIDBySpaceIDQuery();
        own->bindValue(QStringLiteral(":uSpaceID"), 1u);
        QVERIFY(api.executeQuery(own) && own->next());
        QCOMPARE(own->value(0).toByteArray(), QByteArray("UA"));
    }

    void invitationReplacesTheSpacesEarlierOnes()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_invitation (ID, Type, GlobalID) VALUES (1, 1, 'S1'), (2, 15, 'S1'), (3, 2, 'S1'), "
            "(4, 1, 'S2')")));
        CDBAPI api(QStringLiteral("RegServer"), QString());
        const QDateTime time(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
        quint32 id = 0;
        QVERIFY(api.insertInvitation(99, QStringLiteral("reg"), QStringLiteral("<invitation/>"), 1, QStringLiteral("Docs"),
                                     QStringLiteral("bert"), QStringLiteral("S1"), time, id));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(CONCAT(ID, ':', Type) ORDER BY ID) FROM "
                                                   "kl2.tbl_invitation")),
                 QStringLiteral("3:2,4:1,%1:1").arg(id));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CONCAT_WS(',', ServerMessageID, RegServerName, MessageText, SpaceName, "
                                                   "Inviter, PutOnHold = Created) FROM kl2.tbl_invitation WHERE ID = %1")
                                        .arg(id)),
                 QStringLiteral("99,reg,<invitation/>,Docs,bert,1"));
    }

    void apiConfigurationsInIDOrder()
    {
        CDBAPI api(QStringLiteral("SocketApi"), QString());
        QList<CDBApiConfigEntry> configs;
        configs.append(CDBApiConfigEntry());
        // No configuration is an answer; the list stays as it was.
        QVERIFY(api.getAllApiConfigs(configs));
        QCOMPARE(configs.size(), 1);
        quint32 first = 0;
        quint32 second = 0;
        CDBApiConfigEntry config;
        config.m_ConfigFile = QStringLiteral("/data/api/b.ini");
        QVERIFY(api.insertApiConfigEntry(config, first));
        config.m_ConfigFile = QStringLiteral("/data/api/a.ini");
        QVERIFY(api.insertApiConfigEntry(config, second));
        QVERIFY(api.getAllApiConfigs(configs));
        QCOMPARE(configs.size(), 2);
        QCOMPARE(configs.at(0).m_ID.toUInt(), first);
        QCOMPARE(configs.at(0).m_ConfigFile.toString(), QStringLiteral("/data/api/b.ini"));
        QCOMPARE(configs.at(1).m_ID.toUInt(), second);
    }

    void historyErrorTextListedOncePerSpace()
    {
        CDBAPI api(QStringLiteral("History"), QString());
        QVERIFY(!api.historyMetaExists(1, 57, QStringLiteral("MsgTxt"), QStringLiteral("disk full")));
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_history (ID, SpaceID, Type, CreationTime) VALUES (1, 1, 57, 1), (2, 1, 57, 2), "
            "(3, 2, 57, 3), (4, 1, 12, 4);"
            "INSERT INTO kl2.tbl_historymeta (HistoryID, SpaceID, Name, Value) VALUES (1, 1, 'MsgTxt', 'disk full'), "
            "(2, 1, 'MsgTxt', 'disk full'), (3, 2, 'MsgTxt', 'other'), (4, 1, 'MsgTxt', 'other')")));
        QVERIFY(api.historyMetaExists(1, 57, QStringLiteral("MsgTxt"), QStringLiteral("disk full")));
        QVERIFY(!api.historyMetaExists(1, 57, QStringLiteral("MsgTxt"), QStringLiteral("other")));
        QVERIFY(api.historyMetaExists(2, 57, QStringLiteral("MsgTxt"), QStringLiteral("other")));
    }

    void keyRowsAreStored()
    {
        CDBAPI api(QStringLiteral("keys"), QString());
        QVERIFY(api.insertKeyEntry(QStringLiteral("dev"), QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC),
                                   QByteArray("\x01\x02", 2)));
        QVERIFY(api.keyExists(QStringLiteral("dev")));
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBAPIMemberRows)
#include "tst_CDBAPIMemberRows.moc"
