#include <QtTest>

#include "CDBTestHelpers.h"
#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/raiseDBExceptions.h"

// The transfer queues of the reader/writer and the positions of messages in
// the servers' logs.
class tst_CDBAPITransferQueues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }
    void init() { QVERIFY(m_Database.clearTables()); }

    void resetsMoveOnlyTheirStates()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_transferin (ID, SpaceID, File, Status) VALUES (1, 1, 'a', 3), (2, 2, 'b', 3), "
            "(3, 1, 'c', 5), (4, 2, 'd', 5), (5, 1, 'e', 42);"
            "INSERT INTO kl2.tbl_transferout (ID, SpaceID, Status) VALUES (1, 1, 43), (2, 1, 777), (3, 2, 42)")));
        CDBAPI api(QStringLiteral("JobManager"), QString());
        QVERIFY(api.resetTransferIn());
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(Status ORDER BY ID) FROM kl2.tbl_transferin")),
                 QStringLiteral("42,42,5,5,42"));
        QVERIFY(api.resetTransferInStatus(2));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(Status ORDER BY ID) FROM kl2.tbl_transferin")),
                 QStringLiteral("42,42,5,42,42"));
        QVERIFY(api.resetTransferOutStatus());
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(Status ORDER BY ID) FROM kl2.tbl_transferout")),
                 QStringLiteral("42,777,42"));
        // Nothing left to reset is no failure.
        QVERIFY(api.resetTransferIn());

        QSqlQuery* waiting = api.getPreparedTransferInTable();
        waiting->bindValue(QStringLiteral(":tinStatus"), 42);
        QVERIFY(api.executeQuery(waiting));
        QStringList files;
        while (waiting->next())
            files << waiting->value(2).toString();
        QCOMPARE(files, QStringList({"a", "b", "d", "e"}));
    }

    void uploadsAreCountedUntilTheirPackageIsDone()
    {
        CDBAPI api(QStringLiteral("JobManager"), QString());
        quint32 blob = 0;
        quint32 package = 0;
        QVERIFY(api.insertTransferOut(QStringLiteral("PARENT"), 3, 42, 42, QStringLiteral("V1"), 0, true, 0, blob));
        QVERIFY(api.insertTransferOut(QString(), 3, 42, 42, QStringLiteral("P1M"), 0, false, 12, package));
        QVERIFY(blob > 0);
        QVERIFY(package > blob);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CONCAT_WS(',', SpaceID, Position, ParentGlobalID, Type, File, "
                                                   "Status, Flags, EventCount) FROM kl2.tbl_transferout WHERE ID = %1")
                                        .arg(blob)),
                 QStringLiteral("3,0,PARENT,42,V1,42,1,0"));

        auto uploadCount = [&api]() {
            QSqlQuery* count = api.getPreparedMessageUploadCountBySpaceID();
            count->bindValue(QStringLiteral(":toutSpaceID"), 3u);
            if (!api.executeQuery(count) || !count->next())
                return -1;
            return count->value(0).toInt();
        };
        QCOMPARE(uploadCount(), 2);
        QSqlQuery* state = api.getPreparedUpdateTransferOutState();
        state->bindValue(QStringLiteral(":toutStatus"), 777);
        state->bindValue(QStringLiteral(":toutID"), package);
        QVERIFY(api.executeQuery(state));
        QCOMPARE(uploadCount(), 1);

        QSqlQuery* events = api.getPreparedTransferOutEventCountQuery();
        events->bindValue(QStringLiteral(":toutSpaceID"), 3u);
        QVERIFY(api.executeQuery(events) && events->next());
        QCOMPARE(events->value(0).toInt(), 12);
    }

    void deletionsReportMissedRowsByTheirResult()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID) VALUES (1, 1, 10, 'V1'), (2, 1, 10, 'V2'), "
            "(3, 1, 11, 'V3'), (4, 2, 10, 'W1');"
            "INSERT INTO kl2.tbl_transferout (SpaceID, File, Status) VALUES (1, 'V1', 42), (1, 'V2', 43), (1, 'V3', 42);"
            "INSERT INTO kl2.tbl_transferload (SpaceID, GlobalID, Priority) VALUES (1, 'V1', 0), (1, 'V3', 0), "
            "(2, 'W1', 0)")));
        CDBAPI api(QStringLiteral("FileSystem"), QString());
        // The uploads of both versions of file 10 in space 1 go; those of other files stay.
        QVERIFY(api.deleteTransferOutEntriesByFileID(1, 10));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(File ORDER BY ID) FROM kl2.tbl_transferout")),
                 QStringLiteral("V3"));
        QVERIFY(!api.deleteTransferOutEntriesByFileID(1, 10));
        QVERIFY(api.deleteTransferLoadEntriesByFileID(1, 10));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(GlobalID ORDER BY ID) FROM kl2.tbl_transferload")),
                 QStringLiteral("V3,W1"));
        QVERIFY(!api.deleteTransferLoadEntry(1, QByteArray("V1")));
        QVERIFY(api.deleteTransferLoadEntry(1, QByteArray("V3")));
        QVERIFY(!api.deleteTransferOutEntry(2, QByteArray("V3")));
        QVERIFY(api.deleteTransferOutEntry(1, QByteArray("V3")));
    }

    void serverDeletionsSkipMessageFiles_data()
    {
        QTest::addColumn<QByteArray>("globalID");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("rows");
        QTest::newRow("message file") << QByteArray("7C19M") << false << "";
        QTest::newRow("lower-case m is a blob") << QByteArray("7C19m") << false << "1,0";
        QTest::newRow("published copy") << QByteArray("7C19_4") << true << "1,1";
        QTest::newRow("message file before a zero byte") << QByteArray("7C19M\0x", 7) << false << "";
    }

    void serverDeletionsSkipMessageFiles()
    {
        QFETCH(QByteArray, globalID);
        QFETCH(bool, flag);
        QFETCH(QString, rows);
        CDBAPI api(QStringLiteral("FileSystem"), QString());
        QVERIFY(api.addTransferDelete(4, globalID, flag));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CONCAT(Status, ',', Flags) FROM kl2.tbl_transferdelete")), rows);
        if (!rows.isEmpty()) {
            QVERIFY(!single(m_Database, QStringLiteral("SELECT Created FROM kl2.tbl_transferdelete")).isEmpty());
            QVERIFY(api.addTransferDelete(4, globalID, flag));
            // Two queued deletions of one blob are no single entry any more; both go.
            QVERIFY(!api.deleteTransferDeleteEntry(4, globalID));
            QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_transferdelete")), QStringLiteral("0"));
        }
    }

    void pendingDownloadsInPriorityThenQueueOrder()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_transferload (ID, SpaceID, GlobalID, Priority, FileName, Size) VALUES "
            "(1, 1, 'a', 5, 'f', 1), (2, 1, 'b', 1, 'f', 2), (3, 2, 'c', 5, 'g', 3), (4, 1, 'd', 1, 'f', 4)")));
        CDBAPI api(QStringLiteral("JobManager"), QString());
        QSqlQuery* all = api.getPreparedGetAllDownloads();
        QVERIFY(api.executeQuery(all));
        QStringList order;
        while (all->next())
            order << all->value(1).toString();
        QCOMPARE(order, QStringList({"b", "d", "a", "c"}));
    }

    void logPositionsKeepUnderscores_data()
    {
        QTest::addColumn<QByteArray>("position");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("two parts") << QByteArray("12:34") << QByteArray("12_34");
        QTest::newRow("no colon") << QByteArray("1234") << QByteArray("1234");
        QTest::newRow("several colons") << QByteArray("1:2:3") << QByteArray("1_2_3");
    }

    void logPositionsKeepUnderscores()
    {
        QFETCH(QByteArray, position);
        QFETCH(QByteArray, stored);
        CDBAPI api(QStringLiteral("LogPoller"), QString());
        const QByteArray given = position;
        QVERIFY(api.insertLogPosition(1, position, QByteArray("P1M"), 4096));
        QCOMPARE(position, given);
        QByteArray read;
        quint64 size = 0;
        QVERIFY(api.getLogPositionEntry(1, QByteArray("P1M"), read, size));
        QCOMPARE(read, stored);
        QCOMPARE(size, quint64(4096));
    }

    void secondPositionOfAMessageIsADuplicate()
    {
        CDBAPI api(QStringLiteral("LogPoller"), QString());
        QVERIFY(api.insertLogPosition(1, QByteArray("1:1"), QByteArray("P1M"), 10));
        QVERIFY(api.insertLogPosition(2, QByteArray("9:9"), QByteArray("P1M"), 99));
        try {
            api.insertLogPosition(1, QByteArray("2:2"), QByteArray("P1M"), 20);
            QFAIL("no exception");
        } catch (Exceptions::CDBDuplicateEntryFound* exception) {
            QCOMPARE(exception->getPrimaryErrorCode(), 206);
            delete exception;
        }
        QVERIFY(api.updateLogPosition(1, QByteArray("2:2"), QByteArray("P1M"), 20));
        // The same values again still match the row.
        QVERIFY(api.updateLogPosition(1, QByteArray("2:2"), QByteArray("P1M"), 20));
        QVERIFY(!api.updateLogPosition(1, QByteArray("2:2"), QByteArray("P2M"), 20));

        QByteArray position("kept");
        quint64 size = 7;
        QVERIFY(api.getLogPositionEntry(1, QByteArray("P1M"), position, size));
        QCOMPARE(position, QByteArray("2_2"));
        QCOMPARE(size, quint64(20));
        QVERIFY(api.getLogPositionEntry(2, QByteArray("P1M"), position, size));
        QCOMPARE(position, QByteArray("9_9"));
        QVERIFY(!api.getLogPositionEntry(3, QByteArray("P1M"), position, size));
        QVERIFY(position.isEmpty());
        QCOMPARE(size, quint64(99));
    }

    void failedPrepareIsReported()
    {
        // A queue statement the server refuses is reported as a failed
        // prepare under the accessor's name, with the statement as details.
        QVERIFY(m_Database.runSql(QStringLiteral("ALTER TABLE kl2.tbl_transferdelete DROP COLUMN Flags")));
        CDBAPI api(QStringLiteral("JobManager"), QString());
        int primary = 0;
        int secondary = 0;
        QString subException;
        QString what;
        try {
            api.getPreparedAddTransferDelete();
        } catch (Exceptions::CDBAPIException* exception) {
            primary = exception->getPrimaryErrorCode();
            secondary = exception->getSecondaryErrorCode();
            subException = QString::fromLatin1(exception->getSubException());
            what = QString::fromLocal8Bit(exception->what());
            delete exception;
        }
        QVERIFY(m_Database.runSql(QStringLiteral("ALTER TABLE kl2.tbl_transferdelete ADD COLUMN Flags INT NULL DEFAULT 0")));
        QCOMPARE(primary, 40);
        QCOMPARE(secondary, 401);
        QCOMPARE(subException, QStringLiteral("Failed to prepare Statement."));
        QVERIFY2(what.contains(QStringLiteral("getPreparedAddTransferDelete")), qPrintable(what));
        QVERIFY2(what.contains(QStringLiteral("INSERT INTO tbl_transferdelete")), qPrintable(what));
        // Nothing was kept: the next call prepares the statement on the repaired table.
        QVERIFY(!api.getPreparedAddTransferDelete()->lastQuery().isEmpty());
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBAPITransferQueues)
#include "tst_CDBAPITransferQueues.moc"
