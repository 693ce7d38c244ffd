// Deletions applied to a space on a real database and a temporary space
// folder: files and folders into the trash, files and versions deleted for
// good, local copies given up, and what such a deletion must leave alone
// (local work the database does not know, what lies behind a link).

#include <QtTest>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "CFailingFSOperations.h"
#include "CSyncRecorder.h"
#include "CSyncTestEvents.h"
#include "CSyncTestFixture.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeletedFinally.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeletedLocally.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionDeleted.h"
#include "archiveManager/CArchiveManager.h"
#include "archiver/CFileSystemScanJob.h"
#include "fsapi/CFSOperations.h"
#include "synchronizer/CFSJobSynchronizer.h"
#include "synchronizer/CSynchronizer.h"
#include "app/spaces/CFSSpaceObserver.h"
#include "IniFile/CIniFileSettings.h"

namespace
{
const QDateTime kFileCreated = QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30), Qt::UTC);
const QDateTime kVersion1Time = QDateTime(QDate(2024, 4, 2), QTime(11, 0, 0), Qt::UTC);
const QDateTime kVersion2Time = QDateTime(QDate(2024, 5, 3), QTime(12, 0, 0), Qt::UTC);
const QDateTime kDeleted = QDateTime(QDate(2025, 1, 4), QTime(9, 30, 0), Qt::UTC);
constexpr quint32 kFolderOnDisk = 4294967295u;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString ms(const QDateTime& time)
{
    return QString::number(double(time.toMSecsSinceEpoch()), 'f', 0);
}

// With a time, the file is the copy of the version recorded at that time;
// without one it was written just now, as an edit is.
void writeFile(const QString& path, const QByteArray& content, const QDateTime& modified = QDateTime())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
    // Written out first: the close would stamp the time of its own write.
    QVERIFY(file.flush());
    if (modified.isValid())
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

template <class TEvent>
TEvent* makeEvent(const QString& globalID, quint8 creatorType, const QString& path = QStringLiteral("/"),
                  const QString& name = QStringLiteral("sent.txt"))
{
    auto* event = new TEvent();
    auto* info = new CEventFileInfo();
    info->setFilePath(path);
    info->setFileName(name);
    event->setFileInfo(info);
    event->setSpaceID(1);
    event->setGlobalSpaceID(QStringLiteral("G1"));
    event->setCreatorType(creatorType);
    event->setCreatorDeviceId(QLatin1String(CSyncTestEvents::kMemberDevice));
    event->setFileId(globalID);
    return event;
}
} // namespace

class tst_CFSJobSynchronizerDeletes : public QObject
{
    Q_OBJECT

private:
    CSyncTestFixture m_Fixture;
    std::unique_ptr<CSynchronizer> m_Queue;
    std::unique_ptr<CFSJobSynchronizer> m_Job;
    CSyncRecorder m_Recorder;
    QStringList m_ScanDirs;
    QTemporaryDir m_Outside;

    QString root() const { return m_Fixture.rootOf(1); }

    void sql(const QString& statement) { QVERIFY2(m_Fixture.database().runSql(statement), qPrintable(statement)); }

    void insertFile(quint32 id, const QString& path, const QString& name, const QString& globalID, quint32 flags,
                    quint32 currentVersionID, quint32 currentVersionInFSID)
    {
        sql(QStringLiteral("INSERT INTO kl2.tbl_file (ID, SpaceID, CreatorID, Name, Path, GlobalID, Created, Flags, "
                           "CurrentVersionID, CurrentVersionInFSID) VALUES (%1, 1, '%2', '%3', '%4', '%5', %6, %7, "
                           "%8, %9)")
                .arg(id)
                .arg(QLatin1String(CSyncTestEvents::kMemberDevice), name, path, globalID, ms(kFileCreated))
                .arg(flags)
                .arg(currentVersionID)
                .arg(currentVersionInFSID));
    }

    void insertVersion(quint32 id, quint32 fileID, const QString& globalID, int number, quint32 flags, qint64 size,
                       const QDateTime& created)
    {
        sql(QStringLiteral("INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, CreatorID, GlobalID, VersionNo, Flags, "
                           "Size, Created) VALUES (%1, 1, %2, '%3', '%4', %5, %6, %7, %8)")
                .arg(id)
                .arg(fileID)
                .arg(QLatin1String(CSyncTestEvents::kMemberDevice), globalID)
                .arg(number)
                .arg(flags)
                .arg(size)
                .arg(ms(created)));
    }

    QString blobPath(const QString& versionID) const
    {
        return CArchiveManager::getBlobPath(QStringLiteral("G1"), versionID, true, true) + versionID;
    }

    // Everything below the space root but its meta folder, with sizes.
    QStringList spaceTree() const
    {
        QStringList entries;
        QDirIterator it(root(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QString relative = it.filePath().mid(root().size());
            if (relative.startsWith(QLatin1String(".korvalune")))
                continue;
            const QFileInfo info = it.fileInfo();
            entries << (info.isSymLink() ? relative + QStringLiteral(" ->")
                        : info.isDir()   ? relative + QLatin1Char('/')
                                         : relative + QLatin1Char(' ') + QString::number(info.size()));
        }
        entries.sort();
        return entries;
    }

    // Hands the job operations whose chosen calls fail.
    CFailingFSOperations* failingDisk()
    {
        auto* failing = new CFailingFSOperations();
        m_Job->replaceFSOperations(new CFSOperations(failing));
        return failing;
    }

    // The test's own hold, to read what the handler wrote into the event.
    void hold(AEvent* event) { event->addConnections(1); }

    // A handler that applied the user's own action keeps the hold for the
    // action that publishes it.
    void endOwnAction(AEvent* event, bool applied, int creatorType)
    {
        if (applied && creatorType == AEvent::eCreatorUserInterface)
            IGuardedEmit::releaseConnection(event);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Fixture.start(), qPrintable(m_Fixture.lastError()));
        QVERIFY(m_Outside.isValid());
    }

