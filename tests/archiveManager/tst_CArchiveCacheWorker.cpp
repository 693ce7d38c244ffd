// The archive cache worker's check and clean-ups on a real database and a
// real archive folder: afterwards the archived flags of the versions and the
// blob files always agree, whatever failed on the way.

#include <QtTest>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "CMessageCapture.h"
#include "CStandInFactory.h"
#include "CTestDatabase.h"
#include "CWatchDogFixture.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "archiveManager/CArchiveCacheWorker.h"
#include "archiveManager/CArchiveManager.h"
#include "core/CWatchDog.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "fsapi/CFSOperations.h"

namespace
{
// Blob folders are named after the spaces' global ids, 31 hexadecimal digits.
const QString kLiveSpace = QStringLiteral("0123456789abcdef0123456789abcde");
const QString kSwitchedOffSpace = QStringLiteral("fedcba9876543210fedcba987654321");
const QString kDeletedSpace = QStringLiteral("1111111111111111111111111111111");
const QString kUnknownSpace = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
constexpr quint32 kSpace = 1;
constexpr quint32 kInactiveSpace = 3;

struct TVersion
{
    quint32 id;
    quint32 fileID;
    const char* globalID;
    qint64 archiveSize;
    int minute; // of the archive time; -1 for none
    quint32 flags;
    int number;
    bool current;
};

// Archived versions of five files in space 1. Archived at minutes 0 to 4;
// 103 is the oldest of all but the current version of its file; 121 is a
// new local version still waiting for its upload (staged, not archived);
// 151 has no synchronized number yet.
const QList<TVersion> kVersions = {
    {101, 10, "aa101", 100, 1, 8, 1, false},  {102, 10, "bb102", 200, 2, 8, 2, false},
    {103, 10, "cc103", 300, 0, 12, 3, true},  {111, 11, "dd111", 50, 1, 12, 1, false},
    {112, 11, "ee112", 100, 3, 8, 2, true},   {121, 12, "ff121", 400, 0, 4, -1, true},
    {151, 15, "gg151", 60, 1, 8, 0, false},   {152, 15, "hh152", 70, 4, 8, 1, true},
};
constexpr qint64 kArchiveSize = 880; // every archived version with a size
const QList<quint32> kEvictable = {101, 102, 111};

// The file system of a job, with the N-th file deletion failing.
class TFaultyFS : public CFSOperations
{
public:
    explicit TFaultyFS(int failDeleteAt)
        : m_FailDeleteAt(failDeleteAt)
    {
    }

    bool deleteFile(const QString& path, bool reserved) override
    {
        if (++m_Deletes == m_FailDeleteAt)
            return false;
        return CFSOperations::deleteFile(path, reserved);
    }

private:
    int m_FailDeleteAt;
    int m_Deletes = 0;
};

class TTestWorker : public CArchiveCacheWorker
{
public:
    using CArchiveCacheWorker::CArchiveCacheWorker;
    int failDeleteAt = 0;

protected:
    IFSOperations* createFSOperations() override { return new TFaultyFS(failDeleteAt); }
};
} // namespace

