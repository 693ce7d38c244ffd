#include <QtTest>

#include "CBenchSize.h"
#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBFileEntryInfo.h"
#include "threading/exceptions/exceptionFrame.h"

// Figures, not checks: the move of a large directory (its own row and the
// paths of all its content, in one transaction), and compound operations on
// single files one after another.
class bench_CDBAPICompound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }

    void directoryMove()
    {
        const int subdirectories = int(CBenchSize::pick(100, 10));
        const int filesEach = int(CBenchSize::pick(100, 10));
        QVERIFY(m_Database.clearTables());
        // /big/ with 100 subdirectories of 100 files each, and a sibling /bigger/ that stays.
        QString sql = QStringLiteral("USE kl2; START TRANSACTION; INSERT INTO tbl_file (ID, SpaceID, Path, Name, "
                                     "Flags) VALUES (1, 1, '/', 'big', 1), (2, 1, '/', 'bigger', 1), (3, 1, '/bigger/', "
                                     "'f', 0);");
        int id = 10;
        for (int d = 0; d < subdirectories; ++d) {
            sql += QStringLiteral("INSERT INTO tbl_file (ID, SpaceID, Path, Name, Flags) VALUES (%1, 1, '/big/', "
                                  "'d%2', 1)")
                       .arg(id++)
                       .arg(d);
            for (int f = 0; f < filesEach; ++f)
                sql += QStringLiteral(", (%1, 1, '/big/d%2/', 'file%3.txt', 0)").arg(id++).arg(d).arg(f);
            sql += QLatin1Char(';');
        }
        sql += QStringLiteral("COMMIT;");
        QVERIFY(m_Database.runSql(sql));

        CDBAPI api(QStringLiteral("bench"), QString());
        QElapsedTimer timer;
        timer.start();
        const bool moved = runInTransaction(api.getConnection(), [&]() {
            CDBFileEntryInfo directory;
            directory.m_SpaceID = 1u;
            directory.m_ID = 1u;
            CDBFileEntryInfo target;
            target.m_Path = QStringLiteral("/archive/");
            target.m_Name = QStringLiteral("big");
            return api.moveFileEntry(directory, target, true) &&
                   api.updateDirContentPaths(1, QStringLiteral("/big/"), QStringLiteral("/archive/big/"));
        });
        const double seconds = timer.nsecsElapsed() / 1e9;
        QVERIFY(moved);
        QString count;
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_file WHERE Path LIKE '/archive/big/%'"),
                                  &count));
        QCOMPARE(count.trimmed().toInt(), subdirectories * (filesEach + 1));
        qInfo("directory move, %d rows in %d subdirectories: %.3f s (%.0f rows/s)",
              subdirectories * (filesEach + 1), subdirectories, seconds, subdirectories * (filesEach + 1) / seconds);
    }

    void singleFileOperations()
    {
        const int count = int(CBenchSize::pick(300, 20));
        QVERIFY(m_Database.clearTables());
        QString sql = QStringLiteral("USE kl2; START TRANSACTION;");
        for (int i = 1; i <= count; ++i) {
            sql += QStringLiteral("INSERT INTO tbl_file (ID, SpaceID, Path, Name, Flags, GlobalID) VALUES (%1, 1, '/', "
                                  "'f%1', 0, 'F%1'); INSERT INTO tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, "
                                  "Flags) VALUES (%1, 1, %1, 'V%1', -1, 4);")
                       .arg(i);
        }
        sql += QStringLiteral("COMMIT;");
        QVERIFY(m_Database.runSql(sql));
        CDBAPI api(QStringLiteral("bench"), QString());

        struct TFigure
        {
            const char* name;
            std::function<bool(int)> call;
        };
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const TFigure figures[] = {
            {"setVersionNumber", [&](int i) { return api.setVersionNumber(1, "F" + QByteArray::number(i),
                                                                          "V" + QByteArray::number(i)); }},
            {"setArchived", [&](int i) { return api.setArchived(1, "V" + QByteArray::number(i), 1000 + i); }},
            {"unsetArchived", [&](int i) { return api.unsetArchived(1, quint32(i)); }},
            {"setFingerprints", [&](int i) { return api.setFingerprints(1, quint32(i), "FP", "AFP"); }},
            {"trash and untrash", [&](int i) {
                 return runInTransaction(api.getConnection(), [&]() {
                     return api.trashFileEntry(quint32(i), now) && api.untrashFileEntry(quint32(i));
                 });
             }},
        };
        qInfo("compound operations on single files, %d calls each, one connection:", count);
        for (const TFigure& figure : figures) {
            QElapsedTimer timer;
            timer.start();
            for (int i = 1; i <= count; ++i)
                QVERIFY(figure.call(i));
            qInfo("  %-18s %7.0f operations/s", figure.name, count / (timer.nsecsElapsed() / 1e9));
        }
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(bench_CDBAPICompound)
#include "bench_CDBAPICompound.moc"
