#include <QtTest>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "CBenchSize.h"
#include "CMessageCapture.h"
#include "CStandInFactory.h"
#include "CTestDatabase.h"
#include "CWatchDogFixture.h"
#include "IniFile/CIniFileSettings.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "archiveManager/CArchiveCacheWorker.h"
#include "archiveManager/CArchiveManager.h"
#include "archiveManager/CArchiveMover.h"
#include "core/CWatchDog.h"
#include "fsapi/CFSOperations.h"

// Prints how long moving an archive takes beside a plain recursive copy of
// the same folder, and how long the check of 10,000 versions takes.
// KL_BENCH_MOVE_MB sets the archive's size (default 16 MB, in blobs of
// 256 KB); the source lies in memory when possible, so that the move has to
// copy like the plain copy does.
class bench_CArchiveManager : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    CWatchDogFixture m_Fixture;

    static bool inMemory() { return QFileInfo(QStringLiteral("/dev/shm")).isWritable(); }

    static int megabytes()
    {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("KL_BENCH_MOVE_MB", &ok);
        return ok && value > 0 ? value : int(CBenchSize::pick(16, 2));
    }

    static void fill(const QString& base, int blobs)
    {
        const QByteArray content(262144, 'x');
        for (int i = 0; i < blobs; ++i) {
            const QString name = QStringLiteral("%1blob%2").arg(QChar('a' + i % 6)).arg(i);
            const QString folder = base + QStringLiteral("archiv/AB12/%1/").arg(name.left(2).toUpper());
            QDir().mkpath(folder);
            QFile file(folder + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), qint64(content.size()));
        }
    }