class tst_CArchiveCacheWorker : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    CWatchDogFixture m_Fixture;
    QTemporaryDir m_Base;
    CArchiveManager* m_Manager = nullptr;

    QString sql(const QString& query) const
    {
        QString out;
        m_Database.runSql(query, &out);
        return out.trimmed();
    }

    static QString blob(const QString& space, const QString& globalID)
    {
        return CArchiveManager::getBlobPath(space, globalID, true, true) + globalID;
    }

    static QString blobOf(quint32 versionID)
    {
        for (const TVersion& version : kVersions) {
            if (version.id == versionID)
                return blob(kLiveSpace, QString::fromLatin1(version.globalID));
        }
        return QString();
    }

    static void writeFile(const QString& path, qint64 size)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(int(size), 'x'));
    }

    quint32 flagsOf(quint32 versionID) const
    {
        return sql(QStringLiteral("SELECT Flags FROM kl2.tbl_version WHERE ID = %1").arg(versionID)).toUInt();
    }

    static QString time(int minute)
    {
        return minute < 0 ? QStringLiteral("NULL") : QStringLiteral("'2026-03-01 08:%1:00'").arg(minute, 2, 10, QLatin1Char('0'));
    }

    void insertSpace(quint32 id, const QString& globalID, int deleted)
    {
        QVERIFY(m_Database.runSql(
            QStringLiteral("INSERT INTO kl2.tbl_space (ID, SpaceName, GlobalID, LocalUser, Deleted) VALUES "
                           "(%1, 's%1', '%2', 1, %3);"
                           "INSERT INTO kl2.tbl_file (SpaceID, Path, Name, Flags, GlobalID) VALUES (%1, '', '/', 1, 'R%1');")
                .arg(id)
                .arg(globalID)
                .arg(deleted)));
    }

    void insertVersions(const QList<TVersion>& versions)
    {
        for (const TVersion& version : versions) {
            QVERIFY(m_Database.runSql(
                QStringLiteral("INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, ArchiveSize, VersionNo, "
                               "Flags, ArchiveTime) VALUES (%1, 1, %2, '%3', %4, %5, %6, %7)")
                    .arg(version.id)
                    .arg(version.fileID)
                    .arg(QString::fromLatin1(version.globalID))
                    .arg(version.archiveSize)
                    .arg(version.number)
                    .arg(version.flags)
                    .arg(time(version.minute))));
            if (version.current) {
                QVERIFY(m_Database.runSql(
                    QStringLiteral("INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, GlobalID, "
                                   "CurrentVersionID) VALUES (%1, 1, '/', 'f%1', 0, 'F%1', %2) "
                                   "ON DUPLICATE KEY UPDATE CurrentVersionID = %2")
                        .arg(version.fileID)
                        .arg(version.id)));
            }
        }
    }

    // The archive fixture: the versions' rows, their blobs in the archive,
    // and the staged content of the version waiting for upload.
    void prepareVersions()
    {
        insertVersions(kVersions);
        for (const TVersion& version : kVersions) {
            if (version.flags & 8)
                writeFile(blobOf(version.id), version.archiveSize);
        }
        writeFile(CArchiveManager::getSpacePreArchivPath(kSpace, true, true) + QStringLiteral("121"), 400);
    }

    // Every archived version has its blob, no other version has one under its name.
    void verifyFlagsMatchFiles()
    {
        for (const TVersion& version : kVersions) {
            if (version.flags & 8) {
                QCOMPARE(bool(flagsOf(version.id) & 8), QFileInfo::exists(blobOf(version.id)));
            }
        }
        QVERIFY(QFileInfo::exists(CArchiveManager::getSpacePreArchivPath(kSpace, true, false) + QStringLiteral("121")));
    }

