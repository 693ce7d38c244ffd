#include <QtTest>

#include <functional>

#include "CDBTestHelpers.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBDeviceEntry.h"
#include "dbapi/CDBSchema.h"
#include "dbapi/CDBSpaceSecrets.h"
#include "dbapi/CDBUserEntry.h"
#include "threading/exceptions/CException.h"

namespace
{
const char* const s_Versions =
    "INSERT INTO kl2.tbl_space (ID, SpaceName) VALUES (1, 's');"
    "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, GlobalID, CurrentVersionID) VALUES "
    "(1, 1, '/', 'f', 4, 'F', 5);"
    "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Size) VALUES (1, 1, 1, 'V1', 3, 10), "
    "(5, 1, 1, 'V5', 5, 20), (7, 1, 1, 'V7', 6, 30), (9, 1, 1, 'V9', -8, 40);"
    "INSERT INTO kl2.tbl_parentversion (ID, SpaceID, FileID, VersionID, ParentID, Flags) VALUES "
    "(1, 1, 1, 5, 1, 0), (2, 1, 1, 7, 1, 0), (3, 1, 1, 7, 2, 0)";

const char* const s_Members =
    "INSERT INTO kl2.tbl_space (ID, SpaceName, SpaceOwner, LocalUser) VALUES (1, 's', 0, 0);"
    "INSERT INTO kl2.tbl_user (ID, SpaceID, UserName, RegServerName, GlobalID, UserStatus, FirstName, Email) VALUES "
    "(5, 1, 'anna', 'r', 'ANNA', 0, 'Anna', 'anna@x'), (6, 0, 'bert', 'r', '', 0, 'Bert', '');"
    "INSERT INTO kl2.tbl_usermeta (ID, UserID, SpaceID, Type, Name, Value) VALUES (1, 5, 1, 'KL_USERPROFILE', "
    "'Phone', '1'), (2, 5, 1, 'KL_STOREFORWARD', 'SFEmail', 'anna@sf');"
    "INSERT INTO kl2.tbl_device (ID, SpaceID, UserID, GlobalID, DeviceStatus) VALUES (1, 1, 5, 'D1', 0), "
    "(2, 1, 5, 'D2', 0)";

const char* const s_Directories =
    "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, CurrentVersionInFSID) VALUES "
    "(1, 1, '/', 'a_b', 1, 1), (2, 1, '/a_b/', 'x', 0, 1), (3, 1, '/a_b/', 'sub', 1, 1), "
    "(4, 1, '/a_b/sub/', 'y', 0, 1), (5, 1, '/', 'aXb', 1, 1), (6, 1, '/aXb/', 'z', 0, 1)";

// A space with a row in each of its tables, and a second one that keeps its rows.
QString spaceRows()
{
    QString rows = QStringLiteral("INSERT INTO kl2.tbl_space (ID, GlobalID) VALUES (1, 'S1'), (2, 'S2');"
                                  "INSERT INTO kl2.tbl_user (ID, SpaceID, UserName, RegServerName, GlobalID) VALUES "
                                  "(1, 1, 'A', 'R', 'UA'), (2, 2, 'A', 'R', 'UA2');"
                                  "INSERT INTO kl2.tbl_usermeta (UserID, SpaceID, Type, Name, Value) VALUES "
                                  "(1, 1, 'KL_USERPROFILE', 'Email', 'a@x');");
    for (int space = 1; space <= 2; ++space)
        rows += QStringLiteral(
                    "INSERT INTO kl2.tbl_file (SpaceID, Path, Name, Flags, CurrentVersionID) VALUES (%1, '/', 'f', 0, "
                    "%1);"
                    "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, Size) VALUES (%1, %1, %1, 7);"
                    "INSERT INTO kl2.tbl_parentversion (SpaceID, FileID) VALUES (%1, %1);"
                    "INSERT INTO kl2.tbl_versionmeta (SpaceID) VALUES (%1);"
                    "INSERT INTO kl2.tbl_filemeta (SpaceID, FileID) VALUES (%1, %1);"
                    "INSERT INTO kl2.tbl_spacemeta (SpaceID) VALUES (%1);"
                    "INSERT INTO kl2.tbl_eventin (SpaceID) VALUES (%1);"
                    "INSERT INTO kl2.tbl_eventout (SpaceID) VALUES (%1);"
                    "INSERT INTO kl2.tbl_transferin (SpaceID, File, Status) VALUES (%1, 'm', 42);"
                    "INSERT INTO kl2.tbl_transferout (SpaceID) VALUES (%1);"
                    "INSERT INTO kl2.tbl_transferload (SpaceID, GlobalID) VALUES (%1, 'b');"
                    "INSERT INTO kl2.tbl_transferdelete (SpaceID) VALUES (%1);"
                    "INSERT INTO kl2.tbl_logposition (SpaceID, GlobalID) VALUES (%1, 'P1M');"
                    "INSERT INTO kl2.tbl_notificationmessage (SpaceID) VALUES (%1);"
                    "INSERT INTO kl2.tbl_device (SpaceID, UserID, GlobalID) VALUES (%1, %1, 'D%1');")
                    .arg(space);
    return rows;
}

struct TCase
{
    const char* name;
    QString setup;
    std::function<bool(CDBAPI&)> operation;
};

QList<TCase> cases()
{
    CDBUserEntry joining;
    joining.m_SpaceID = 1u;
    joining.m_UserName = QStringLiteral("bert");
    joining.m_RegServerName = QStringLiteral("r");
    joining.m_GlobalID = QByteArray("BERT");
    joining.m_UserType = 1u;
    joining.m_UserStatus = 0u;
    CDBUserEntry leaving;
    leaving.m_SpaceID = 1u;
    leaving.m_GlobalID = QByteArray("ANNA");
    leaving.m_UserStatus = 5u;
    CDBDeviceEntry removed;
    removed.m_SpaceID = 1u;
    removed.m_UserID = 5u;
    removed.m_DeviceStatus = 5u;
    CDBDeviceEntry device;
    device.m_SpaceID = 1u;
    device.m_UserID = 5u;
    device.m_GlobalID = QByteArray("D3");
    device.m_DeviceName = QStringLiteral("laptop");
    const QString versions = QLatin1String(s_Versions);
    const QString members = QLatin1String(s_Members);
    const QString directories = QLatin1String(s_Directories);
    return {
        {"renumber versions", versions, [](CDBAPI& api) { return api.renumberVersions(1, 1); }},
        {"confirm a returning version", versions, [](CDBAPI& api) { return api.setVersionNumber(1, "F", "V9"); }},
        {"next local version number", versions, [](CDBAPI& api) { return api.assignNextLocalVersionNo(1, 1, 9); }},
        {"resolve a conflict", versions, [](CDBAPI& api) { return api.resolveConflict(1, 1, {5, 7}); }},
        {"both fingerprints", versions, [](CDBAPI& api) { return api.setFingerprints(1, 5, "A", "B"); }},
        {"archive a version", versions, [](CDBAPI& api) { return api.setArchived(1, QByteArray("V5"), 100); }},
        {"store a new member and make him owner", members,
         [joining](CDBAPI& api) {
             quint32 id = 0;
             return api.storeUserData(joining, QStringLiteral("bert@x"), QStringLiteral("anna@sf"),
                                      QStringLiteral("bert@sf"), false, id);
         }},
        {"invite by mail", members,
         [](CDBAPI& api) {
             quint32 id = 0;
             return api.inviteUserByEmail(1, QStringLiteral("carl@x"), QStringLiteral("r"), 1, id);
         }},
        {"remove a member", members,
         [leaving, removed](CDBAPI& api) {
             int count = 0;
             return api.updateUserDataOnLeave(leaving, removed, count);
         }},
        {"delete a removed member's rows", members, [](CDBAPI& api) { return api.deleteInactiveUser(1, 5); }},
        {"store a device", members,
         [device](CDBAPI& api) {
             quint32 id = 0;
             return api.insertOrUpdateDeviceEntry(device, id);
         }},
        {"profiles into meta rows", members, [](CDBAPI& api) { return api.migrateUserProfiles(); }},
        {"paths below a directory", directories,
         [](CDBAPI& api) { return api.updateDirContentPaths(1, QStringLiteral("/a_b/"), QStringLiteral("/c/")); }},
        {"a space with its root", QString(),
         [](CDBAPI& api) {
             quint32 spaceID = 0;
             quint32 rootID = 0;
             return api.createSpaceWithRoot(QStringLiteral("s"), QStringLiteral("s"), QStringLiteral("s"),
                                            QStringLiteral("dav://depot/s"), "S", QStringLiteral("/home/s"), "S-ROOT",
                                            QByteArray("0123456789abcdef0123456789ABCDEF"), 3, "DEPOT", "user",
                                            "password", spaceID, rootID, 1000, 1, 60, 3, QStringLiteral("MARKER"), 5,
                                            1);
         }},
        {"delete a space", spaceRows(), [](CDBAPI& api) { return api.deleteSpace(1); }},
        {"space counters", spaceRows(),
         [](CDBAPI& api) {
             quint32 count = 0;
             quint64 size = 0;
             return api.getSpaceDetails(1, count, size);
         }},
    };
}
} // namespace