    void init()
    {
        QVERIFY(m_Fixture.setUpSpaces({1}));
        CFSSpaceObserver::instance()->removeSpace(1);
        CFSSpaceObserver::instance()->addSpace(1, root());
        m_Queue = std::make_unique<CSynchronizer>();
        m_Queue->threadManagement().shutDown();
        m_Job = std::make_unique<CFSJobSynchronizer>(nullptr, m_Queue.get());
        m_Recorder.clear();
        m_Recorder.attach(m_Queue.get(), m_Job.get());
        m_ScanDirs.clear();
        connect(m_Job.get(), &CFSJobSynchronizer::newFileSystemScanJob, this, [this](CFileSystemScanJob* job) {
            m_ScanDirs << job->getScanDir();
            IGuardedEmit::releaseConnection(job);
        });
        QDir(root()).mkpath(QStringLiteral(".korvalune/.xchgIn"));
        QDir(root()).mkpath(QStringLiteral(".korvalune/.xchgOut"));
        QDir(root()).mkpath(QStringLiteral("docs"));
        sql(QStringLiteral("INSERT INTO kl2.tbl_file (ID, SpaceID, Name, Path, GlobalID, Flags) VALUES "
                           "(1, 1, '/', '', 'ROOT1', 1)"));
        insertFile(2, QStringLiteral("/"), QStringLiteral("docs"), QStringLiteral("D1"), 1, 0, kFolderOnDisk);
    }

    void cleanup()
    {
        m_Job.reset();
        m_Queue.reset();
        CFSSpaceObserver::instance()->removeSpace(1);
        CIniFileSettings::instance()->setSyncStopOnFailure(true);
        QCOMPARE(AEvent::liveCount(), 0);
        QCOMPARE(CFileSystemScanJob::liveJobCount(), 0);
    }

    void cleanupTestCase() { m_Fixture.stop(); }

    // ---- a file into the trash -------------------------------------------------------------

    void fileDeletion_data()
    {
        QTest::addColumn<quint32>("inFS");
        // "content" the file itself, "placeholder" its zero-byte stand-in, "none"
        QTest::addColumn<QString>("onDisk");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QDateTime>("modified"); // none: written just now
        QTest::addColumn<int>("creatorType");
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<int>("history");

        QTest::newRow("content goes through the exchange folder")
            << 101u << "content" << QByteArray("abc") << kVersion1Time << 0 << QStringList{"docs/"} << 1;
        QTest::newRow("purged file: its placeholder goes")
            << 0u << "placeholder" << QByteArray() << QDateTime() << 0 << QStringList{"docs/"} << 1;
        QTest::newRow("already missing on disk")
            << 101u << "none" << QByteArray() << QDateTime() << 0 << QStringList{"docs/"} << 1;
        QTest::newRow("a copy changed here stays as local work")
            << 101u << "content" << QByteArray("abcdef") << QDateTime() << 0 << QStringList{"docs/", "docs/a.txt 6"}
            << 1;
        QTest::newRow("an edit of the same size stays as local work")
            << 101u << "content" << QByteArray("xyz") << QDateTime() << 0 << QStringList{"docs/", "docs/a.txt 3"}
            << 1;
        QTest::newRow("the user's own deletion takes a changed copy")
            << 101u << "content" << QByteArray("abcdef") << QDateTime() << 6 << QStringList{"docs/"} << 0;
    }

