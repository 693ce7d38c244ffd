#include <QtTest>

#include <ctime>

#include "CDBTestHelpers.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBScopedQuery.h"
#include "dbapi/CDBVersionMetaEntry.h"
#include "dbapi/raiseDBExceptions.h"

namespace
{
enum TOperation
{
    eSetDeleted,
    eSetCorruptedByID,
    eSetCorruptedByGlobalID,
    eUnsetCompressed,
    eSetArchivedByID,
    eSetArchivedByGlobalID,
    eUnsetArchivedByID,
    eUnsetArchivedByGlobalID,
    eSetVersionFlags2,
    eSetVersionFlags0,
    eSetVersionFlags7
};

bool apply(CDBAPI& api, int operation)
{
    switch (operation) {
    case eSetDeleted:
        return api.setDeleted(1, 10);
    case eSetCorruptedByID:
        return api.setCorrupted(1, 10u);
    case eSetCorruptedByGlobalID:
        return api.setCorrupted(1, QByteArray("V10"));
    case eUnsetCompressed:
        return api.unsetCompressed(1, 10);
    case eSetArchivedByID:
        return api.setArchived(1, 10u, 4096);
    case eSetArchivedByGlobalID:
        return api.setArchived(1, QByteArray("V10"), 4096);
    case eUnsetArchivedByID:
        return api.unsetArchived(1, 10u);
    case eUnsetArchivedByGlobalID:
        return api.unsetArchived(1, QByteArray("V10"));
    case eSetVersionFlags2:
        return api.setVersionFlags(1, 10, 2);
    case eSetVersionFlags0:
        return api.setVersionFlags(1, 10, 0);
    case eSetVersionFlags7:
        return api.setVersionFlags(1, 10, 7);
    }
    return false;
}

// The minute of a UTC time as the server's client prints a DATETIME.
QString minuteText(const QDateTime& utc)
{
    return utc.toString(QStringLiteral("yyyy-MM-dd hh:mm:00"));
}
} // namespace

