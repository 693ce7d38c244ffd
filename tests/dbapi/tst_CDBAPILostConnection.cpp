#include <QtTest>

#include <functional>

#include "CDBTestHelpers.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBAPIException.h"
#include "dbapi/CDBFileEntryInfo.h"
#include "dbapi/CDBScopedQuery.h"
#include "dbapi/CDBSpaceMetaEntry.h"
#include "dbapi/CDBSpaceModelAPI.h"
#include "dbapi/CFileEntry.h"
#include "dbapi/CDBUserEntry.h"
#include "dbapi/CDBVersionEntry.h"
#include "dbapi/CDBVersionMetaEntry.h"

namespace
{
const char* const s_Rows =
    "INSERT INTO kl2.tbl_space (ID, SpaceName, SpaceRoot, URL, GlobalID, SpaceOwner, LogPosition) VALUES "
    "(1, 's', '/home/s', 'dav://s', 'S', 5, 'P');"
    "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, GlobalID, FSID) VALUES (1, 1, '/', 'f', 4, 'F', 77), "
    "(2, 1, '/', 'd', 1, 'D', 78);"
    "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo) VALUES (1, 1, 1, 'V1', 3), "
    "(2, 1, 1, 'V2', 3);"
    "INSERT INTO kl2.tbl_versionmeta (SpaceID, GlobalID, CreatorID) VALUES (1, 'VM', 'ANNA');"
    "INSERT INTO kl2.tbl_key (DeviceName) VALUES ('laptop');"
    "INSERT INTO kl2.tbl_user (ID, SpaceID, UserName, RegServerName, GlobalID) VALUES (5, 1, 'anna', 'r', 'ANNA'), "
    "(6, 2, 'anna', 'r', 'ANNA2');"
    "INSERT INTO kl2.tbl_device (SpaceID, UserID, GlobalID) VALUES (1, 5, 'D1');"
    "INSERT INTO kl2.tbl_history (ID, SpaceID, Type) VALUES (1, 1, 9);"
    "INSERT INTO kl2.tbl_historymeta (HistoryID, SpaceID, Name, Value) VALUES (1, 1, 'Path', '/f');"
    "INSERT INTO kl2.tbl_spacemeta (SpaceID, Type, Name, Value) VALUES (1, 'T', 'N', 'V');"
    "INSERT INTO kl2.tbl_logposition (SpaceID, GlobalID, LogPosition, MsgSize) VALUES (1, 'G', 'L', 3);"
    "INSERT INTO kl2.tbl_transferout (SpaceID, File, EventCount) VALUES (1, 'up', 4)";

struct TRead
{
    const char* name;
    // The schema checks prepare a statement of their own at each call: they
    // meet the lost session there and answer on the re-established one.
    bool answersOnTheNewSession;
    std::function<bool(CDBSpaceModelAPI&)> read;
};

CDBSpaceMetaEntry metaKey()
{
    CDBSpaceMetaEntry entry;
    entry.m_SpaceID = 1u;
    entry.m_Type = QByteArray("T");
    entry.m_Name = QByteArray("N");
    entry.m_Value = QStringLiteral("V");
    return entry;
}

CDBUserEntry anna()
{
    CDBUserEntry user;
    user.m_ID = 5u;
    user.m_SpaceID = 1u;
    user.m_UserName = QStringLiteral("anna");
    user.m_RegServerName = QStringLiteral("r");
    user.m_GlobalID = QByteArray("ANNA");
    return user;
}

const QList<TRead>& reads()
{
    static const QList<TRead> all = {
        {"globalFileIDExists", false,
         [](CDBSpaceModelAPI& api) {
             quint32 id = 0;
             bool folder = false;
             bool trashed = false;
             return api.globalFileIDExists(1, "F", id, folder, trashed, false);
         }},
        {"isFileConflicted", false, [](CDBSpaceModelAPI& api) { return api.isFileConflicted(1, 1, false); }},
        {"directoryExists", false,
         [](CDBSpaceModelAPI& api) {
             quint32 id = 0;
             QByteArray globalID;
             return api.directoryExists(1, QStringLiteral("/"), QStringLiteral("d"), false, id, globalID);
         }},
        {"isIdenticFileEntry", false,
         [](CDBSpaceModelAPI& api) {
             quint64 stored = 0;
             return api.isIdenticFileEntry(1, QStringLiteral("/"), QStringLiteral("f"), 77, false, stored);
         }},
        {"globalVersionIDExists", false,
         [](CDBSpaceModelAPI& api) {
             quint32 id = 0;
             return api.globalVersionIDExists(1, "V1", id, false);
         }},
        {"findMultipleVersionNumbers", false,
         [](CDBSpaceModelAPI& api) { return api.findMultipleVersionNumbers(1, 1); }},
        {"versionMetaEntryExists", false, [](CDBSpaceModelAPI& api) { return api.versionMetaEntryExists("VM"); }},
        {"keyExists", false, [](CDBSpaceModelAPI& api) { return api.keyExists(QStringLiteral("laptop")); }},
        {"userExists", false,
         [](CDBSpaceModelAPI& api) {
             quint32 id = 0;
             return api.userExists(anna(), QString(), QString(), QString(), id, false);
         }},
        {"userExistsInAllSpaces", false,
         [](CDBSpaceModelAPI& api) { return api.userExistsInAllSpaces(anna(), QString()); }},
        {"globalDeviceIDExists", false,
         [](CDBSpaceModelAPI& api) {
             quint32 id = 0;
             return api.globalDeviceIDExists(1, "D1", id);
         }},
        {"historyMetaExists", false,
         [](CDBSpaceModelAPI& api) {
             return api.historyMetaExists(1, 9, QStringLiteral("Path"), QStringLiteral("/f"));
         }},
        {"fsErrorMsgExistsInHistory", false,
         [](CDBSpaceModelAPI& api) {
             return api.fsErrorMsgExistsInHistory(1, 9, QStringLiteral("Path"), QStringLiteral("/f"),
                                                  QStringLiteral("Path"), QStringLiteral("/f"));
         }},
        {"spaceExists", false,
         [](CDBSpaceModelAPI& api) {
             quint32 id = 0;
             return api.spaceExists(QStringLiteral("s"), QStringLiteral("/home/s"), QStringLiteral("dav://s"), "S", id,
                                    false);
         }},
        {"ownerExists", false, [](CDBSpaceModelAPI& api) { return api.ownerExists(1); }},
        {"spaceMetaEntryValueExists", false,
         [](CDBSpaceModelAPI& api) { return api.spaceMetaEntryValueExists(metaKey()); }},
        {"existsSpaceMetaEntry", false, [](CDBSpaceModelAPI& api) { return api.existsSpaceMetaEntry(metaKey()); }},
        {"getSpaceMetaEntryValue", false,
         [](CDBSpaceModelAPI& api) {
             QString value;
             return api.getSpaceMetaEntryValue(1, QStringLiteral("T"), QStringLiteral("N"), value);
         }},
        {"getLogPosition", false,
         [](CDBSpaceModelAPI& api) {
             QString position;
             return api.getLogPosition(1, position);
         }},
        {"getLogPositionEntry", false,
         [](CDBSpaceModelAPI& api) {
             QByteArray position;
             quint64 size = 0;
             return api.getLogPositionEntry(1, "G", position, size);
         }},
        {"uploadPackageExists", false,
         [](CDBSpaceModelAPI& api) { return api.uploadPackageExists(1, QStringLiteral("up")); }},
        {"getSpaceIDByVersionGlobalID", false,
         [](CDBSpaceModelAPI& api) { return api.getSpaceIDByVersionGlobalID(QStringLiteral("V1")) == 1; }},
        {"getFileByID", false,
         [](CDBSpaceModelAPI& api) { return !QScopedPointer<CFileEntry>(api.getFileByID(1, 1)).isNull(); }},
        {"getPendingUploadEventCount", false,
         [](CDBSpaceModelAPI& api) { return api.getPendingUploadEventCount(1) == 4; }},
        // Row reads: "not found" there makes a caller drop what it was given.
        {"getVersionEntryByGlobalID", false,
         [](CDBSpaceModelAPI& api) {
             CDBVersionEntry entry;
             return api.getVersionEntryByGlobalID(1, "V1", entry);
         }},
        {"getVersionEntryByLocalID", false,
         [](CDBSpaceModelAPI& api) {
             CDBVersionEntry entry;
             return api.getVersionEntryByLocalID(1, 2, entry);
         }},
        {"getFileEntryByGlobalID", false,
         [](CDBSpaceModelAPI& api) {
             CDBFileEntryInfo entry;
             return api.getFileEntryByGlobalID(1, "F", entry);
         }},
        {"getFileEntryByLocalID", false,
         [](CDBSpaceModelAPI& api) {
             CDBFileEntryInfo entry;
             return api.getFileEntryByLocalID(1, 2, entry);
         }},
        {"getFingerprintByID", false,
         [](CDBSpaceModelAPI& api) {
             QByteArray fingerprint;
             return api.getFingerprintByID(1, 1, fingerprint);
         }},
        {"getVersionMetaEntryByGlobalID", false,
         [](CDBSpaceModelAPI& api) {
             CDBVersionMetaEntry entry;
             return api.getVersionMetaEntryByGlobalID("VM", entry);
         }},
        {"getAllVersionIDsAndVersionNumbers", false,
         [](CDBSpaceModelAPI& api) {
             QList<quint32> ids;
             QList<qint32> numbers;
             return api.getAllVersionIDsAndVersionNumbers(1, 1, ids, numbers, false);
         }},
        {"getUserNameByGlobalDeviceID", false,
         [](CDBSpaceModelAPI& api) {
             QString name;
             return api.getUserNameByGlobalDeviceID(1, "D1", name);
         }},
        {"tableExists", true, [](CDBSpaceModelAPI& api) { return api.tableExists(QStringLiteral("tbl_file")); }},
        {"columnExists", true,
         [](CDBSpaceModelAPI& api) { return api.columnExists(QStringLiteral("tbl_file"), QStringLiteral("FSID")); }},
        {"indexExists", true,
         [](CDBSpaceModelAPI& api) {
             return api.indexExists(QStringLiteral("tbl_file"), QStringLiteral("IndFileSpaceIDPathFlags"));
         }},
        {"defaultExists", true,
         [](CDBSpaceModelAPI& api) {
             return api.defaultExists(QStringLiteral("tbl_version"), QStringLiteral("ArchiveSize"));
         }},
    };
    return all;
}

QString sessionOf(CDBConnection& connection)
{
    CDBScopedQuery scoped(connection);
    QSqlQuery& query = scoped.query();
    if (!query.prepare(QStringLiteral("SELECT CONNECTION_ID()")) || !connection.executeQuery(query) || !query.next())
        return QString();
    return query.value(0).toString();
}
} // namespace