private slots:
    void initTestCase()
    {
        CWatchDogFixture::prepareProcessWithoutGui();
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        CWatchDogFixture::setPreference(QStringLiteral("paths/defaultArchivGroup"), m_Base.path() + QStringLiteral("/"));
        m_Manager = CArchiveManager::instance();
    }

    void cleanupTestCase()
    {
        delete m_Manager;
        m_Fixture.destroy();
        m_Database.stop();
    }

    void init()
    {
        CMessageCapture quiet;
        QDir(CArchiveManager::getArchiveBasePath(false)).removeRecursively();
        CArchiveManager::createArchiveFolders();
        QVERIFY(m_Database.clearTables());
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_user (ID) VALUES (1)")));
        insertSpace(kSpace, kLiveSpace, 0);
        insertSpace(2, kSwitchedOffSpace, 0);
        insertSpace(4, kDeletedSpace, 1);

        CExternalSpaceController::TSpaceData live;
        live.globalID = kLiveSpace;
        CExternalSpaceController::instance()->setSpace(kSpace, live);
        CExternalSpaceController::TSpaceData off;
        off.globalID = kSwitchedOffSpace;
        off.disabled = true;
        CExternalSpaceController::instance()->setSpace(2, off);
        CExternalSpaceController::TSpaceData inactive;
        inactive.globalID = QStringLiteral("2222222222222222222222222222222");
        CExternalSpaceController::instance()->setSpace(kInactiveSpace, inactive);

        // A supervisor without modules, whose space 1 is ready and can be
        // locked; space 3 is known but never becomes ready.
        CWatchDog* watchDog = m_Fixture.create(
            {QStringLiteral("filter"), QStringLiteral("scanner"), QStringLiteral("archiver"),
             QStringLiteral("synchronizer"), QStringLiteral("ruleEngine"), QStringLiteral("watcher"),
             QStringLiteral("spaceObserver"), QStringLiteral("archiveManager"), QStringLiteral("generator"),
             QStringLiteral("rw"), QStringLiteral("api"), QStringLiteral("ruleEngineTrigger"),
             QStringLiteral("scanTrigger")});
        for (const quint32 id : {kSpace, kInactiveSpace}) {
            CStandInSpaceQuery::TSpace space = CWatchDogFixture::spaceRecord(id);
            space.hasSyncState = id != kInactiveSpace;
            m_Fixture.factory()->m_Query.setSpace(id, space);
        }
        watchDog->onStartUp();
        watchDog->onActivateSpace(kSpace);
        m_Manager->setCacheEnabled(true);
    }

    void evictsOldestGroupsDownToTheLimit_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QList<quint32>>("evicted");
        QTest::newRow("limit at the archive size") << kArchiveSize << QList<quint32>{};
        QTest::newRow("one byte over takes the whole oldest group") << kArchiveSize - 1 << QList<quint32>{101, 111};
        QTest::newRow("excess met by the oldest group") << kArchiveSize - 150 << QList<quint32>{101, 111};
        QTest::newRow("one byte more takes the next group") << kArchiveSize - 151 << QList<quint32>{101, 102, 111};
        // The current versions, the unpublished one and the one without a
        // synchronized number are what remains.
        QTest::newRow("limit 0") << qint64(0) << kEvictable;
    }

    // Only whole groups go, oldest first; a current version survives although
    // it is the oldest of all, and so does content not yet uploaded.
    void evictsOldestGroupsDownToTheLimit()
    {
        QFETCH(qint64, limit);
        QFETCH(QList<quint32>, evicted);
        prepareVersions();
        m_Manager->setCacheSizeLimit(limit);
        TTestWorker worker(m_Manager);
        QSignalSpy finished(&worker, &CArchiveCacheWorker::cleanUpArchiveCacheFinished);
        QSignalSpy progress(&worker, &CArchiveCacheWorker::cleanUpArchiveCacheProgress);

        CMessageCapture quiet;
        QVERIFY(worker.cleanUpArchiveCache());

        qint64 freed = 0;
        for (const TVersion& version : kVersions) {
            const bool gone = evicted.contains(version.id);
            if (gone)
                freed += version.archiveSize;
            QCOMPARE(flagsOf(version.id), gone ? version.flags & ~8u : version.flags);
        }
        verifyFlagsMatchFiles();
        QCOMPARE(progress.count(), evicted.size());
        if (evicted.isEmpty()) {
            QCOMPARE(finished.count(), 0);
        } else {
            QCOMPARE(finished.count(), 1);
            QCOMPARE(finished.at(0).at(0).toLongLong(), kArchiveSize - freed);
        }
    }

    void failureKeepsFlagsAndFilesInStep_data()
    {
        QTest::addColumn<bool>("inFileSystem");
        QTest::addColumn<int>("failAt");
        for (int n = 1; n <= 3; ++n)
            QTest::addRow("deletion %d fails", n) << true << n;
        for (int n = 1; n <= 14; ++n)
            QTest::addRow("statement %d fails", n) << false << n;
    }

    // Whichever deletion or statement fails, no version counts as archived
    // without its blob, and no evicted version's blob stays under its name.
    void failureKeepsFlagsAndFilesInStep()
    {
        QFETCH(bool, inFileSystem);
        QFETCH(int, failAt);
        prepareVersions();
        m_Manager->setCacheSizeLimit(0);
        TTestWorker worker(m_Manager);
        if (inFileSystem)
            worker.failDeleteAt = failAt;
        else
            worker.getDBFileSystemAPI()->getConnection().failStatement(failAt);

        CMessageCapture quiet;
        worker.cleanUpArchiveCache();

        verifyFlagsMatchFiles();
        int setAside = 0;
        for (const TVersion& version : kVersions) {
            if (!kEvictable.contains(version.id))
                QCOMPARE(flagsOf(version.id), version.flags);
            if (QFileInfo::exists(blobOf(version.id) + QStringLiteral("_cache_deleted"))) {
                ++setAside;
                QVERIFY(!(flagsOf(version.id) & 8));
            }
        }
        QCOMPARE(setAside, inFileSystem ? 1 : 0);
    }

    // A stop between rows leaves the rows after it as they were.
    void stopEndsBetweenRows()
    {
        prepareVersions();
        m_Manager->setCacheSizeLimit(0);
        TTestWorker worker(m_Manager);
        connect(m_Manager, &CArchiveManager::busy, this, [&worker]() { worker.requestStop(); }, Qt::DirectConnection);
        QSignalSpy finished(&worker, &CArchiveCacheWorker::cleanUpArchiveCacheFinished);

        CMessageCapture quiet;
        QVERIFY(!worker.cleanUpArchiveCache());
        disconnect(m_Manager, &CArchiveManager::busy, this, nullptr);

        int gone = 0;
        for (const quint32 id : kEvictable)
            gone += (flagsOf(id) & 8) ? 0 : 1;
        QCOMPARE(gone, 1);
        QCOMPARE(finished.count(), 0);
        verifyFlagsMatchFiles();
    }

    void cleansTemporaryAndFragmentFolders_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("cache enabled") << true;
        QTest::newRow("cache disabled") << false;
    }

    // Blob folders of spaces that no longer exist go with everything in
    // them; those of every space the database still holds stay, also of a
    // space that is switched off.
    void cleansTemporaryAndFragmentFolders()
    {
        const QString archive = CArchiveManager::getArchivPath(true, true);
        for (const QString& space : {kLiveSpace.toUpper(), kSwitchedOffSpace, kDeletedSpace, kUnknownSpace})
            writeFile(archive + space + QStringLiteral("/AB/ab1"), 10);
        writeFile(archive + QStringLiteral("download/part"), 10);
        writeFile(archive + QStringLiteral("temp/keep"), 10);
        m_Manager->setCacheSizeLimit(1 << 30);
        QFETCH(bool, enabled);
        m_Manager->setCacheEnabled(enabled);
        TTestWorker worker(m_Manager);
        QSignalSpy fragments(&worker, &CArchiveCacheWorker::cleanUpFragmentsFinished);

        CMessageCapture quiet;
        QVERIFY(worker.cleanUpArchiveCache());

        QVERIFY(QFileInfo::exists(archive + kLiveSpace.toUpper() + QStringLiteral("/AB/ab1")));
        QVERIFY(QFileInfo::exists(archive + kSwitchedOffSpace + QStringLiteral("/AB/ab1")));
        QVERIFY(QFileInfo::exists(archive + QStringLiteral("temp/keep")));
        QCOMPARE(QFileInfo::exists(archive + kDeletedSpace), !enabled);
        QCOMPARE(QFileInfo::exists(archive + kUnknownSpace), !enabled);
        QCOMPARE(QFileInfo::exists(archive + QStringLiteral("download")), !enabled);
        QCOMPARE(fragments.count(), enabled ? 1 : 0);
    }

    // Missing sizes and times come from the blob files; a missing blob
    // changes nothing and is found again by the next check.
    void checkFillsMissingSizesAndTimes()
    {
        insertVersions({{201, 20, "ka201", -1, -1, 8, 1, true},
                        {202, 21, "kb202", 50, -1, 12, 1, true},
                        {203, 22, "kc203", -1, -1, 8, 1, true}});
        writeFile(blob(kLiveSpace, QStringLiteral("ka201")), 123);
        writeFile(blob(kLiveSpace, QStringLiteral("kb202")), 77);
        const QDateTime stamp(QDate(2026, 2, 1), QTime(10, 20, 30), Qt::UTC);
        for (const char* name : {"ka201", "kb202"}) {
            QFile file(blob(kLiveSpace, QLatin1String(name)));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        }
        TTestWorker worker(m_Manager);
        QSignalSpy progress(&worker, &CArchiveCacheWorker::checkArchiveProgress);
        QSignalSpy finished(&worker, &CArchiveCacheWorker::checkArchiveFinished);

        CMessageCapture quiet;
        QVERIFY(worker.checkArchive());

        QCOMPARE(sql("SELECT CONCAT(ID, ':', ArchiveSize, ':', IFNULL(ArchiveTime, 'none')) FROM kl2.tbl_version "
                     "ORDER BY ID"),
                 QStringLiteral("201:123:2026-02-01 10:20:30\n202:50:2026-02-01 10:20:30\n203:-1:none"));
        QList<qint64> bytes;
        for (const QList<QVariant>& signal : progress)
            bytes.append(signal.at(2).toLongLong());
        std::sort(bytes.begin(), bytes.end());
        QCOMPARE(bytes, (QList<qint64>{0, 0, 123}));
        QCOMPARE(finished.count(), 1);
    }

    // A check that cannot lock a space fails, and the clean-up after it does not run.
    void failedCheckHoldsTheCleanUpBack()
    {
        prepareVersions();
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, "
                                                 "ArchiveSize, VersionNo, Flags) VALUES (301, 3, 30, 'zz301', -1, 1, 8)")));
        writeFile(CArchiveManager::getArchivPath(true, true) + kUnknownSpace + QStringLiteral("/AB/ab1"), 10);
        m_Manager->setCacheSizeLimit(0);
        TTestWorker worker(m_Manager);
        worker.setJob(CArchiveCacheWorker::eCleanUpArchiveCache, QString(), QString());
        QSignalSpy framing(&worker, &CArchiveCacheWorker::archiveProcessingFinished);

        CMessageCapture quiet;
        QVERIFY(!worker.startProcessing());

        for (const quint32 id : kEvictable)
            QVERIFY(flagsOf(id) & 8);
        QVERIFY(QFileInfo::exists(CArchiveManager::getArchivPath(true, false) + kUnknownSpace));
        QCOMPARE(framing.count(), 1);
    }

    void jobsWithoutWork_data()
    {
        QTest::addColumn<int>("kind");
        for (const int kind : {0, 4, 5, 6, 7})
            QTest::addRow("kind %d", kind) << kind;
    }

    // The kinds that are accepted but not carried out touch nothing and say so.
    void jobsWithoutWork()
    {
        QFETCH(int, kind);
        prepareVersions();
        TTestWorker worker(m_Manager);
        worker.setJob(CArchiveCacheWorker::EArchiveJob(kind), m_Base.path(), m_Base.path() + QStringLiteral("/x"));
        QSignalSpy started(&worker, &CArchiveCacheWorker::archiveProcessingStarted);
        QSignalSpy finished(&worker, &CArchiveCacheWorker::archiveProcessingFinished);
        CMessageCapture capture;
        QVERIFY(!worker.startProcessing());
        QCOMPARE(started.count(), 1);
        QCOMPARE(finished.count(), 1);
        QVERIFY(capture.contains(QStringLiteral("archive job not carried out:")));
        for (const TVersion& version : kVersions)
            QCOMPARE(flagsOf(version.id), version.flags);
        QCOMPARE(CArchiveManager::getArchiveBasePath(false), m_Base.path() + QStringLiteral("/"));
    }

    void fragmentNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fragment");
        QTest::newRow("unknown space id") << kUnknownSpace << true;
        QTest::newRow("live id in lower case") << kLiveSpace << false;
        QTest::newRow("live id in upper case") << kLiveSpace.toUpper() << false;
        QTest::newRow("30 digits") << kUnknownSpace.left(30) << false;
        QTest::newRow("32 digits") << kUnknownSpace + QLatin1Char('a') << false;
        QTest::newRow("not hexadecimal") << kUnknownSpace.left(30) + QLatin1Char('g') << false;
        QTest::newRow("layout folder") << QStringLiteral("temp") << false;
    }

    void fragmentNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, fragment);
        QCOMPARE(CArchiveCacheWorker::isFragmentName(name, {kLiveSpace.toUpper()}), fragment);
    }
};

QTEST_GUILESS_MAIN(tst_CArchiveCacheWorker)
#include "tst_CArchiveCacheWorker.moc"
