#include <QtTest>

#include "CBenchSize.h"
#include "CFileTreeFixture.h"
#include "CTestDatabase.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "dbapi/CDBScopedQuery.h"

using namespace FileTree;

namespace
{
const int kSubdirectories = int(CBenchSize::pick(100, 10));
const int kFilesEach = int(CBenchSize::pick(100, 10));

// /big/ with 100 subdirectories of 100 files each, /archive/ as the target
// and a sibling /bigger/ that must stay where it is.
QString bigTreeSql()
{
    QString sql = QStringLiteral("USE kl2; START TRANSACTION;") + rootSql().replace(QLatin1String("kl2."), QString()) +
                  QStringLiteral("INSERT INTO tbl_file (ID, SpaceID, Path, Name, Flags, CurrentVersionInFSID) VALUES "
                                 "(2, 1, '/', 'big', 1, 4294967295), (3, 1, '/', 'archive', 1, 4294967295), "
                                 "(4, 1, '/', 'bigger', 1, 4294967295), (5, 1, '/bigger/', 'f', 0, NULL);");
    int id = 10;
    for (int d = 0; d < kSubdirectories; ++d) {
        sql += QStringLiteral("INSERT INTO tbl_file (ID, SpaceID, Path, Name, Flags, CurrentVersionInFSID) VALUES "
                              "(%1, 1, '/big/', 'd%2', 1, 4294967295)")
                   .arg(id++)
                   .arg(d);
        for (int f = 0; f < kFilesEach; ++f)
            sql += QStringLiteral(", (%1, 1, '/big/d%2/', 'file%3.txt', 0, NULL)").arg(id++).arg(d).arg(f);
        sql += QLatin1Char(';');
    }
    return sql + QStringLiteral("COMMIT;");
}

int updatesOn(CDBConnection& connection)
{
    CDBScopedQuery status(connection);
    status.query().exec("SHOW SESSION STATUS LIKE 'Com_update'");
    return status.query().next() ? status.query().value(1).toInt() : -1;
}
} // namespace

// Figures, not checks: a directory of 10,000 files in 100 subdirectories
// moved and renamed as a local change, and new local versions one after
// another on one connection.
class bench_CDBFileSystemAPI : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }

    void directoryMoveAndRename()
    {
        QVERIFY(m_Database.clearTables() && m_Database.runSql(bigTreeSql()));
        CDBFileSystemAPI api(QStringLiteral("bench"));
        QList<AEvent*> events;

        int updates = updatesOn(api.getConnection());
        QElapsedTimer timer;
        timer.start();
        QVERIFY(api.moveDirectory(1, "/", "/archive/", "big", "DEV", events));
        double seconds = timer.nsecsElapsed() / 1e9;
        updates = updatesOn(api.getConnection()) - updates;
        // Besides the path updates: the directory's own row and its name counter.
        qInfo("directory move, %d rows in %d subdirectories: %.3f s, %d path updates (%d UPDATE statements in all)",
              kSubdirectories * (kFilesEach + 1), kSubdirectories, seconds, updates - 2, updates);
        release(events);

        updates = updatesOn(api.getConnection());
        timer.restart();
        QVERIFY(api.renameDirectory(1, "/archive/", "big", "large", "DEV", events));
        seconds = timer.nsecsElapsed() / 1e9;
        updates = updatesOn(api.getConnection()) - updates;
        // Besides the path updates: the directory's own row and its name counter.
        qInfo("directory rename, %d rows in %d subdirectories: %.3f s, %d path updates (%d UPDATE statements in all)",
              kSubdirectories * (kFilesEach + 1), kSubdirectories, seconds, updates - 2, updates);
        release(events);

        QString count;
        QVERIFY(m_Database.runSql("SELECT COUNT(*) FROM kl2.tbl_file WHERE Path LIKE '/archive/large/%'", &count));
        QCOMPARE(count.trimmed().toInt(), kSubdirectories * (kFilesEach + 1));
        QVERIFY(m_Database.runSql("SELECT Path FROM kl2.tbl_file WHERE ID = 5", &count));
        QCOMPARE(count.trimmed(), QStringLiteral("/bigger/"));
    }

    void versionsPerSecond()
    {
        QVERIFY(m_Database.clearTables() && m_Database.runSql(treeSql()));
        CDBFileSystemAPI api(QStringLiteral("bench"));
        const int calls = int(CBenchSize::pick(500, 20));
        QDateTime modified = QDateTime::currentDateTimeUtc();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < calls; ++i) {
            QList<AEvent*> events;
            bool conflicted = false;
            modified = modified.addSecs(1);
            QVERIFY(api.createFileVersion(1, "/docs/", "a.txt", 3, "DEV", modified, i, events, conflicted));
            release(events);
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        qInfo("createFileVersion: %d calls in %.3f s, %.0f calls/s", calls, seconds, calls / seconds);
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(bench_CDBFileSystemAPI)
#include "bench_CDBFileSystemAPI.moc"