    void fileDeletion()
    {
        QFETCH(quint32, inFS);
        QFETCH(QString, onDisk);
        QFETCH(QByteArray, content);
        QFETCH(QDateTime, modified);
        QFETCH(int, creatorType);
        insertFile(10, QStringLiteral("/docs/"), QStringLiteral("a.txt"), QStringLiteral("FA"), 0, 101, inFS);
        insertVersion(101, 10, QStringLiteral("V1"), 1, 0, 3, kVersion1Time);
        if (onDisk == QLatin1String("content"))
            writeFile(root() + QStringLiteral("docs/a.txt"), content, modified);
        else if (onDisk == QLatin1String("placeholder"))
            writeFile(root() + QStringLiteral("docs/a.txt.korvalune"), QByteArray());
        QSignalSpy trash(m_Job.get(), &CFSJobSynchronizer::refreshTrash);

        auto* event = makeEvent<CEventFileDeleted>(QStringLiteral("FA"), quint8(creatorType));
        event->setDeleteTimeStamp(kDeleted);
        const quint32 row = m_Fixture.storeRow(event);
        hold(event);
        const bool applied = m_Job->processDeleteFileEvent(event);
        const QString localPlace = event->getFileInfo()->getFilePath() + event->getFileInfo()->getFileName();
        const QString parent = event->getParentId();
        endOwnAction(event, applied, creatorType);
        IGuardedEmit::releaseConnection(event);
        QCOMPARE(applied, true);
        QCOMPARE(localPlace, QStringLiteral("/docs/a.txt"));
        QCOMPARE(parent, QStringLiteral("D1"));

        QTEST(spaceTree(), "tree");
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT CONCAT(Flags, ' ', TrashTime, ' ', IFNULL(CurrentVersionInFSID, 0)) "
                                      "FROM kl2.tbl_file WHERE ID = 10")),
                 QStringLiteral("2 %1 0").arg(ms(kDeleted)));
        QCOMPARE(m_Fixture.rowStatus(row), -1);
        QTEST(m_Recorder.entries(QStringLiteral("history:")).size(), "history");
        if (creatorType != 6) {
            QCOMPARE(trash.size(), 1);
            QCOMPARE(trash.at(0).at(1).toInt(), 1);
        }
    }

    void deletionOfTrashedFile_data()
    {
        QTest::addColumn<int>("creatorType");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("history");
        QTest::newRow("another member's repeat is recorded") << 0 << true << 1;
        QTest::newRow("the user's own deletion is not published") << 6 << false << 0;
    }

    void deletionOfTrashedFile()
    {
        QFETCH(int, creatorType);
        insertFile(10, QStringLiteral("/docs/"), QStringLiteral("a.txt"), QStringLiteral("FA"), 2, 101, 0);
        auto* event = makeEvent<CEventFileDeleted>(QStringLiteral("FA"), quint8(creatorType));
        const quint32 row = m_Fixture.storeRow(event);
        QTEST(m_Job->processDeleteFileEvent(event), "result");
        QTEST(m_Recorder.entries(QStringLiteral("history:")).size(), "history");
        QCOMPARE(m_Fixture.rowStatus(row), -1);
    }

    void deletionOfUnknownFileIsDropped()
    {
        writeFile(root() + QStringLiteral("docs/a.txt"), "abc");
        auto* event = makeEvent<CEventFileDeleted>(QStringLiteral("NOPE"), 0);
        const quint32 row = m_Fixture.storeRow(event);
        QVERIFY(!m_Job->processDeleteFileEvent(event));
        QCOMPARE(m_Fixture.rowStatus(row), -1);
        QCOMPARE(spaceTree(), (QStringList{"docs/", "docs/a.txt 3"}));
    }

    // A failed step on disk never loses the member's deletion: the row stays
    // (skipped, as the preferences ask by default) with the error code, the
    // file stays on disk and live in the database.
    void fileDeletionFailsOnDisk_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("stopOnFailure");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("scans");
        QTest::newRow("deletion rolled back") << "deleteFile" << true << 2 << 0;
        QTest::newRow("deletion rolled back, delays asked for") << "deleteFile" << false << 2 << 0;
        QTest::newRow("move to the exchange folder throws") << "moveFile" << true << 2 << 0;
        QTest::newRow("folder missing on disk") << "parent" << true << 12 << 1;
        QTest::newRow("folder missing on disk, delays asked for") << "parent" << false << 12 << 1;
    }

    void fileDeletionFailsOnDisk()
    {
        QFETCH(QString, failure);
        insertFile(10, QStringLiteral("/docs/"), QStringLiteral("a.txt"), QStringLiteral("FA"), 0, 101, 101);
        insertVersion(101, 10, QStringLiteral("V1"), 1, 0, 3, kVersion1Time);
        QStringList tree{"docs/", "docs/a.txt 3"};
        if (failure == QLatin1String("parent")) {
            tree.clear();
        } else {
            writeFile(root() + QStringLiteral("docs/a.txt"), "abc", kVersion1Time);
            failingDisk()->failOn(failure, 1,
                                  failure == QLatin1String("moveFile") ? CFailingFSOperations::eThrow
                                                                       : CFailingFSOperations::eReturnFalse);
        }
        if (failure == QLatin1String("parent"))
            QVERIFY(QDir(root() + QStringLiteral("docs")).removeRecursively());

        QFETCH(bool, stopOnFailure);
        // The preference is read when the worker starts a processing pass.
        CIniFileSettings::instance()->setSyncStopOnFailure(stopOnFailure);
        m_Job->startProcessing();

        auto* event = makeEvent<CEventFileDeleted>(QStringLiteral("FA"), 0);
        const quint32 row = m_Fixture.storeRow(event);
        QVERIFY(!m_Job->processDeleteFileEvent(event));
        QFETCH(int, error);
        const QString report = stopOnFailure ? QStringLiteral("skipped:") : QStringLiteral("delayed:");
        QCOMPARE(m_Recorder.entries(report), QStringList{report + QStringLiteral("1:%1:2:%2").arg(row).arg(error)});
        QCOMPARE(m_Fixture.rowStatus(row), int(stopOnFailure ? CFSJobSynchronizer::kStatusSkipped
                                                             : CFSJobSynchronizer::kStatusDelayed));
        QCOMPARE(m_Queue->isSpaceDeactivated(1), !stopOnFailure);
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT Flags FROM kl2.tbl_file WHERE ID = 10")), QStringLiteral("0"));
        QCOMPARE(spaceTree(), tree);
        QTEST(int(m_ScanDirs.size()), "scans");
    }

    void folderLinkedOutOfTheSpaceIsNoPlaceToDelete()
    {
        insertFile(10, QStringLiteral("/docs/"), QStringLiteral("a.txt"), QStringLiteral("FA"), 0, 101, 101);
        insertVersion(101, 10, QStringLiteral("V1"), 1, 0, 3, kVersion1Time);
        writeFile(m_Outside.path() + QStringLiteral("/a.txt"), "abc");
        QVERIFY(QDir(root() + QStringLiteral("docs")).removeRecursively());
        QVERIFY(QFile::link(m_Outside.path(), root() + QStringLiteral("docs")));
        auto* event = makeEvent<CEventFileDeleted>(QStringLiteral("FA"), 0);
        const quint32 row = m_Fixture.storeRow(event);
        QVERIFY(!m_Job->processDeleteFileEvent(event));
        QVERIFY(QFile::exists(m_Outside.path() + QStringLiteral("/a.txt")));
        QCOMPARE(m_Recorder.entries(QStringLiteral("skipped:")),
                 QStringList{QStringLiteral("skipped:1:%1:2:2").arg(row)});
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT Flags FROM kl2.tbl_file WHERE ID = 10")), QStringLiteral("0"));
        QFile::remove(m_Outside.path() + QStringLiteral("/a.txt"));
    }

    // Where the placeholder's name would break the path-length rule, a file
    // without its content on disk stands under its own name.
    void placeholderTooLongFileIsFoundUnderItsName()
    {
        const QString name = QString(248, QLatin1Char('n')) + QStringLiteral(".txt");
        insertFile(10, QStringLiteral("/docs/"), name, QStringLiteral("FA"), 0, 101, 0);
        insertVersion(101, 10, QStringLiteral("V1"), 1, 0, 3, kVersion1Time);
        writeFile(root() + QStringLiteral("docs/") + name, QByteArray());
        auto* event = makeEvent<CEventFileDeleted>(QStringLiteral("FA"), 0);
        QVERIFY(m_Job->processDeleteFileEvent(event));
        QCOMPARE(spaceTree(), QStringList{"docs/"});
    }

    void fileInTheRootFolder()
    {
        insertFile(10, QStringLiteral("/"), QStringLiteral("r.txt"), QStringLiteral("FR"), 0, 101, 101);
        insertVersion(101, 10, QStringLiteral("V1"), 1, 0, 3, kVersion1Time);
        writeFile(root() + QStringLiteral("r.txt"), "abc", kVersion1Time);
        auto* event = makeEvent<CEventFileDeleted>(QStringLiteral("FR"), 0);
        QVERIFY(m_Job->processDeleteFileEvent(event));
        QCOMPARE(spaceTree(), QStringList{"docs/"});
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT Flags FROM kl2.tbl_file WHERE ID = 10")), QStringLiteral("2"));
    }

    void ownDeletionFailingOnDiskIsDropped()
    {
        insertFile(10, QStringLiteral("/docs/"), QStringLiteral("a.txt"), QStringLiteral("FA"), 0, 101, 101);
        insertVersion(101, 10, QStringLiteral("V1"), 1, 0, 3, kVersion1Time);
        writeFile(root() + QStringLiteral("docs/a.txt"), "abc");
        failingDisk()->failOn(QStringLiteral("deleteFile"), 1, CFailingFSOperations::eReturnFalse);
        QSignalSpy refresh(m_Job.get(), &CFSJobSynchronizer::refreshDBPathInfo);
        auto* event = makeEvent<CEventFileDeleted>(QStringLiteral("FA"), 6);
        const quint32 row = m_Fixture.storeRow(event);
        QVERIFY(!m_Job->processDeleteFileEvent(event));
        QCOMPARE(m_Fixture.rowStatus(row), -1);
        QCOMPARE(refresh.size(), 1);
        QCOMPARE(refresh.at(0).at(1).toString(), QStringLiteral("/docs/"));
        QCOMPARE(spaceTree(), (QStringList{"docs/", "docs/a.txt 3"}));
    }

    // ---- a folder into the trash -----------------------------------------------------------

    // docs/ holds a recorded file, a recorded sub folder with a recorded
    // file, a placeholder and an unrecorded file, and a link to a folder
    // outside the space.
    void folderDeletion_data()
    {
        QTest::addColumn<int>("creatorType");
        QTest::addColumn<QStringList>("tree");
        QTest::newRow("another member's deletion keeps unrecorded work and the link")
            << 0 << QStringList{"docs/", "docs/e.txt 3", "docs/link ->", "docs/sub/", "docs/sub/new.txt 5"};
        QTest::newRow("the user's own deletion takes all, not what the link leads to") << 6 << QStringList();
    }

    void folderDeletion()
    {
        QFETCH(int, creatorType);
        insertFile(10, QStringLiteral("/docs/"), QStringLiteral("a.txt"), QStringLiteral("FA"), 0, 101, 101);
        insertVersion(101, 10, QStringLiteral("V1"), 1, 0, 3, kVersion1Time);
        insertFile(11, QStringLiteral("/docs/"), QStringLiteral("sub"), QStringLiteral("DS"), 1, 0, kFolderOnDisk);
        insertFile(12, QStringLiteral("/docs/sub/"), QStringLiteral("b.txt"), QStringLiteral("FB"), 0, 102, 102);
        insertVersion(102, 12, QStringLiteral("V2"), 1, 0, 4, kVersion1Time);
        writeFile(root() + QStringLiteral("docs/a.txt"), "abc", kVersion1Time);
        writeFile(root() + QStringLiteral("docs/sub/b.txt"), "abcd", kVersion1Time);
        writeFile(root() + QStringLiteral("docs/sub/new.txt"), "fresh");
        // Edited here after its version was recorded, to the same size.
        insertFile(14, QStringLiteral("/docs/"), QStringLiteral("e.txt"), QStringLiteral("FE"), 0, 104, 104);
        insertVersion(104, 14, QStringLiteral("V4"), 1, 0, 3, kVersion1Time);
        writeFile(root() + QStringLiteral("docs/e.txt"), "xyz");
        insertFile(13, QStringLiteral("/docs/sub/"), QStringLiteral("c.txt"), QStringLiteral("FC"), 0, 0, 0);
        writeFile(root() + QStringLiteral("docs/sub/c.txt.korvalune"), QByteArray());
        writeFile(m_Outside.path() + QStringLiteral("/precious.txt"), "keep me");
        QVERIFY(QFile::link(m_Outside.path(), root() + QStringLiteral("docs/link")));

        auto* event = makeEvent<CEventFolderDeleted>(QStringLiteral("D1"), quint8(creatorType), QStringLiteral("/"),
                                                     QStringLiteral("docs"));
        event->setDeleteTimeStamp(kDeleted);
        const quint32 row = m_Fixture.storeRow(event);
        const bool applied = m_Job->processDeleteDirectoryEvent(event);
        QVERIFY(applied);
        endOwnAction(event, applied, creatorType);

        QTEST(spaceTree(), "tree");
        QVERIFY(QFile::exists(m_Outside.path() + QStringLiteral("/precious.txt")));
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT GROUP_CONCAT(Flags ORDER BY ID) FROM kl2.tbl_file WHERE ID >= 2")),
                 QStringLiteral("3,2,3,2,2,2"));
        QCOMPARE(m_Fixture.rowStatus(row), -1);
    }

    void folderNotOnDiskIsTrashedOnlyInTheDatabase()
    {
        sql(QStringLiteral("UPDATE kl2.tbl_file SET CurrentVersionInFSID = 0 WHERE ID = 2"));
        writeFile(root() + QStringLiteral("docs/other.txt"), "abc");
        auto* event = makeEvent<CEventFolderDeleted>(QStringLiteral("D1"), 0, QStringLiteral("/"),
                                                     QStringLiteral("docs"));
        QVERIFY(m_Job->processDeleteDirectoryEvent(event));
        QCOMPARE(spaceTree(), (QStringList{"docs/", "docs/other.txt 3"}));
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT Flags FROM kl2.tbl_file WHERE ID = 2")), QStringLiteral("3"));
        QCOMPARE(m_Recorder.entries(QStringLiteral("history:")).size(), 1);
    }

    void folderEventForAFileIsDropped()
    {
        insertFile(10, QStringLiteral("/docs/"), QStringLiteral("a.txt"), QStringLiteral("FA"), 0, 101, 101);
        writeFile(root() + QStringLiteral("docs/a.txt"), "abc");
        auto* event = makeEvent<CEventFolderDeleted>(QStringLiteral("FA"), 0);
        const quint32 row = m_Fixture.storeRow(event);
        QVERIFY(!m_Job->processDeleteDirectoryEvent(event));
        QCOMPARE(m_Fixture.rowStatus(row), -1);
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT Flags FROM kl2.tbl_file WHERE ID = 10")), QStringLiteral("0"));
        QCOMPARE(spaceTree(), (QStringList{"docs/", "docs/a.txt 3"}));
    }

    void folderDeletionFailingOnDiskWaits()
    {
        insertFile(10, QStringLiteral("/docs/"), QStringLiteral("a.txt"), QStringLiteral("FA"), 0, 101, 101);
        insertVersion(101, 10, QStringLiteral("V1"), 1, 0, 3, kVersion1Time);
        writeFile(root() + QStringLiteral("docs/a.txt"), "abc", kVersion1Time);
        failingDisk()->failOn(QStringLiteral("moveFile"), 1, CFailingFSOperations::eThrow);
        auto* event = makeEvent<CEventFolderDeleted>(QStringLiteral("D1"), 0, QStringLiteral("/"),
                                                     QStringLiteral("docs"));
        const quint32 row = m_Fixture.storeRow(event);
        QVERIFY(!m_Job->processDeleteDirectoryEvent(event));
        QCOMPARE(m_Fixture.rowStatus(row), int(CFSJobSynchronizer::kStatusSkipped));
        QCOMPARE(m_Recorder.entries(QStringLiteral("skipped:")),
                 QStringList{QStringLiteral("skipped:1:%1:9:2").arg(row)});
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT GROUP_CONCAT(Flags ORDER BY ID) FROM kl2.tbl_file WHERE ID >= 2")),
                 QStringLiteral("1,0"));
        QCOMPARE(spaceTree(), (QStringList{"docs/", "docs/a.txt 3"}));
    }

    // ---- a file deleted for good -----------------------------------------------------------

    void finalDeletion_data()
    {
        QTest::addColumn<int>("creatorType");
        QTest::addColumn<QStringList>("depotDeletes");
        QTest::addColumn<int>("history");
        QTest::newRow("another member's") << 0 << QStringList() << 1;
        QTest::newRow("the user's own, ids ending in M not sent") << 6 << QStringList{"V1", "V2"} << 0;
    }

    // A trashed file with two archived versions and one that is not.
    void finalDeletion()
    {
        QFETCH(int, creatorType);
        insertFile(10, QStringLiteral("/docs/"), QStringLiteral("a.txt"), QStringLiteral("FA"), 2, 103, 0);
        insertVersion(101, 10, QStringLiteral("V1"), 1, 8, 3, kVersion1Time);
        insertVersion(102, 10, QStringLiteral("V2"), 2, 8, 3, kVersion2Time);
        insertVersion(103, 10, QStringLiteral("V3M"), 3, 0, 3, kVersion2Time);
        writeFile(blobPath(QStringLiteral("V1")), "blob1");
        writeFile(blobPath(QStringLiteral("V2")), "blob2");
        QSignalSpy depot(m_Job.get(), &CFSJobSynchronizer::doDeleteFileFinally);

        auto* event = makeEvent<CEventFileDeletedFinally>(QStringLiteral("FA"), quint8(creatorType));
        event->getGlobalVersionIDs() << QStringLiteral("V1") << QStringLiteral("V2") << QStringLiteral("V3M");
        const quint32 row = m_Fixture.storeRow(event);
        const bool applied = m_Job->processDeleteFileFinallyEvent(event);
        QVERIFY(applied);
        endOwnAction(event, applied, creatorType);

        QVERIFY(!QFile::exists(blobPath(QStringLiteral("V1"))));
        QVERIFY(!QFile::exists(blobPath(QStringLiteral("V2"))));
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_file WHERE ID = 10")), QStringLiteral("0"));
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_version WHERE FileID = 10")), QStringLiteral("0"));
        QStringList sent;
        for (const QList<QVariant>& call : depot)
            sent << call.at(1).toString();
        QTEST(sent, "depotDeletes");
        QTEST(m_Recorder.entries(QStringLiteral("history:")).size(), "history");
        QCOMPARE(m_Fixture.rowStatus(row), -1);
    }

    void finalDeletionOfLiveFileTakesItOffTheDisk_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QDateTime>("modified"); // none: written just now
        QTest::addColumn<QStringList>("tree");
        QTest::newRow("the recorded copy goes") << QByteArray("abc") << kVersion1Time << QStringList{"docs/"};
        QTest::newRow("an edit of the same size stays as local work")
            << QByteArray("xyz") << QDateTime() << QStringList{"docs/", "docs/a.txt 3"};
    }

    void finalDeletionOfLiveFileTakesItOffTheDisk()
    {
        QFETCH(QByteArray, content);
        QFETCH(QDateTime, modified);
        insertFile(10, QStringLiteral("/docs/"), QStringLiteral("a.txt"), QStringLiteral("FA"), 0, 101, 101);
        insertVersion(101, 10, QStringLiteral("V1"), 1, 0, 3, kVersion1Time);
        writeFile(root() + QStringLiteral("docs/a.txt"), content, modified);
        auto* event = makeEvent<CEventFileDeletedFinally>(QStringLiteral("FA"), 0);
        event->getGlobalVersionIDs() << QStringLiteral("V1");
        QVERIFY(m_Job->processDeleteFileFinallyEvent(event));
        QTEST(spaceTree(), "tree");
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_file WHERE ID = 10")), QStringLiteral("0"));
    }

    void finalDeletionFailingOnDiskLeavesArchiveAndRows()
    {
        insertFile(10, QStringLiteral("/docs/"), QStringLiteral("a.txt"), QStringLiteral("FA"), 0, 101, 101);
        insertVersion(101, 10, QStringLiteral("V1"), 1, 8, 3, kVersion1Time);
        writeFile(root() + QStringLiteral("docs/a.txt"), "abc", kVersion1Time);
        writeFile(blobPath(QStringLiteral("V1")), "blob1");
        failingDisk()->failOn(QStringLiteral("deleteFile"), 1, CFailingFSOperations::eReturnFalse);
        auto* event = makeEvent<CEventFileDeletedFinally>(QStringLiteral("FA"), 0);
        event->getGlobalVersionIDs() << QStringLiteral("V1");
        const quint32 row = m_Fixture.storeRow(event);
        QVERIFY(!m_Job->processDeleteFileFinallyEvent(event));
        QCOMPARE(m_Recorder.entries(QStringLiteral("skipped:")),
                 QStringList{QStringLiteral("skipped:1:%1:22:2").arg(row)});
        QVERIFY(QFile::exists(blobPath(QStringLiteral("V1"))));
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_version WHERE FileID = 10")), QStringLiteral("1"));
        QCOMPARE(spaceTree(), (QStringList{"docs/", "docs/a.txt 3"}));
    }

    void blobThatCannotBeDeletedIsRenamed()
    {
        insertFile(10, QStringLiteral("/docs/"), QStringLiteral("a.txt"), QStringLiteral("FA"), 2, 101, 0);
        insertVersion(101, 10, QStringLiteral("V1"), 1, 8, 3, kVersion1Time);
        writeFile(blobPath(QStringLiteral("V1")), "blob1");
        failingDisk()->failOn(QStringLiteral("deleteFile"), 1, CFailingFSOperations::eThrow);
        auto* event = makeEvent<CEventFileDeletedFinally>(QStringLiteral("FA"), 0);
        event->getGlobalVersionIDs() << QStringLiteral("V1");
        QVERIFY(m_Job->processDeleteFileFinallyEvent(event));
        QVERIFY(!QFile::exists(blobPath(QStringLiteral("V1"))));
        QVERIFY(QFile::exists(blobPath(QStringLiteral("V1")) + QStringLiteral("_finallyDeleted")));
        QFile::remove(blobPath(QStringLiteral("V1")) + QStringLiteral("_finallyDeleted"));
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_file WHERE ID = 10")), QStringLiteral("0"));
    }

    // The member's list names a version of another file: that file's
    // content stays in the archive, as its row still says.
    void finalDeletionTakesOnlyTheFilesOwnBlobs()
    {
        insertFile(10, QStringLiteral("/docs/"), QStringLiteral("a.txt"), QStringLiteral("FA"), 2, 101, 0);
        insertVersion(101, 10, QStringLiteral("V1"), 1, 8, 3, kVersion1Time);
        insertFile(11, QStringLiteral("/docs/"), QStringLiteral("b.txt"), QStringLiteral("FB"), 0, 109, 0);
        insertVersion(109, 11, QStringLiteral("V9"), 1, 8, 3, kVersion1Time);
        writeFile(blobPath(QStringLiteral("V1")), "blob1");
        writeFile(blobPath(QStringLiteral("V9")), "blob9");
        auto* event = makeEvent<CEventFileDeletedFinally>(QStringLiteral("FA"), 0);
        event->getGlobalVersionIDs() << QStringLiteral("V1") << QStringLiteral("V9");
        QVERIFY(m_Job->processDeleteFileFinallyEvent(event));
        QVERIFY(!QFile::exists(blobPath(QStringLiteral("V1"))));
        QCOMPARE(readFile(blobPath(QStringLiteral("V9"))), QByteArray("blob9"));
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT CONCAT(FileID, ' ', Flags) FROM kl2.tbl_version WHERE ID = 109")),
                 QStringLiteral("11 8"));
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT GROUP_CONCAT(ID ORDER BY ID) FROM kl2.tbl_file WHERE ID >= 10")),
                 QStringLiteral("11"));
        QFile::remove(blobPath(QStringLiteral("V9")));
    }

    void finalDeletionOfUnknownFileIsOnlyRecorded()
    {
        auto* event = makeEvent<CEventFileDeletedFinally>(QStringLiteral("NOPE"), 0);
        const quint32 row = m_Fixture.storeRow(event);
        QVERIFY(!m_Job->processDeleteFileFinallyEvent(event));
        QCOMPARE(m_Recorder.entries(QStringLiteral("history:")).size(), 1);
        QCOMPARE(m_Fixture.rowStatus(row), -1);
    }

    // ---- one version deleted for good ------------------------------------------------------

    // a.txt with V1 current (archived) and V2 (archived); the event, as this
    // device's version policy sends it, names no path and no file.
    void versionDeletion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<quint32>("inFS");
        QTest::addColumn<quint32>("version2Flags");
        QTest::addColumn<quint32>("fileFlags");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<int>("history");
        QTest::addColumn<QString>("version2After");
        // The copy on disk was edited here, to the same size, after its
        // version was recorded.
        QTest::addColumn<bool>("edited");

        QTest::newRow("the version on disk gives way to the placeholder")
            << "V2" << 102u << 8u << 0u << true << QStringList{"docs/", "docs/a.txt.korvalune 0"} << 1 << "2 0"
            << false;
        QTest::newRow("an edit of the version on disk stays as local work")
            << "V2" << 102u << 8u << 0u << true << QStringList{"docs/", "docs/a.txt 3"} << 1 << "2 0" << true;
        QTest::newRow("a version only in the archive")
            << "V2" << 101u << 8u << 0u << true << QStringList{"docs/", "docs/a.txt 3"} << 1 << "2 101" << false;
        QTest::newRow("the current version is refused")
            << "V1" << 101u << 8u << 0u << false << QStringList{"docs/", "docs/a.txt 3"} << 0 << "8 101" << false;
        QTest::newRow("a deleted version is only recorded")
            << "V2" << 101u << 2u << 0u << false << QStringList{"docs/", "docs/a.txt 3"} << 1 << "2 101" << false;
        QTest::newRow("a file in the trash keeps its disk")
            << "V2" << 102u << 8u << 2u << true << QStringList{"docs/", "docs/a.txt 3"} << 1 << "2 102" << false;
    }

    void versionDeletion()
    {
        QFETCH(QString, version);
        QFETCH(quint32, inFS);
        QFETCH(quint32, version2Flags);
        QFETCH(quint32, fileFlags);
        QFETCH(bool, edited);
        insertFile(10, QStringLiteral("/docs/"), QStringLiteral("a.txt"), QStringLiteral("FA"), fileFlags, 101, inFS);
        insertVersion(101, 10, QStringLiteral("V1"), 1, 8, 3, kVersion1Time);
        insertVersion(102, 10, QStringLiteral("V2"), 2, version2Flags, 3, kVersion2Time);
        if (edited)
            writeFile(root() + QStringLiteral("docs/a.txt"), "xyz");
        else
            writeFile(root() + QStringLiteral("docs/a.txt"), "abc", inFS == 102u ? kVersion2Time : kVersion1Time);
        writeFile(blobPath(QStringLiteral("V2")), "blob2");
        QSignalSpy depot(m_Job.get(), &CFSJobSynchronizer::doDeleteFileFinally);

        auto* event = makeEvent<CEventVersionDeleted>(version, 0, QString(), QString());
        const quint32 row = m_Fixture.storeRow(event);
        QTEST(m_Job->processDeleteVersionFinallyEvent(event), "result");
        QFETCH(bool, result);

        QTEST(spaceTree(), "tree");
        QTEST(m_Recorder.entries(QStringLiteral("history:")).size(), "history");
        QTEST(m_Fixture.query(QStringLiteral("SELECT CONCAT(v.Flags, ' ', IFNULL(f.CurrentVersionInFSID, 0)) FROM "
                                   "kl2.tbl_version v JOIN kl2.tbl_file f ON f.ID = v.FileID WHERE v.ID = 102")),
              "version2After");
        QCOMPARE(m_Fixture.rowStatus(row), -1);
        QCOMPARE(depot.size(), result ? 1 : 0);
        if (result && version2Flags == 8u)
            QVERIFY(!QFile::exists(blobPath(QStringLiteral("V2"))));
        const QFileInfo placeholder(root() + QStringLiteral("docs/a.txt.korvalune"));
        if (placeholder.exists())
            QCOMPARE(placeholder.lastModified().toUTC(), kVersion1Time);
        // The kept edit is for the scan to record.
        QCOMPARE(m_ScanDirs.size(), edited ? 1 : 0);
        QFile::remove(blobPath(QStringLiteral("V2")));
    }

    // Through the dispatcher and its entry check: a member's version deletion
    // names no file (the receiver knows it), and the user's own deletion is
    // applied, then published once.
    void deletionsThroughTheDispatcher()
    {
        insertFile(10, QStringLiteral("/docs/"), QStringLiteral("a.txt"), QStringLiteral("FA"), 0, 101, 101);
        insertVersion(101, 10, QStringLiteral("V1"), 1, 0, 3, kVersion1Time);
        insertVersion(102, 10, QStringLiteral("V2"), 2, 0, 3, kVersion2Time);
        writeFile(root() + QStringLiteral("docs/a.txt"), "abc");
        auto* version = makeEvent<CEventVersionDeleted>(QStringLiteral("V2"), 0, QString(), QString());
        const quint32 versionRow = m_Fixture.storeRow(version);
        auto* own = makeEvent<CEventFileDeleted>(QStringLiteral("FA"), AEvent::eCreatorUserInterface);
        const quint32 ownRow = m_Fixture.storeRow(own);
        m_Queue->onNewEvent(version);
        m_Queue->onNewEvent(own);
        m_Job->startProcessing();

        QVERIFY(m_Recorder.entries(QStringLiteral("skipped:")).isEmpty());
        QCOMPARE(m_Fixture.rowStatus(versionRow), -1);
        QCOMPARE(m_Fixture.rowStatus(ownRow), -1);
        QCOMPARE(spaceTree(), QStringList{"docs/"});
        QCOMPARE(m_Fixture.query(QStringLiteral("SELECT CONCAT(f.Flags, ' ', v.Flags) FROM kl2.tbl_file f JOIN "
                                      "kl2.tbl_version v ON v.FileID = f.ID WHERE v.ID = 102")),
                 QStringLiteral("2 2"));
        QCOMPARE(m_Fixture.outgoingRowCount(1), 1);
        const QStringList published = m_Recorder.entries(QStringLiteral("newEvent:"));
        QCOMPARE(published.size(), 1);
        QVERIFY2(published.first().startsWith(QStringLiteral("newEvent:2:3:")), qPrintable(published.first()));
    }

    // ---- a local copy given up -------------------------------------------------------------

    void purge_data()
    {
        QTest::addColumn<quint32>("inFS");
        QTest::addColumn<quint32>("fileFlags");
        QTest::addColumn<bool>("blobFails");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QString>("after"); // CurrentVersionInFSID and the version's Flags
        // The copy was edited here, to the same size, after its version was
        // recorded.
        QTest::addColumn<bool>("edited");
        // The version's content still waits in the upload queue.
        QTest::addColumn<bool>("uploadQueued");
        QTest::addColumn<bool>("blobKept");
        QTest::newRow("the copy gives way to its placeholder")
            << 101u << 0u << false << true << QStringList{"docs/", "docs/a.txt.korvalune 0"} << "0 0" << false << false
            << false;
        QTest::newRow("an already purged file keeps its placeholder")
            << 0u << 0u << false << true << QStringList{"docs/", "docs/a.txt.korvalune 0"} << "0 0" << false << false
            << false;
        QTest::newRow("a file in the trash is left alone")
            << 0u << 2u << false << true << QStringList{"docs/", "docs/a.txt.korvalune 0"} << "0 8" << false << false
            << true;
        QTest::newRow("a blob that cannot be deleted keeps its mark")
            << 101u << 0u << true << false << QStringList{"docs/", "docs/a.txt.korvalune 0"} << "0 8" << false << false
            << false;
        QTest::newRow("an edited copy is not purged at all")
            << 101u << 0u << false << false << QStringList{"docs/", "docs/a.txt 3"} << "101 8" << true << false
            << true;
        QTest::newRow("content the depot has not taken stays in the archive")
            << 101u << 0u << false << true << QStringList{"docs/", "docs/a.txt.korvalune 0"} << "0 8" << false << true
            << true;
    }

    void purge()
    {
        QFETCH(quint32, inFS);
        QFETCH(quint32, fileFlags);
        QFETCH(bool, blobFails);
        QFETCH(bool, edited);
        QFETCH(bool, uploadQueued);
        QFETCH(bool, blobKept);
        insertFile(10, QStringLiteral("/docs/"), QStringLiteral("a.txt"), QStringLiteral("FA"), fileFlags, 101, inFS);
        insertVersion(101, 10, QStringLiteral("V1"), 1, 8, 3, kVersion1Time);
        if (edited)
            writeFile(root() + QStringLiteral("docs/a.txt"), "xyz");
        else
            writeFile(root() + (inFS != 0 ? QStringLiteral("docs/a.txt") : QStringLiteral("docs/a.txt.korvalune")),
                      inFS != 0 ? QByteArray("abc") : QByteArray(), kVersion1Time);
        writeFile(blobPath(QStringLiteral("V1")), "blob1");
        if (uploadQueued)
            sql(QStringLiteral("INSERT INTO kl2.tbl_transferout (SpaceID, Position, ParentGlobalID, Type, File, Status, "
                               "Flags, EventCount) VALUES (1, 0, 'PKG1', 1, 'V1', 42, 0, 0)"));
        if (blobFails)
            failingDisk()->failOn(QStringLiteral("deleteFile"), 2, CFailingFSOperations::eReturnFalse);

        auto* event = makeEvent<CEventFileDeletedLocally>(QStringLiteral("FA"), 6);
        event->getGlobalVersionIDs() << QStringLiteral("V1");
        const quint32 row = m_Fixture.storeRow(event);
        QTEST(m_Job->processPurgeFile(event), "result");
        QTEST(spaceTree(), "tree");
        QTEST(m_Fixture.query(QStringLiteral("SELECT CONCAT(IFNULL(f.CurrentVersionInFSID, 0), ' ', v.Flags) FROM "
                                   "kl2.tbl_file f JOIN kl2.tbl_version v ON v.FileID = f.ID WHERE f.ID = 10")),
              "after");
        QCOMPARE(m_Fixture.rowStatus(row), -1);
        QCOMPARE(m_Recorder.entries(QStringLiteral("history:")).size(), 0);
        const QFileInfo placeholder(root() + QStringLiteral("docs/a.txt.korvalune"));
        if (inFS != 0 && !edited)
            QCOMPARE(placeholder.lastModified().toUTC(), kVersion1Time);
        if (edited)
            QCOMPARE(readFile(root() + QStringLiteral("docs/a.txt")), QByteArray("xyz"));
        // The kept edit is for the scan to record.
        QCOMPARE(m_ScanDirs.size(), edited ? 1 : 0);
        QCOMPARE(QFile::exists(blobPath(QStringLiteral("V1"))), blobKept);
        QCOMPARE(QFile::exists(blobPath(QStringLiteral("V1")) + QStringLiteral("_purged")), blobFails);
        QFile::remove(blobPath(QStringLiteral("V1")));
        QFile::remove(blobPath(QStringLiteral("V1")) + QStringLiteral("_purged"));
    }
};

QTEST_GUILESS_MAIN(tst_CFSJobSynchronizerDeletes)
#include "tst_CFSJobSynchronizerDeletes.moc"
