#include <QtTest>

#include "CDBTestHelpers.h"
#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBSchema.h"
#include "threading/exceptions/CException.h"

namespace
{
// Every table of the schema that holds rows of a space, with the column
// that names the space.
const QList<QPair<QString, QString>>& spaceTables()
{
    static const QList<QPair<QString, QString>> tables = {
        {"tbl_space", "ID"},           {"tbl_file", "SpaceID"},          {"tbl_version", "SpaceID"},
        {"tbl_parentversion", "SpaceID"}, {"tbl_versionmeta", "SpaceID"}, {"tbl_filemeta", "SpaceID"},
        {"tbl_user", "SpaceID"},       {"tbl_usermeta", "SpaceID"},      {"tbl_device", "SpaceID"},
        {"tbl_spacemeta", "SpaceID"},  {"tbl_eventin", "SpaceID"},       {"tbl_eventout", "SpaceID"},
        {"tbl_transferin", "SpaceID"}, {"tbl_transferout", "SpaceID"},   {"tbl_transferload", "SpaceID"},
        {"tbl_transferdelete", "SpaceID"}, {"tbl_logposition", "SpaceID"}, {"tbl_notificationmessage", "SpaceID"},
        {"tbl_history", "SpaceID"},    {"tbl_historymeta", "SpaceID"}};
    return tables;
}

QString rowsOf(CTestDatabase& database, quint32 spaceID)
{
    QStringList counts;
    for (const auto& table : spaceTables())
        counts << QStringLiteral("(SELECT COUNT(*) FROM kl2.%1 WHERE %2 = %3)").arg(table.first, table.second).arg(spaceID);
    return single(database, QStringLiteral("SELECT CONCAT_WS(',', %1)").arg(counts.join(QStringLiteral(", "))));
}

// Two spaces with a row in every table. Members: A only in space 1; B in
// both; C in space 1 and already kept without a space; D in space 1 with no
// user name; E in space 1 without a registration server; in space 2 also a
// member with no registration server name and one with no user name.
const char* const s_Rows =
    "INSERT INTO kl2.tbl_space (ID, GlobalID) VALUES (1, 'S1'), (2, 'S2');"
    "INSERT INTO kl2.tbl_user (ID, SpaceID, UserName, RegServerName, RegServerUserID, GlobalID, UserType, UserStatus) "
    "VALUES (1, 1, 'A', 'R', 11, 'UA', 2047, 0), (2, 1, 'B', 'R', 12, 'UB', 1, 0), (3, 2, 'B', 'R', 12, 'UB2', 1, 0),"
    "(4, 1, 'C', 'R', 13, 'UC', 1, 0), (5, 0, 'C', 'R', 0, '', 0, 0), (6, 1, '', 'R', 14, 'UD', 1, 0),"
    "(7, 1, 'E', NULL, 15, 'UE', 1, 0), (8, 2, 'F', NULL, 16, 'UF', 1, 0), (9, 2, NULL, 'R', 17, 'UG', 1, 0);"
    "INSERT INTO kl2.tbl_usermeta (UserID, SpaceID, Type, Name, Value) VALUES (1, 1, 'KL_USERPROFILE', 'Email', 'a@x'),"
    "(3, 2, 'KL_USERPROFILE', 'Email', 'b@x');"
    "INSERT INTO kl2.tbl_device (SpaceID, UserID, GlobalID) VALUES (1, 1, 'DA'), (1, 2, 'DB'), (2, 3, 'DB');";

QString rowInEveryTable(quint32 spaceID)
{
    return QStringLiteral(
               "INSERT INTO kl2.tbl_file (SpaceID, Path, Name) VALUES (%1, '', '/');"
               "INSERT INTO kl2.tbl_version (SpaceID, FileID) VALUES (%1, 1);"
               "INSERT INTO kl2.tbl_parentversion (SpaceID, FileID) VALUES (%1, 1);"
               "INSERT INTO kl2.tbl_versionmeta (SpaceID) VALUES (%1);"
               "INSERT INTO kl2.tbl_filemeta (SpaceID, FileID) VALUES (%1, 1);"
               "INSERT INTO kl2.tbl_spacemeta (SpaceID) VALUES (%1);"
               "INSERT INTO kl2.tbl_eventin (SpaceID) VALUES (%1);"
               "INSERT INTO kl2.tbl_eventout (SpaceID) VALUES (%1);"
               "INSERT INTO kl2.tbl_transferin (SpaceID, File, Status) VALUES (%1, 'm', 42);"
               "INSERT INTO kl2.tbl_transferout (SpaceID) VALUES (%1);"
               "INSERT INTO kl2.tbl_transferload (SpaceID, GlobalID) VALUES (%1, 'b');"
               "INSERT INTO kl2.tbl_transferdelete (SpaceID) VALUES (%1);"
               "INSERT INTO kl2.tbl_logposition (SpaceID, GlobalID) VALUES (%1, 'P1M');"
               "INSERT INTO kl2.tbl_notificationmessage (SpaceID) VALUES (%1);"
               "INSERT INTO kl2.tbl_history (SpaceID, Type) VALUES (%1, 1);"
               "INSERT INTO kl2.tbl_historymeta (HistoryID, SpaceID) VALUES (1, %1);")
        .arg(spaceID);
}
} // namespace

