// A full compare run over an unchanged space, beside a bare walk of the same
// tree that only reads each entry's inode, size and time. KL_SCAN_BENCH_FILES
// sets the number of files (2,000 unless told; 100,000 for the full size),
// spread over one folder per 100 files.

#include <QtTest>

#include "CBenchSize.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "CWatchDogFixture.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "IniFile/CDatabaseIniFile.h"
#include "KL2DataModules/CRightMap.h"
#include "archiver/CArchiveJob.h"
#include "archiver/CFileSystemScanJob.h"
#include "dbapi/CDBSchema.h"
#include "scanner/CScanJobWorker.h"
#include "support/CScanSpace.h"

class bench_CFileSystemScanner : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    CScanSpace m_Space;

    qint64 findWalkMs()
    {
        QElapsedTimer timer;
        timer.start();
        QProcess find;
        find.setStandardOutputFile(QProcess::nullDevice());
        find.start(QStringLiteral("find"), {m_Space.root(), QStringLiteral("-printf"), QStringLiteral("%i %s %T@\\n")});
        if (!find.waitForFinished(600000) || find.exitCode() != 0)
            return -1;
        return timer.elapsed();
    }

    // The server as the program sets its own up for a database of this size:
    // the option file sizes the engine's pool by the file table (the test
    // servers start with a small fixed pool). The pool in MiB, or -1.
    int sizePoolAsProgram()
    {
        const QString schema = m_Database.server().dataPath() + CDBSchema::databaseName() + QLatin1Char('/');
        const int megabytes =
            CDatabaseIniFile::recordCacheSizeFor(schema) + CDatabaseIniFile::indexCacheSizeFor(schema);
        if (!m_Database.runSql(
                QStringLiteral("SET GLOBAL innodb_buffer_pool_size = %1;").arg(qint64(megabytes) * 1048576)))
            return -1;
        return megabytes;
    }

private slots:
    void initTestCase()
    {
        CWatchDogFixture::prepareProcessWithoutGui();
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
    }
    void cleanupTestCase() { m_Database.stop(); }

    void unchangedSpace()
    {
        const int files = qEnvironmentVariableIsSet("KL_SCAN_BENCH_FILES")
                              ? qEnvironmentVariableIntValue("KL_SCAN_BENCH_FILES")
                              : int(CBenchSize::pick(2000, 100));
        const int dirs = qMax(1, files / 100);
        for (int d = 0; d < dirs; ++d) {
            const QString dir = QStringLiteral("dir%1/").arg(d, 4, 10, QLatin1Char('0'));
            QVERIFY(QDir().mkpath(m_Space.absolute(dir)));
            for (int f = d; f < files; f += dirs)
                QVERIFY(m_Space.write(dir + QStringLiteral("file%1.txt").arg(f), QByteArray::number(f)));
        }
        QVERIFY(m_Database.runSql(CScanSpace::spaceSql() + m_Space.treeSql()));
        const int poolMegabytes = sizePoolAsProgram();
        QVERIFY(poolMegabytes > 0);
        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("SPACE1");
        data.spaceKey = QByteArray(32, 'k');
        data.rootPath = m_Space.root();
        data.rights = CRightMap::eFileChange;
        CExternalSpaceController::instance()->setSpace(CScanSpace::kSpaceID, data);
        CWatchDogFixture::setPreference(QStringLiteral("general/hashCompareBlobs"), 0);

        // Both walks find the tree in the page cache, and the measured scan
        // finds the rows in the server's pool, as a scan after the first one
        // of a running program does; the first scan is reported beside it.
        QVERIFY(findWalkMs() >= 0);
        CScanJobWorker worker(nullptr, nullptr);
        int jobs = 0;
        QObject::connect(&worker, &CScanJobWorker::newArchiveJob, [&jobs](CArchiveJob* job) {
            ++jobs;
            IGuardedEmit::releaseConnection(job);
        });
        auto scanMs = [&]() -> qint64 {
            QElapsedTimer timer;
            timer.start();
            CMessageCapture quiet;
            if (!worker.equalize(0, new CFileSystemScanJob(1, 1, 4, m_Space.root(), m_Space.root(), "SPACE1",
                                                           CScanSpace::kSpaceID, false)))
                return -1;
            return timer.elapsed();
        };
        const qint64 firstMs = scanMs();
        QVERIFY(firstMs >= 0);
        const qint64 measuredMs = scanMs();
        const qint64 walkMs = findWalkMs();
        QVERIFY(measuredMs >= 0);
        QCOMPARE(jobs, 0);
        QVERIFY(walkMs >= 0);
        qInfo().noquote() << QStringLiteral("unchanged space of %1 files in %2 folders: scan %3 ms, find walk %4 ms, "
                                            "ratio %5 (goal at most 2); first scan %6 ms; database pool %7 MiB")
                                 .arg(files).arg(dirs).arg(measuredMs).arg(walkMs)
                                 .arg(walkMs > 0 ? double(measuredMs) / double(walkMs) : 0.0, 0, 'f', 2)
                                 .arg(firstMs).arg(poolMegabytes);
    }
};

QTEST_GUILESS_MAIN(bench_CFileSystemScanner)
#include "bench_CFileSystemScanner.moc"