// Every operation of several statements takes effect whole or not at all: a
// failure of its first, second, third ... statement leaves every table as it
// was before the call, until the count is past its last statement and it runs
// through.
class tst_CDBAPIFailingStatement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        CDBSpaceSecrets::setAccountName(QStringLiteral("anna"));
    }
    void cleanupTestCase() { m_Database.stop(); }

    void eachFailingStatementLeavesTheDatabaseAsBefore()
    {
        CDBConnection observer(QStringLiteral("observer"), QString());
        QString clear;
        for (const QString& table : CDBSchema::tableNames())
            clear += QStringLiteral("DELETE FROM %1;").arg(table);
        for (const TCase& compound : cases()) {
            int failures = 0;
            for (int n = 1;; ++n) {
                const QString label = QStringLiteral("%1, statement %2").arg(QLatin1String(compound.name)).arg(n);
                QVERIFY2(runStatements(observer, clear + compound.setup), qPrintable(label));
                const QString before = allRows(observer);
                CDBAPI api(QStringLiteral("compound"), QString());
                api.getConnection().failStatement(n);
                bool result = false;
                CException* failure = nullptr;
                {
                    CMessageCapture capture;
                    try {
                        result = compound.operation(api);
                    } catch (CException* exception) {
                        failure = exception;
                    }
                }
                if (!api.getConnection().failedByInjection()) {
                    // Past the last statement: the call ran whole.
                    QVERIFY2(!failure, failure ? failure->what() : "");
                    QVERIFY2(result, qPrintable(label));
                    QVERIFY2(allRows(observer) != before, qPrintable(label));
                    break;
                }
                ++failures;
                delete failure;
                QVERIFY2(!api.getConnection().isInTransaction(), qPrintable(label));
                QVERIFY2(allRows(observer) == before, qPrintable(label));
                QVERIFY2(n < 100, qPrintable(label));
            }
            // Each of them has at least two statements to fail.
            QVERIFY2(failures >= 2, compound.name);
        }
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBAPIFailingStatement)
#include "tst_CDBAPIFailingStatement.moc"