// The deletion of a space: every row of the space goes, in one transaction;
// members whom no other space knows stay, without a space.
class tst_CDBAPISpaceDeletion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }
    void init()
    {
        QVERIFY(m_Database.clearTables());
        QVERIFY(m_Database.runSql(QLatin1String(s_Rows) + rowInEveryTable(1) + rowInEveryTable(2)));
    }

    void everyTableHoldingSpaceRowsIsCovered()
    {
        // A table added to the schema with a space column must be added to the deletion too.
        QString output;
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT DISTINCT table_name FROM INFORMATION_SCHEMA.COLUMNS WHERE "
                                                 "table_schema = 'kl2' AND column_name = 'SpaceID' ORDER BY table_name"),
                                  &output));
        QStringList withSpace = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList covered;
        for (const auto& table : spaceTables())
            if (table.second == QLatin1String("SpaceID"))
                covered << table.first;
        covered.sort();
        QCOMPARE(withSpace, covered);
    }

    void deletesTheSpaceAndKeepsMembersKnownElsewhere()
    {
        const QString otherBefore = rowsOf(m_Database, 2);
        CDBAPI api(QStringLiteral("SpaceDeleter"), QString());
        QVERIFY(api.deleteSpace(1));
        QVERIFY(!api.getConnection().isInTransaction());
        QStringList none;
        for (int index = 0; index < spaceTables().size(); ++index)
            none << QStringLiteral("0");
        QCOMPARE(rowsOf(m_Database, 1), none.join(QLatin1Char(',')));
        QCOMPARE(rowsOf(m_Database, 2), otherBefore);
        // A, known from no other space, stays without a space; B goes from
        // space 1 and stays in space 2 unchanged; C, D and E go.
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(':', ID, SpaceID, UserName, "
                                                   "IFNULL(RegServerName, 'NULL'), RegServerUserID, CONCAT('[', GlobalID, "
                                                   "']'), UserType, UserStatus) ORDER BY ID) FROM kl2.tbl_user")),
                 QStringLiteral("1:0:A:R:0:[]:0:0,3:2:B:R:12:[UB2]:1:0,5:0:C:R:0:[]:0:0,8:2:F:NULL:16:[UF]:1:0,"
                                "9:2:R:17:[UG]:1:0"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(GlobalID) FROM kl2.tbl_device")), QStringLiteral("DB"));
    }

    void spaceWithoutRowsOrUnknown()
    {
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_space (ID) VALUES (3)")));
        CDBAPI api(QStringLiteral("SpaceDeleter"), QString());
        QVERIFY(api.deleteSpace(3));
        QVERIFY(api.deleteSpace(77));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_space")), QStringLiteral("2"));
    }

    void joinsTheCallersTransaction()
    {
        CDBAPI api(QStringLiteral("SpaceDeleter"), QString());
        api.getConnection().beginTransaction();
        QVERIFY(api.deleteSpace(1));
        QVERIFY(api.getConnection().isInTransaction());
        // Not committed: the other connections still see the space.
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_file WHERE SpaceID = 1")), QStringLiteral("1"));
        api.getConnection().rollbackTransaction();
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_user WHERE SpaceID = 1")), QStringLiteral("5"));
    }

    void failedStepRollsBackEverything()
    {
        // A step that the server refuses: nothing of the space is gone.
        QVERIFY(m_Database.runSql(QStringLiteral("CREATE TRIGGER kl2.refuse BEFORE DELETE ON kl2.tbl_logposition FOR EACH ROW "
                                                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'")));
        CDBAPI api(QStringLiteral("SpaceDeleter"), QString());
        bool thrown = false;
        try {
            api.deleteSpace(1);
        } catch (CException* exception) {
            thrown = true;
            delete exception;
        }
        QVERIFY(m_Database.runSql(QStringLiteral("DROP TRIGGER kl2.refuse")));
        QVERIFY(thrown);
        QVERIFY(!api.getConnection().isInTransaction());
        QCOMPARE(rowsOf(m_Database, 1).split(QLatin1Char(',')).contains(QStringLiteral("0")), false);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_user WHERE SpaceID = 0")), QStringLiteral("1"));
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBAPISpaceDeletion)
#include "tst_CDBAPISpaceDeletion.moc"