// A lost server connection never reads as "no" or "not found": an existence
// check, yes/no read or row read whose statement met the lost session reports the
// failure (10 / 104) or answers on the re-established session, and the next
// call answers as before.
class tst_CDBAPILostConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        QVERIFY(m_Database.clearTables());
        QVERIFY(m_Database.runSql(QLatin1String(s_Rows)));
    }
    void cleanupTestCase() { m_Database.stop(); }

    void readAfterTheSessionWasKilled_data()
    {
        QTest::addColumn<int>("index");
        for (int index = 0; index < reads().size(); ++index)
            QTest::newRow(reads().at(index).name) << index;
    }

    void readAfterTheSessionWasKilled()
    {
        QFETCH(int, index);
        const TRead& read = reads().at(index);
        CDBSpaceModelAPI api(QStringLiteral("lost"));
        // Every fixture row is there: the read answers yes.
        QVERIFY(read.read(api));
        const QString before = sessionOf(api.getConnection());
        QVERIFY(!before.isEmpty());
        QVERIFY(m_Database.runSql(QStringLiteral("KILL CONNECTION %1").arg(before)));

        CMessageCapture capture;
        bool answer = false;
        auto* failure = caught<Exceptions::CDBAPIException>([&] { answer = read.read(api); });
        if (read.answersOnTheNewSession) {
            QVERIFY(!failure);
            QVERIFY(answer);
        } else {
            QVERIFY2(failure, "a lost connection was read as an answer");
            QCOMPARE(failure->getPrimaryErrorCode(), 10);
            QCOMPARE(failure->getSecondaryErrorCode(), 104);
            QVERIFY(QString::fromLocal8Bit(failure->what()).contains(QStringLiteral("Error retrieving row count.")));
            delete failure;
        }
        // The statement is prepared again on the new session.
        QVERIFY(read.read(api));
        QVERIFY(sessionOf(api.getConnection()) != before);
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBAPILostConnection)
#include "tst_CDBAPILostConnection.moc"
