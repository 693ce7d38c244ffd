#include <QtTest>

#include "CBenchSize.h"
#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBFileEntryInfo.h"
#include "dbapi/CDBVersionEntry.h"

// Figures, not checks: file and version rows inserted and read back one by
// one on one connection, beside the same statements sent by the mysql client
// in one batch.
class bench_CDBAPI : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }

    void insertsAndLookups()
    {
        const int count = int(CBenchSize::pick(2000, 100));
        QVERIFY(m_Database.clearTables());
        CDBAPI api(QStringLiteral("bench"), QString());
        QList<quint32> fileIDs;
        QList<quint32> versionIDs;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(api.getConnection().beginTransaction());
        for (int i = 0; i < count; ++i) {
            CDBFileEntryInfo file;
            file.m_SpaceID = 1u;
            file.m_Path = QStringLiteral("/folder/");
            file.m_Name = QStringLiteral("file%1.txt").arg(i);
            file.m_GlobalID = QByteArray("F") + QByteArray::number(i);
            file.m_Created = 1000.0 * i;
            file.m_Flags = 0u;
            quint32 fileID = 0;
            QVERIFY(api.insertFileEntry(file, fileID));
            CDBVersionEntry version;
            version.m_SpaceID = 1u;
            version.m_FileID = fileID;
            version.m_GlobalID = QByteArray("V") + QByteArray::number(i);
            version.m_VersionNo = 1;
            version.m_Flags = 0u;
            version.m_Size = qlonglong(i);
            quint32 versionID = 0;
            QVERIFY(api.insertVersionEntry(version, versionID));
            fileIDs << fileID;
            versionIDs << versionID;
        }
        QVERIFY(api.getConnection().commitTransaction());
        const double insertSeconds = timer.nsecsElapsed() / 1e9;
        timer.restart();
        for (int i = 0; i < count; ++i) {
            CDBFileEntryInfo file;
            QVERIFY(api.getFileEntryByLocalID(1, fileIDs.at(i), file));
            CDBVersionEntry version;
            QVERIFY(api.getVersionEntryByLocalID(1, versionIDs.at(i), version));
        }
        const double lookupSeconds = timer.nsecsElapsed() / 1e9;

        // The same rows through the mysql client, one batch of text statements.
        QVERIFY(m_Database.clearTables());
        QString inserts = QStringLiteral("USE kl2; START TRANSACTION;");
        for (int i = 0; i < count; ++i) {
            inserts += QStringLiteral("INSERT INTO tbl_file (ID, SpaceID, Name, Path, GlobalID, Created, Flags) VALUES "
                                      "(%1, 1, 'file%1.txt', '/folder/', 'F%1', %2, 0);"
                                      "INSERT INTO tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags, Size) "
                                      "VALUES (%1, 1, %1, 'V%1', 1, 0, %1);")
                           .arg(i + 1)
                           .arg(1000.0 * i);
        }
        inserts += QStringLiteral("COMMIT;");
        timer.restart();
        QVERIFY(m_Database.runSql(inserts));
        const double clientInsertSeconds = timer.nsecsElapsed() / 1e9;
        QString lookups = QStringLiteral("USE kl2;");
        for (int i = 0; i < count; ++i) {
            lookups += QStringLiteral("SELECT * FROM tbl_file WHERE ID = %1 AND SpaceID = 1 FOR UPDATE;"
                                      "SELECT * FROM tbl_version WHERE ID = %1 AND SpaceID = 1 FOR UPDATE;")
                           .arg(i + 1);
        }
        QString output;
        timer.restart();
        QVERIFY(m_Database.runSql(lookups, &output));
        const double clientLookupSeconds = timer.nsecsElapsed() / 1e9;

        const int rows = 2 * count;
        qInfo("file and version rows, %d each, one connection:", count);
        qInfo("  CDBAPI inserts (one transaction): %9.0f rows/s", rows / insertSeconds);
        qInfo("  mysql client batch inserts:       %9.0f rows/s", rows / clientInsertSeconds);
        qInfo("  CDBAPI single-row lookups:        %9.0f rows/s", rows / lookupSeconds);
        qInfo("  mysql client batch lookups:       %9.0f rows/s", rows / clientLookupSeconds);
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(bench_CDBAPI)
#include "bench_CDBAPI.moc"
