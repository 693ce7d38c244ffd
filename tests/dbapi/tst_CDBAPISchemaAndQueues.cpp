#include <QtTest>

#include <functional>
#include <memory>

#include "CDBTestHelpers.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBUploadEntry.h"
#include "dbapi/raiseDBExceptions.h"

// The schema checks of the revision updates and the rows of the transfer and
// incoming-event queues.
class tst_CDBAPISchemaAndQueues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }
    void init() { QVERIFY(m_Database.clearTables()); }

    void catalogueChecks()
    {
        CDBAPI api(QStringLiteral("schema"), QString());
        QVERIFY(api.tableExists(QStringLiteral("tbl_file")));
        QVERIFY(!api.tableExists(QStringLiteral("tbl_nothing")));
        QVERIFY(api.columnExists(QStringLiteral("tbl_space"), QStringLiteral("RestoreID")));
        QVERIFY(!api.columnExists(QStringLiteral("tbl_space"), QStringLiteral("Nothing")));
        QVERIFY(api.indexExists(QStringLiteral("tbl_file"), QStringLiteral("IndFileSpaceIDPathNameFlags")));
        QVERIFY(!api.indexExists(QStringLiteral("tbl_file"), QStringLiteral("IndNothing")));
        QVERIFY(api.defaultExists(QStringLiteral("tbl_space"), QStringLiteral("RestoreID")));
        QVERIFY(!api.defaultExists(QStringLiteral("tbl_transferin"), QStringLiteral("Status"))); // no default
        QVERIFY(!api.defaultExists(QStringLiteral("tbl_version"), QStringLiteral("ArchiveFingerprint"))); // NULL
        QVERIFY(api.engineTypeVXXT());
    }

    void tableWideChanges()
    {
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, FSID, "
                                                 "Permissions) VALUES (1, 1, '/', 'a', 1, 5, 0), (2, 1, '/', 'b', 0, 6, "
                                                 "0)")));
        CDBAPI api(QStringLiteral("schema"), QString());
        QVERIFY(api.createIndex(QStringLiteral("IndFileTest"), QStringLiteral("tbl_file"),
                                QStringLiteral("(SpaceID, Flags)")));
        QVERIFY(api.indexExists(QStringLiteral("tbl_file"), QStringLiteral("IndFileTest")));
        QVERIFY(api.copyColumnValues(QStringLiteral("tbl_file"), QStringLiteral("Permissions"), QStringLiteral("FSID"),
                                     QString()));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(Permissions ORDER BY ID) FROM kl2.tbl_file")),
                 QStringLiteral("5,6"));
        QVERIFY(api.updateTableWithCondition(QStringLiteral("tbl_file"), QStringLiteral("CurrentVersionInFSID"),
                                             QStringLiteral("4294967295"), QStringLiteral("Flags IN(1,5)")));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(IFNULL(CurrentVersionInFSID, 'null') ORDER BY "
                                                   "ID) FROM kl2.tbl_file")),
                 QStringLiteral("4294967295,null"));
        QVERIFY(api.updateTable(QStringLiteral("tbl_apiconfig"), QStringLiteral("ConfigFile"), QStringLiteral("''")));
        QVERIFY(api.copyColumnValues(QStringLiteral("tbl_file"), QStringLiteral("Permissions"), QStringLiteral("0"),
                                     QStringLiteral("ID = 2")));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(Permissions ORDER BY ID) FROM kl2.tbl_file")),
                 QStringLiteral("5,0"));
        QVERIFY(m_Database.runSql(QStringLiteral("DROP INDEX IndFileTest ON kl2.tbl_file")));
    }

    void repairs()
    {
        CDBAPI api(QStringLiteral("repair"), QString());
        QVERIFY(api.repairTable(QStringLiteral("tbl_file")));
        QVERIFY(api.repairTables());
        CMessageCapture capture;
        QVERIFY(!api.repairTable(QStringLiteral("tbl_file WHERE")));
        QVERIFY(capture.contains(QStringLiteral("Failed to repairTable")));
    }

    void messageFilesAndBlobDownloads()
    {
        CDBAPI api(QStringLiteral("queues"), QString());
        const quint32 file = api.insertTransferIn(1, QStringLiteral("0001M"), 42);
        QVERIFY(file != 0);
        auto* twice = caught<Exceptions::CDBDuplicateEntryFound>([&] { api.insertTransferIn(1, QStringLiteral("0001M"), 42); });
        QVERIFY(twice);
        delete twice;
        QVERIFY(api.updateTransferInState(1, file, 3));
        QVERIFY(api.updateTransferInState(1, file, 3)); // the stored state again
        QVERIFY(api.deleteTransferIn(1, file));

        const quint32 blob = api.insertTransferLoad(1, QStringLiteral("BLOB"), 0, QStringLiteral("b.bin"), 10, true);
        QVERIFY(blob != 0);
        CMessageCapture capture;
        QCOMPARE(api.insertTransferLoad(1, QStringLiteral("BLOB"), 0, QStringLiteral("b.bin"), 10, false), 0u);
        auto* reported = caught<Exceptions::CDBDuplicateEntryFound>(
            [&] { api.insertTransferLoad(1, QStringLiteral("BLOB"), 0, QStringLiteral("b.bin"), 10, true); });
        QVERIFY(reported);
        QCOMPARE(reported->getPrimaryErrorCode(), 206);
        QCOMPARE(reported->getSecondaryErrorCode(), 1062);
        delete reported;
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_transferload")), QStringLiteral("1"));
    }

    void missingRowsOfTheQueues_data()
    {
        QTest::addColumn<int>("operation");
        for (int operation = 0; operation < 6; ++operation)
            QTest::newRow(qPrintable(QString::number(operation))) << operation;
    }

    void missingRowsOfTheQueues()
    {
        QFETCH(int, operation);
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_transferin (ID, SpaceID, File, Status) VALUES (1, 1, 'f', 42);"
            "INSERT INTO kl2.tbl_transferout (ID, SpaceID, Status) VALUES (1, 1, 42);"
            "INSERT INTO kl2.tbl_eventin (ID, SpaceID, EventStatus) VALUES (1, 1, 1)")));
        CDBAPI api(QStringLiteral("queues"), QString());
        const std::function<void()> calls[] = {
            [&] { api.deleteTransferIn(2, 1); },          [&] { api.deleteTransferOut(2, 1); },
            [&] { api.updateTransferInState(2, 1, 3); },  [&] { api.updateTransferOutState(43, 2); },
            [&] { api.updateTransferOutPosition(10, 2); }, [&] { api.updateEventIn(2, 1, "E", 1); }};
        auto* failure = caught<Exceptions::CDBAPIException>(calls[operation]);
        QVERIFY(failure);
        QCOMPARE(failure->getSecondaryErrorCode(), 203);
        QCOMPARE(QString::fromLatin1(failure->getSubException()), QStringLiteral("No or multiple entries found."));
        delete failure;
    }

    void queueStates()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_transferout (ID, SpaceID, Type, Status, Position, ParentGlobalID, File) VALUES "
            "(3, 1, 42, 777, 5, 'P3', 'F3'), (1, 1, 42, 42, 0, 'P1', 'F1'), (2, 1, 42, 43, 0, 'P2', 'F2');"
            "INSERT INTO kl2.tbl_eventin (ID, SpaceID, EventStatus) VALUES (1, 1, 1)")));
        CDBAPI api(QStringLiteral("queues"), QString());
        QVERIFY(api.updateTransferOutState(43, 2)); // the stored state: the row still counts
        QVERIFY(api.updateTransferOutPosition(1024, 1));
        auto* same = caught<Exceptions::CDBAPIException>([&] { api.updateEventInState(1, 1, 1); });
        QVERIFY(same);
        delete same;
        QVERIFY(api.updateEventInState(1, 1, 5));
        QVERIFY(api.updateEventIn(1, 1, "EVENT", 1));

        QVERIFY(api.getConnection().beginTransaction());
        std::unique_ptr<CDBUploadEntry> kept(new CDBUploadEntry());
        QList<CDBUploadEntry*> uploads{kept.get()};
        QVERIFY(api.getAllUploads(uploads));
        QVERIFY(api.getConnection().isInTransaction());
        QVERIFY(api.getConnection().commitTransaction());
        QCOMPARE(uploads.size(), 3);
        QStringList read;
        for (int index = 1; index < uploads.size(); ++index) {
            read << QStringLiteral("%1:%2:%3:%4")
                        .arg(uploads.at(index)->m_ID.toUInt())
                        .arg(uploads.at(index)->m_Position.toULongLong())
                        .arg(QString::fromUtf8(uploads.at(index)->m_File.toByteArray()))
                        .arg(uploads.at(index)->m_Created.isNull() ? QStringLiteral("true") : QStringLiteral("false"));
            delete uploads.at(index);
        }
        QCOMPARE(read, QStringList({QStringLiteral("1:1024:F1:true"), QStringLiteral("3:5:F3:true")}));

        QVERIFY(api.deleteEventIn(1, 1));
        CMessageCapture capture;
        QVERIFY(api.deleteEventIn(1, 1)); // gone already: logged, not an error
        QCOMPARE(capture.messages(QtCriticalMsg).size(), 1);
        QVERIFY(capture.messages(QtCriticalMsg).first().contains(QStringLiteral("Query: DELETE FROM tbl_eventin")));
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBAPISchemaAndQueues)
#include "tst_CDBAPISchemaAndQueues.moc"
