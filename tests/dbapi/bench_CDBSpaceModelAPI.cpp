#include <QtTest>

#include "CBenchSize.h"
#include "CTestDatabase.h"
#include "dbapi/CDBSpaceModelAPI.h"
#include "dbapi/CPathEntry.h"
#include "dbapi/CVersionEntry.h"

namespace
{
const int s_Files = int(CBenchSize::pick(10000, 200));
const int s_Versions = int(CBenchSize::pick(1000, 20));

// The numbers 1 to count as the derived table n(i).
QString numbers(int count)
{
    return QStringLiteral(" FROM (WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < %1) "
                          "SELECT i FROM s) AS n").arg(count);
}
} // namespace

// Figures, not checks: the rows per second of the two reads the views wait
// for most, a large folder and the versions of a much-edited file.
class bench_CDBSpaceModelAPI : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        QVERIFY(m_Database.clearTables());
        QString output;
        QVERIFY2(m_Database.runSql(
            QStringLiteral("SET SESSION max_recursive_iterations = 1000000;"
                           "INSERT INTO kl2.tbl_user (ID, SpaceID, UserName) VALUES (1, 1, 'anna');"
                           "INSERT INTO kl2.tbl_device (SpaceID, UserID, GlobalID) VALUES (1, 1, 'D1');"
                           "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, CreatorID, CurrentVersionID, "
                           "GlobalID) SELECT i, 1, '/big/', CONCAT('file', i), 0, 'D1', i, CONCAT('F', i)") +
                numbers(s_Files) +
                QStringLiteral(";INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, CreatorID, GlobalID, VersionNo, "
                               "Size, Created) SELECT i, 1, i, 'D1', CONCAT('V', i), 1, i, i") +
                numbers(s_Files) +
                QStringLiteral(";"
                               "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, CreatorID, "
                               "CurrentVersionID, GlobalID) VALUES (%1, 1, '/', 'edited', 0, 'D1', %2, 'FE');"
                               "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, CreatorID, GlobalID, VersionNo) "
                               "SELECT %3 + i, 1, %1, 'D1', CONCAT('E', i), i")
                    .arg(s_Files + 1)
                    .arg(s_Files + s_Versions)
                    .arg(s_Files) +
                numbers(s_Versions) +
                QStringLiteral(";INSERT INTO kl2.tbl_parentversion (SpaceID, FileID, VersionID, DisplayParentID) "
                               "SELECT 1, %1, %2 + i + 1, %2 + i")
                    .arg(s_Files + 1)
                    .arg(s_Files) +
                numbers(s_Versions - 1), &output), qPrintable(output));
    }
    void cleanupTestCase() { m_Database.stop(); }

    void folderListing()
    {
        CDBSpaceModelAPI api(QStringLiteral("CTreeModelFiles"));
        QList<CPathEntry*> entries;
        QElapsedTimer timer;
        timer.start();
        const int rows = api.getPathEntries(QStringLiteral("/big/"), 1, entries);
        const double seconds = timer.nsecsElapsed() / 1e9;
        QCOMPARE(rows, s_Files);
        qInfo("folder of %d files: %.3f s, %.0f rows/s", rows, seconds, rows / seconds);
        qDeleteAll(entries);
    }

    void versionList()
    {
        CDBSpaceModelAPI api(QStringLiteral("CVersionModel"));
        QList<CVersionEntry*> versions;
        QElapsedTimer timer;
        timer.start();
        const int rows = api.getVersionEntries(1, s_Files + 1, versions);
        const double seconds = timer.nsecsElapsed() / 1e9;
        QCOMPARE(rows, s_Versions);
        QCOMPARE(versions.first()->getParentVersionNumbers(), QList<qint32>{s_Versions - 1});
        qInfo("file of %d versions: %.3f s, %.0f rows/s", rows, seconds, rows / seconds);
        qDeleteAll(versions);
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(bench_CDBSpaceModelAPI)
#include "bench_CDBSpaceModelAPI.moc"