private slots:
    void initTestCase()
    {
        CWatchDogFixture::prepareProcessWithoutGui();
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
    }

    void cleanupTestCase()
    {
        m_Fixture.destroy();
        m_Database.stop();
    }

    // 10,000 blobs from memory to disk: every one arrives whole and the
    // archive's location points at the target.
    void tenThousandBlobsAcrossFileSystems()
    {
        QTemporaryDir sourceRoot(inMemory() ? QStringLiteral("/dev/shm/klbench-XXXXXX") : QString());
        QTemporaryDir targetRoot;
        const QString source = sourceRoot.path() + QStringLiteral("/base/");
        QMap<QString, QByteArray> blobs;
        for (int i = 0; i < 10000; ++i) {
            const QString name = QStringLiteral("%1%2").arg(QString::number(i % 256, 16).rightJustified(2, '0')).arg(i);
            const QString relative = QStringLiteral("archiv/AB12/%1/%2").arg(name.left(2).toUpper(), name);
            const QByteArray content = QByteArray::number(i).repeated(100 + i % 50);
            QDir().mkpath(QFileInfo(source + relative).path());
            QFile file(source + relative);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            blobs.insert(relative, content);
        }
        CWatchDogFixture::setPreference(QStringLiteral("paths/defaultArchivGroup"), source);
        CArchiveManager::createArchiveFolders();
        const QString target = targetRoot.path() + QStringLiteral("/moved/");

        CFSOperations fs;
        CArchiveMover mover(fs);
        QElapsedTimer timer;
        {
            CMessageCapture quiet;
            timer.start();
            QVERIFY(mover.moveArchiveTo(target));
        }
        qInfo().noquote() << QStringLiteral("10000 blobs moved in %1 ms").arg(timer.elapsed());

        QCOMPARE(CIniFileSettings::instance()->getDefaultArchivGroup(), target);
        QCOMPARE(CArchiveManager::getArchivPath(true, false), target + QStringLiteral("archiv/"));
        for (auto it = blobs.constBegin(); it != blobs.constEnd(); ++it) {
            QFile file(target + it.key());
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(it.key()));
            QCOMPARE(file.readAll(), it.value());
        }
        QVERIFY(!QFileInfo::exists(source + QStringLiteral("archiv")));
    }

    // The check of 10,000 versions whose archive size and time are unknown.
    void checkTenThousandVersions()
    {
        QTemporaryDir base;
        CWatchDogFixture::setPreference(QStringLiteral("paths/defaultArchivGroup"), base.path() + QStringLiteral("/"));
        CArchiveManager::createArchiveFolders();
        QVERIFY(m_Database.clearTables());
        const QString space = QStringLiteral("0123456789abcdef0123456789abcde");
        CExternalSpaceController::TSpaceData data;
        data.globalID = space;
        CExternalSpaceController::instance()->setSpace(1, data);
        QStringList rows;
        for (int i = 1; i <= 10000; ++i) {
            const QString name = QStringLiteral("v%1").arg(i);
            rows << QStringLiteral("(%1, 1, %1, '%2', -1, 1, 8)").arg(i).arg(name);
            const QString path = CArchiveManager::getBlobPath(space, name, true, true) + name;
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(64, 'b'));
        }
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, "
                                                 "ArchiveSize, VersionNo, Flags) VALUES ") +
                                  rows.join(QLatin1Char(','))));
        CWatchDog* watchDog = m_Fixture.create(
            {QStringLiteral("filter"), QStringLiteral("scanner"), QStringLiteral("archiver"),
             QStringLiteral("synchronizer"), QStringLiteral("ruleEngine"), QStringLiteral("watcher"),
             QStringLiteral("spaceObserver"), QStringLiteral("archiveManager"), QStringLiteral("generator"),
             QStringLiteral("rw"), QStringLiteral("api"), QStringLiteral("ruleEngineTrigger"),
             QStringLiteral("scanTrigger")});
        m_Fixture.factory()->m_Query.setSpace(1, CWatchDogFixture::spaceRecord(1));
        watchDog->onStartUp();
        watchDog->onActivateSpace(1);

        CArchiveManager* manager = CArchiveManager::instance();
        CArchiveCacheWorker worker(manager);
        QElapsedTimer timer;
        {
            CMessageCapture quiet;
            timer.start();
            QVERIFY(worker.checkArchive());
        }
        qInfo().noquote() << QStringLiteral("check of 10000 versions: %1 ms").arg(timer.elapsed());
        QString left;
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_version WHERE ArchiveSize = -1 OR "
                                                 "ArchiveTime IS NULL"),
                                  &left));
        QCOMPARE(left.trimmed(), QStringLiteral("0"));
        delete manager;
    }

    void moveBesideCopy()
    {
        const bool memory = inMemory();
        QTemporaryDir sourceRoot(memory ? QStringLiteral("/dev/shm/klbench-XXXXXX") : QString());
        QTemporaryDir targetRoot;
        const int blobs = megabytes() * 4;
        const QString source = sourceRoot.path() + QStringLiteral("/base/");
        fill(source, blobs);

        QElapsedTimer timer;
        timer.start();
        QProcess copy;
        copy.start(QStringLiteral("cp"), {QStringLiteral("-r"), source, targetRoot.path() + QStringLiteral("/copy")});
        QVERIFY(copy.waitForFinished(-1));
        QCOMPARE(copy.exitCode(), 0);
        const qint64 copyMs = timer.elapsed();

        CFSOperations fs;
        CArchiveMover mover(fs);
        qint64 moveMs = 0;
        {
            CMessageCapture quiet;
            timer.restart();
            QVERIFY(mover.moveArchive(source, targetRoot.path() + QStringLiteral("/moved")));
            moveMs = timer.elapsed();
        }

        qInfo().noquote() << QStringLiteral("%1 MB in %2 blobs%3: move %4 ms, cp -r %5 ms")
                                 .arg(megabytes())
                                 .arg(blobs)
                                 .arg(memory ? QStringLiteral(" from memory to disk") : QString())
                                 .arg(moveMs)
                                 .arg(copyMs);
    }
};

QTEST_GUILESS_MAIN(bench_CArchiveManager)
#include "bench_CArchiveManager.moc"