// The flag bits of a version, its archive state, fingerprints and meta rows.
class tst_CDBAPIVersionState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // One hour ahead of UTC: the archive time must still be stored as UTC.
        qputenv("TZ", "KLT-1");
        tzset();
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
    }
    void cleanupTestCase() { m_Database.stop(); }
    void init()
    {
        QVERIFY(m_Database.clearTables());
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name) VALUES (1, 1, '/', 'f');"
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags, ArchiveSize) VALUES "
            "(10, 1, 1, 'V10', 1, 0, -1)")));
    }

    void guardedFlagChanges_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("expected"); // -1: "Unexpected rows affected."
        QTest::newRow("delete") << int(eSetDeleted) << 4 << 6;
        QTest::newRow("delete twice") << int(eSetDeleted) << 2 << -1;
        QTest::newRow("corrupt") << int(eSetCorruptedByID) << 4 << 20;
        QTest::newRow("corrupt twice") << int(eSetCorruptedByID) << 16 << -1;
        QTest::newRow("corrupt by global ID") << int(eSetCorruptedByGlobalID) << 8 << 24;
        QTest::newRow("uncompress") << int(eUnsetCompressed) << 12 << 8;
        QTest::newRow("uncompress uncompressed") << int(eUnsetCompressed) << 8 << -1;
        QTest::newRow("archive") << int(eSetArchivedByID) << 4 << 12;
        QTest::newRow("archive archived") << int(eSetArchivedByID) << 12 << -1;
        QTest::newRow("archive by global ID") << int(eSetArchivedByGlobalID) << 20 << 28;
        QTest::newRow("unarchive") << int(eUnsetArchivedByID) << 12 << 4;
        QTest::newRow("unarchive unarchived") << int(eUnsetArchivedByID) << 4 << -1;
        QTest::newRow("unarchive by global ID") << int(eUnsetArchivedByGlobalID) << 8 << 0;
        QTest::newRow("finally deleted") << int(eSetVersionFlags2) << 12 << 2;
        QTest::newRow("finally deleted twice") << int(eSetVersionFlags2) << 6 << -1;
        QTest::newRow("all flags cleared") << int(eSetVersionFlags0) << 22 << 0;
        QTest::newRow("any selector deletes") << int(eSetVersionFlags7) << 0 << 2;
    }

    void guardedFlagChanges()
    {
        QFETCH(int, operation);
        QFETCH(int, flags);
        QFETCH(int, expected);
        QVERIFY(m_Database.runSql(QStringLiteral("UPDATE kl2.tbl_version SET Flags = %1, ArchiveTime = NOW(), "
                                                 "ArchiveSize = 7")
                                      .arg(flags)));
        CDBAPI api(QStringLiteral("flags"), QString());
        if (expected < 0) {
            CMessageCapture capture;
            auto* failure = caught<Exceptions::CDBAPIException>([&] { apply(api, operation); });
            QVERIFY(failure);
            QCOMPARE(failure->getPrimaryErrorCode(), 20);
            QCOMPARE(failure->getSecondaryErrorCode(), 202);
            QCOMPARE(QString::fromLatin1(failure->getSubException()), QStringLiteral("Unexpected rows affected."));
            delete failure;
            QCOMPARE(single(m_Database, QStringLiteral("SELECT Flags, ArchiveSize FROM kl2.tbl_version")),
                     QStringLiteral("%1\t7").arg(flags));
            QVERIFY(!api.getConnection().isInTransaction());
            return;
        }
        QVERIFY(apply(api, operation));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT Flags FROM kl2.tbl_version")).toInt(), expected);
    }

    void archivedVersionCarriesSizeAndTheMinuteInUTC()
    {
        CDBAPI api(QStringLiteral("archive"), QString());
        QVERIFY(QDateTime::currentDateTime().offsetFromUtc() == 3600);
        const QDateTime before = QDateTime::currentDateTimeUtc();
        QVERIFY(api.setArchived(1, QByteArray("V10"), 4096));
        const QDateTime after = QDateTime::currentDateTimeUtc();
        const QString stored = single(m_Database, QStringLiteral("SELECT ArchiveTime FROM kl2.tbl_version"));
        QVERIFY2(stored == minuteText(before) || stored == minuteText(after), qPrintable(stored));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT Flags, ArchiveSize FROM kl2.tbl_version")),
                 QStringLiteral("8\t4096"));
        // The same size again is accepted; unarchiving keeps the size.
        QVERIFY(api.unsetArchived(1, 10u));
        QVERIFY(api.setArchived(1, 10u, 4096));
        QVERIFY(api.unsetArchived(1, QByteArray("V10")));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT Flags, ArchiveSize, IFNULL(ArchiveTime, 'null') FROM "
                                                   "kl2.tbl_version")),
                 QStringLiteral("0\t4096\tnull"));
        // Missing in the space: the by-global-ID form logs the count first.
        CMessageCapture capture;
        auto* failure = caught<Exceptions::CDBAPIException>([&] { api.setArchived(2, QByteArray("V10"), 1); });
        QVERIFY(failure);
        delete failure;
        QVERIFY(capture.contains(QStringLiteral(" 0 ")) || capture.messages(QtDebugMsg).size() == 1);
    }

    void wholeSpaceAndAllSpacesUnarchive()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "UPDATE kl2.tbl_version SET Flags = 12, ArchiveTime = NOW();"
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, Flags, ArchiveTime) VALUES "
            "(11, 1, 1, 'V11', 0, NOW()), (20, 2, 1, 'V20', 8, NOW())")));
        CDBAPI api(QStringLiteral("unarchive"), QString());
        QVERIFY(api.unsetArchived(1));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(Flags, ':', IFNULL(ArchiveTime, 'null') ORDER "
                                                   "BY ID) FROM kl2.tbl_version WHERE SpaceID = 1")),
                 QStringLiteral("4:null,0:null"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT Flags FROM kl2.tbl_version WHERE ID = 20")),
                 QStringLiteral("8"));
        QVERIFY(api.unsetArchived(1)); // nothing archived: still true
        QVERIFY(api.unsetArchived());
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_version WHERE Flags & 8 OR "
                                                   "ArchiveTime IS NOT NULL")),
                 QStringLiteral("0"));
    }

    // A lost server session inside the operation's own transaction: an error,
    // never the flag without its size and time, and the next call works.
    void lostSessionLeavesTheArchiveStateAsItWas()
    {
        CDBAPI api(QStringLiteral("lost"), QString());
        QVERIFY(api.setArchived(1, 10u, 100));
        QVERIFY(m_Database.runSql(QStringLiteral("UPDATE kl2.tbl_version SET Flags = 0, ArchiveSize = 1, "
                                                 "ArchiveTime = NULL")));
        CDBAPI admin(QStringLiteral("admin"), QString());
        const QString session = [&] {
            CDBScopedQuery scoped(api.getConnection());
            scoped.query().exec(QStringLiteral("SELECT CONNECTION_ID()"));
            scoped.query().next();
            return scoped.query().value(0).toString();
        }();
        {
            CDBScopedQuery kill(admin.getConnection());
            QVERIFY(kill.query().exec(QStringLiteral("KILL CONNECTION ") + session));
        }
        CMessageCapture capture;
        auto* lost = caught<CException>([&] { api.setArchived(1, 10u, 200); });
        QVERIFY(lost);
        QVERIFY(dynamic_cast<Exceptions::CDataBaseTransactionError*>(lost));
        delete lost;
        QVERIFY(!api.getConnection().isInTransaction());
        QCOMPARE(single(m_Database, QStringLiteral("SELECT Flags, ArchiveSize, IFNULL(ArchiveTime, 'null') FROM "
                                                   "kl2.tbl_version")),
                 QStringLiteral("0\t1\tnull"));
        QVERIFY(api.setArchived(1, 10u, 200));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT Flags, ArchiveSize FROM kl2.tbl_version")),
                 QStringLiteral("8\t200"));
    }

    void remainingDownloads()
    {
        QVERIFY(m_Database.clearTables());
        QString sql = QStringLiteral("INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, CurrentVersionID) "
                                     "VALUES (2, 1, '/', 'b', 0, 23), (1, 1, '/', 'a', 4, 13), (3, 1, '/', 'c', 2, "
                                     "33), (4, 1, '/', 'd', 1, 43);");
        for (int file = 1; file <= 4; ++file) {
            for (int number = 1; number <= 3; ++number) {
                sql += QStringLiteral("INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags) "
                                      "VALUES (%1%2, 1, %1, 'V%1%2', %2, %3);")
                           .arg(file)
                           .arg(number)
                           .arg(number == 2 ? 8 : 4);
            }
        }
        QVERIFY(m_Database.runSql(sql));
        CDBAPI api(QStringLiteral("downloads"), QString());
        QVERIFY(api.getConnection().beginTransaction());
        QSqlQuery* query = api.getPreparedGetDownloadEntriesRemaining();
        query->bindValue(QStringLiteral(":vSpaceID_1"), 1u);
        QVERIFY(api.executeQuery(query));
        QStringList rows;
        while (query->next())
            rows << query->value(2).toString();
        QVERIFY(api.getConnection().commitTransaction());
        QCOMPARE(rows, QStringList({QStringLiteral("V11"), QStringLiteral("V21")}));
    }

    void fingerprintsTogetherOrNotAtAll()
    {
        CDBAPI api(QStringLiteral("fingerprints"), QString());
        QVERIFY(api.setFingerprints(1, 10, "FILEHASH", "BLOBHASH"));
        QVERIFY(api.setFingerprint(1, 10, "FILEHASH")); // unchanged value: the row still counts
        // The blob's fingerprint is too long for its column: the file's stays as it was.
        auto* refused = caught<CException>([&] { api.setFingerprints(1, 10, "NEWHASH", QByteArray(40, 'x')); });
        QVERIFY(refused);
        delete refused;
        QCOMPARE(single(m_Database, QStringLiteral("SELECT Fingerprint, ArchiveFingerprint FROM kl2.tbl_version")),
                 QStringLiteral("FILEHASH\tBLOBHASH"));
        QVERIFY(!api.getConnection().isInTransaction());
    }

    void deletionAttributes()
    {
        CDBAPI api(QStringLiteral("attributes"), QString());
        QVERIFY(api.setVersionTrashTime(1, 10, QDateTime(QDate(2009, 2, 13), QTime(23, 31, 30, 250), Qt::UTC)));
        QVERIFY(api.setVersionDeleterID(1, 10, "DEVICE"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CAST(TrashTime AS UNSIGNED), DeleterID FROM "
                                                   "kl2.tbl_version")),
                 QStringLiteral("1234567890250\tDEVICE"));
        const QDateTime local(QDate(2020, 6, 1), QTime(12, 0), Qt::LocalTime);
        QVERIFY(api.setArchiveTimeByGlobalID(1, "V10", local));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT ArchiveTime FROM kl2.tbl_version")),
                 QStringLiteral("2020-06-01 11:00:00"));
        CMessageCapture capture;
        QVERIFY(api.setArchiveSizeByGlobalID(1, "V10", 55));
        QCOMPARE(capture.messages(QtWarningMsg).size(), 1);
        auto* missing = caught<Exceptions::CDBAPIException>([&] { api.setVersionDeleterID(2, 10, "X"); });
        QVERIFY(missing);
        delete missing;
    }

    void versionRowsGo()
    {
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name) VALUES (2, 1, '/', "
                                                 "'g'); INSERT INTO kl2.tbl_version (ID, SpaceID, FileID) VALUES "
                                                 "(11, 1, 1), (12, 1, 1), (21, 1, 2)")));
        CDBAPI api(QStringLiteral("delete"), QString());
        auto* wrongFile = caught<Exceptions::CDBAPIException>([&] { api.deleteVersionEntry(1, 1, 21); });
        QVERIFY(wrongFile);
        QCOMPARE(wrongFile->getSecondaryErrorCode(), 202);
        delete wrongFile;
        QVERIFY(api.deleteVersionEntry(1, 2, 21));
        QVERIFY(api.deleteVersionEntriesByFileID(1, 1));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_version")), QStringLiteral("0"));
        auto* none = caught<Exceptions::CDBAPIException>([&] { api.deleteVersionEntriesByFileID(1, 1); });
        QVERIFY(none);
        delete none;
    }

    void versionMetaRows()
    {
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_user (ID, SpaceID, UserName) VALUES (1, 1, "
                                                 "'anna'); INSERT INTO kl2.tbl_device (ID, SpaceID, UserID, GlobalID) "
                                                 "VALUES (1, 1, 1, 'DEV')")));
        CDBAPI api(QStringLiteral("meta"), QString());
        CDBVersionMetaEntry entry;
        entry.m_ID = 999u;
        entry.m_SpaceID = 1u;
        entry.m_VersionID = 10u;
        entry.m_FileID = 1u;
        entry.m_Type = QByteArray("COMMENT");
        entry.m_Name = QByteArray("text");
        entry.m_CreatorID = QByteArray("DEV");
        quint32 first = 0;
        quint32 second = 0;
        entry.m_Value = QStringLiteral("older");
        entry.m_Created = 1000.0;
        entry.m_GlobalID = QByteArray("M1");
        QVERIFY(api.insertVersionMetaEntry(entry, first));
        entry.m_Value = QStringLiteral("newer");
        entry.m_Created = 2000.0;
        entry.m_GlobalID = QByteArray("M2");
        QVERIFY(api.insertVersionMetaEntry(entry, second));
        QVERIFY(first != 999 && second != first && first != 0);
        entry.m_CreatorID = QByteArray("UNKNOWN");
        entry.m_GlobalID = QByteArray("M3");
        quint32 third = 0;
        QVERIFY(api.insertVersionMetaEntry(entry, third));

        QSqlQuery* list = api.getPreparedVersionMetaEntryQuery();
        list->bindValue(QStringLiteral(":vmVersionID"), 10u);
        QVERIFY(api.executeQuery(list));
        QStringList values;
        while (list->next())
            values << list->value(5).toString() + QLatin1Char('/') + list->value(8).toString();
        QCOMPARE(values, QStringList({QStringLiteral("newer/anna"), QStringLiteral("older/anna")}));

        auto* otherSpace = caught<Exceptions::CDBAPIException>([&] { api.deleteVersionMetaEntryByGlobalID(2, "M1"); });
        QVERIFY(otherSpace);
        QCOMPARE(otherSpace->getSecondaryErrorCode(), 203);
        delete otherSpace;
        QVERIFY(api.deleteVersionMetaEntryByGlobalID(1, "M1"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_versionmeta")), QStringLiteral("2"));
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBAPIVersionState)
#include "tst_CDBAPIVersionState.moc"
