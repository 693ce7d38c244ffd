// The archive job processor on a real database and a real space folder: each
// kind of local change leaves exactly the rows, the staged blob and the
// outgoing events that record it.

#include <QtTest>

#include <QProcess>

#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "CWatchDogFixture.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFirstFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"
#include "archiver/CArchiveJob.h"
#include "archiver/CArchiverClock.h"
#include "archiver/CFSJobArchiver.h"
#include "archiver/CFileSystemScanJob.h"
#include "dbapi/CDBConnection.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "fsapi/CFSOperations.h"
#include "support/CArchiverSpace.h"

namespace
{
constexpr quint32 kSpace = CArchiverSpace::kSpaceID;

QByteArray content(int size, char fill)
{
    return QByteArray(size, fill);
}
} // namespace

class tst_CFSJobArchiver : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QScopedPointer<CArchiverSpace> m_Space;
    QScopedPointer<CQueuesOnly> m_Archiver;
    QScopedPointer<CFSJobArchiver> m_Processor;
    TEventRecorder m_Recorder;
    int m_ScanJobs = 0;
    QDateTime m_Clock;

    quint64 fsID(const QString& relative)
    {
        quint64 id = 0;
        CFSOperations().getFSID(m_Space->absolute(relative), id);
        return id;
    }

    QString sql(const QString& query) const { return CArchiverSpace::query(m_Database, query); }

    // Runs the job as the processors would: the first pass delays a file job,
    // the delayed pass (two seconds later on the test's clock) records it.
    bool run(CArchiveJob* job)
    {
        const bool isDir = job->isDir();
        bool result = m_Processor->processJob(job);
        if (!isDir && m_Archiver->getDelayedJobCount() > 0) {
            m_Clock = m_Clock.addSecs(2);
            CArchiveJob* delayed = nullptr;
            if (!m_Archiver->getNextDelayedArchiveJob(&delayed))
                return false;
            result = m_Processor->processJob(delayed);
        }
        // The jobs the processor handed to the queue itself.
        CArchiveJob* queued = nullptr;
        while (m_Archiver->getNextArchiveJob(&queued))
            run(queued);
        return result;
    }

    CArchiveJob* fileJob(const QString& path, const QString& name)
    {
        return CArchiveJob::createFileJob(kSpace, 0, 32, path, name, QDateTime::currentDateTimeUtc(), -1);
    }

    // A file saved and recorded; its version id.
    quint32 saved(const QString& path, const QString& name, const QByteArray& bytes)
    {
        const QString relative = path.mid(1) + name;
        if (!m_Space->write(relative, bytes))
            return 0;
        run(fileJob(path, name));
        return sql(QStringLiteral("SELECT v.ID FROM kl2.tbl_version v JOIN kl2.tbl_file f ON f.ID = v.FileID WHERE "
                                  "f.Name = '%1' ORDER BY v.ID DESC LIMIT 1")
                       .arg(name))
            .toUInt();
    }

private slots:
    void initTestCase()
    {
        CWatchDogFixture::prepareProcessWithoutGui();
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
    }

    void cleanupTestCase() { m_Database.stop(); }

    void init()
    {
        m_Clock = QDateTime::currentDateTimeUtc();
        CArchiverClock::setSource([this]() { return m_Clock; });
        CWatchDogFixture::setPreference(QStringLiteral("general/hashCompareBlobs"), 2);
        CWatchDogFixture::setPreference(QStringLiteral("general/alwaysCreateVersionForReplacedFiles"), 2);
        m_Space.reset(new CArchiverSpace());
        QVERIFY(m_Space->prepare(m_Database));
        m_Archiver.reset(new CQueuesOnly());
        m_Processor.reset(new CFSJobArchiver(nullptr, m_Archiver.data(), true));
        m_Recorder.m_Events.clear();
        m_Recorder.m_HistoryEvents.clear();
        m_ScanJobs = 0;
        m_Recorder.listenTo(m_Processor.data(), this);
        connect(m_Processor.data(), &CFSJobArchiver::newFileSystemScanJob, this, [this](CFileSystemScanJob* job) {
            ++m_ScanJobs;
            IGuardedEmit::releaseConnection(job);
        });
    }

    void cleanup()
    {
        m_Processor.reset();
        m_Archiver.reset();
        CArchiverClock::setSource({});
        QCOMPARE(CArchiveJob::liveJobCount(), 0);
    }

    // The first sight of a new file only delays it; the next pass records
    // the file, its version and its blob, and stores one outgoing event.
    void newFileIsRecordedStagedAndPublished()
    {
        const QByteArray bytes = content(100 * 1024, 'a');
        QVERIFY(m_Space->write(QStringLiteral("docs/a.txt"), bytes));
        QVERIFY(!m_Processor->processJob(fileJob(QStringLiteral("/docs/"), QStringLiteral("a.txt"))));
        QCOMPARE(m_Archiver->getDelayedJobCount(), 1);
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_file WHERE Name = 'a.txt'"), QStringLiteral("0"));

        m_Clock = m_Clock.addSecs(2);
        CArchiveJob* delayed = nullptr;
        QVERIFY(m_Archiver->getNextDelayedArchiveJob(&delayed));
        QVERIFY(m_Processor->processJob(delayed));

        QCOMPARE(sql("SELECT CONCAT(Path, Name, '|', FSID) FROM kl2.tbl_file WHERE Flags = 0"),
                 QStringLiteral("/docs/a.txt|%1").arg(fsID(QStringLiteral("docs/a.txt"))));
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_file WHERE Name = 'docs' AND Flags = 1"), QStringLiteral("1"));
        const quint32 version = sql("SELECT ID FROM kl2.tbl_version").toUInt();
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_version"), QStringLiteral("1"));
        QCOMPARE(sql("SELECT HEX(Fingerprint) FROM kl2.tbl_version"),
                 QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper()));
        QCOMPARE(CArchiverSpace::decodeStaged(version, true), bytes);
        // The folder the file needed and the file itself.
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_eventout"), QStringLiteral("2"));
        QCOMPARE(m_Recorder.m_Events, (QList<int>{CEventFolderCreated::kClassType, CEventFirstFileCreated::kClassType}));
    }

    void secondSaveGivesSecondVersion()
    {
        QVERIFY(saved(QStringLiteral("/"), QStringLiteral("b.txt"), content(10, 'a')) != 0);
        QVERIFY(m_Space->write(QStringLiteral("b.txt"), content(20, 'b')));
        const quint32 second = saved(QStringLiteral("/"), QStringLiteral("b.txt"), content(20, 'b'));
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_version"), QStringLiteral("2"));
        QCOMPARE(sql("SELECT CurrentVersionID FROM kl2.tbl_file WHERE Name = 'b.txt'").toUInt(), second);
        QCOMPARE(CArchiverSpace::decodeStaged(second, true), content(20, 'b'));
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_eventout"), QStringLiteral("2"));
        QCOMPARE(m_Recorder.m_Events.last(), int(CEventVersionCreated::kClassType));
    }

    // Saving the same bytes again records nothing.
    void unchangedContentRecordsNothing()
    {
        QVERIFY(saved(QStringLiteral("/"), QStringLiteral("c.txt"), content(10, 'c')) != 0);
        QVERIFY(m_Space->write(QStringLiteral("c.txt"), content(10, 'c')));
        run(fileJob(QStringLiteral("/"), QStringLiteral("c.txt")));
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_version"), QStringLiteral("1"));
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_eventout"), QStringLiteral("1"));
    }

    // A version whose content cannot be staged is not left recorded and
    // unpublished: the retry records, stages and publishes it.
    void failedStagingIsRolledBackAndRetried()
    {
        const QString staging = CArchiveManager::getSpacePreArchivPath(kSpace, true, false);
        QVERIFY(QDir(staging).removeRecursively());
        QFile blocker(staging.chopped(1));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(m_Space->write(QStringLiteral("d.txt"), content(10, 'd')));
        QVERIFY(!run(fileJob(QStringLiteral("/"), QStringLiteral("d.txt"))));
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_file WHERE Name = 'd.txt'"), QStringLiteral("0"));
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_version"), QStringLiteral("0"));
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_eventout"), QStringLiteral("0"));
        QCOMPARE(m_Archiver->getDelayedJobCount(), 1);

        QVERIFY(QFile::remove(staging.chopped(1)));
        m_Clock = m_Clock.addSecs(4);
        CArchiveJob* retry = nullptr;
        QVERIFY(m_Archiver->getNextDelayedArchiveJob(&retry));
        QVERIFY(m_Processor->processJob(retry));
        const quint32 version = sql("SELECT ID FROM kl2.tbl_version").toUInt();
        QCOMPARE(CArchiverSpace::decodeStaged(version, true), content(10, 'd'));
        QVERIFY(!sql("SELECT HEX(Fingerprint) FROM kl2.tbl_version").isEmpty());
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_eventout"), QStringLiteral("1"));
    }

    // A file another process holds open for writing waits until it is closed.
    void fileHeldOpenIsDelayedUntilClosed()
    {
        QVERIFY(saved(QStringLiteral("/"), QStringLiteral("e.txt"), content(10, 'e')) != 0);
        QVERIFY(m_Space->write(QStringLiteral("e.txt"), content(30, 'f')));
        QProcess holder;
        holder.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec 3>>\"$0\"; echo held; exec sleep 30"),
                                            m_Space->absolute(QStringLiteral("e.txt"))});
        QVERIFY(holder.waitForReadyRead(5000));
        run(fileJob(QStringLiteral("/"), QStringLiteral("e.txt")));
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_version"), QStringLiteral("1"));
        QCOMPARE(m_Archiver->getDelayedJobCount(), 1);

        holder.kill();
        holder.waitForFinished(5000);
        m_Clock = m_Clock.addSecs(10);
        CArchiveJob* retry = nullptr;
        QVERIFY(m_Archiver->getNextDelayedArchiveJob(&retry));
        QVERIFY(m_Processor->processJob(retry));
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_version"), QStringLiteral("2"));
    }

    void deletedFileGoesToTheTrash()
    {
        QVERIFY(saved(QStringLiteral("/"), QStringLiteral("f.txt"), content(10, 'f')) != 0);
        QVERIFY(QFile::remove(m_Space->absolute(QStringLiteral("f.txt"))));
        m_Recorder.m_Events.clear();
        m_Processor->processJob(CArchiveJob::createDeleteFileJob(kSpace, 0, 32, QStringLiteral("/"),
                                                                 QStringLiteral("f.txt"), m_Clock));
        QCOMPARE(sql("SELECT IF(TrashTime IS NULL, 'live', 'trashed') FROM kl2.tbl_file WHERE Name = 'f.txt'"),
                 QStringLiteral("trashed"));
        QCOMPARE(m_Recorder.m_Events, QList<int>{CEventFileDeleted::kClassType});
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_eventout"), QStringLiteral("2"));
    }

    // A delete notification for a file that is still there (or there again,
    // the same object) changes nothing.
    void staleDeleteChangesNothing()
    {
        QVERIFY(saved(QStringLiteral("/"), QStringLiteral("g.txt"), content(10, 'g')) != 0);
        m_Recorder.m_Events.clear();
        m_Processor->processJob(CArchiveJob::createDeleteFileJob(kSpace, 0, 32, QStringLiteral("/"),
                                                                 QStringLiteral("g.txt"), m_Clock));
        QCOMPARE(sql("SELECT IF(TrashTime IS NULL, 'live', 'trashed') FROM kl2.tbl_file WHERE Name = 'g.txt'"),
                 QStringLiteral("live"));
        QVERIFY(m_Recorder.m_Events.isEmpty());
    }

    void deletedTreeGoesToTheTrashInOneEvent()
    {
        QVERIFY(saved(QStringLiteral("/tree/"), QStringLiteral("h.txt"), content(5, 'h')) != 0);
        QVERIFY(saved(QStringLiteral("/tree/sub/"), QStringLiteral("i.txt"), content(5, 'i')) != 0);
        QVERIFY(QDir(m_Space->absolute(QStringLiteral("tree"))).removeRecursively());
        m_Recorder.m_Events.clear();
        m_Processor->processJob(CArchiveJob::createDeleteDirectoryJob(kSpace, 0, 32, QStringLiteral("/"),
                                                                      QStringLiteral("tree"), m_Clock));
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_file WHERE TrashTime IS NULL AND ID <> 1"), QStringLiteral("0"));
        QCOMPARE(m_Recorder.m_Events, QList<int>{CEventFolderDeleted::kClassType});
    }

    void renamedFileKeepsItsRow()
    {
        QVERIFY(saved(QStringLiteral("/"), QStringLiteral("j.txt"), content(5, 'j')) != 0);
        const quint64 id = fsID(QStringLiteral("j.txt"));
        QVERIFY(QFile::rename(m_Space->absolute(QStringLiteral("j.txt")), m_Space->absolute(QStringLiteral("k.txt"))));
        m_Recorder.m_Events.clear();
        QVERIFY(m_Processor->processJob(CArchiveJob::createRenameFileJob(kSpace, id, 32, QStringLiteral("/"),
                                                                         QStringLiteral("j.txt"),
                                                                         QStringLiteral("k.txt"))));
        QCOMPARE(sql("SELECT GROUP_CONCAT(Name) FROM kl2.tbl_file WHERE Flags = 0"), QStringLiteral("k.txt"));
        QCOMPARE(m_Recorder.m_Events, QList<int>{CEventFileRenamed::kClassType});
    }

    void movedDirectoryTakesItsContent()
    {
        // The folders are seen before their files, as the watcher reports them.
        QVERIFY(QDir(m_Space->root()).mkpath(QStringLiteral("from")));
        QVERIFY(QDir(m_Space->root()).mkpath(QStringLiteral("to")));
        for (const char* folder : {"from", "to"})
            QVERIFY(m_Processor->processJob(CArchiveJob::createDirectoryJob(
                kSpace, fsID(QLatin1String(folder)), 32, QStringLiteral("/"), QLatin1String(folder), m_Clock)));
        QVERIFY(saved(QStringLiteral("/from/"), QStringLiteral("l.txt"), content(5, 'l')) != 0);
        QVERIFY(saved(QStringLiteral("/to/"), QStringLiteral("m.txt"), content(5, 'm')) != 0);
        const quint64 id = fsID(QStringLiteral("from"));
        QVERIFY(QDir(m_Space->root()).rename(QStringLiteral("from"), QStringLiteral("to/from")));
        m_Recorder.m_Events.clear();
        QVERIFY(m_Processor->processJob(CArchiveJob::createMoveDirectoryJob(kSpace, id, 32, QStringLiteral("/"),
                                                                            QStringLiteral("/to/"),
                                                                            QStringLiteral("from"))));
        QCOMPARE(sql("SELECT Path FROM kl2.tbl_file WHERE Name = 'l.txt'"), QStringLiteral("/to/from/"));
        QCOMPARE(m_Recorder.m_Events, QList<int>{CEventFolderMoved::kClassType});
    }

    // A file moved over another one: the stale entry goes to the trash and
    // the moved entry takes the name, no two live rows share an id.
    void moveOverAnotherFileTrashesTheStaleEntry()
    {
        QVERIFY(saved(QStringLiteral("/"), QStringLiteral("n.txt"), content(5, 'n')) != 0);
        QVERIFY(saved(QStringLiteral("/"), QStringLiteral("o.txt"), content(6, 'o')) != 0);
        const quint64 id = fsID(QStringLiteral("n.txt"));
        QVERIFY(::rename(QFile::encodeName(m_Space->absolute(QStringLiteral("n.txt"))).constData(),
                         QFile::encodeName(m_Space->absolute(QStringLiteral("o.txt"))).constData()) == 0);
        m_Recorder.m_Events.clear();
        QVERIFY(m_Processor->processJob(CArchiveJob::createRenameFileJob(kSpace, id, 32, QStringLiteral("/"),
                                                                         QStringLiteral("n.txt"),
                                                                         QStringLiteral("o.txt"))));
        QCOMPARE(sql("SELECT CONCAT(Name, '|', FSID) FROM kl2.tbl_file WHERE Flags = 0 AND TrashTime IS NULL"),
                 QStringLiteral("o.txt|%1").arg(id));
        QCOMPARE(m_Recorder.m_Events, (QList<int>{CEventFileDeleted::kClassType, CEventFileRenamed::kClassType}));
    }

    // A file replaced under its own name (an editor's save through a new
    // file): by default the new content is the entry's next version; with
    // the preference off it is a new file and the old entry goes to the
    // trash, both in one change, never the deletion alone.
    void replacedFileIsRecorded_data()
    {
        QTest::addColumn<int>("alwaysVersion");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QList<int>>("events");
        QTest::newRow("next version") << 2 << QStringLiteral("live:new") << QList<int>{CEventVersionCreated::kClassType};
        QTest::newRow("new file") << 0 << QStringLiteral("live:new,trashed:old")
                                  << QList<int>{CEventFileDeleted::kClassType, CEventFirstFileCreated::kClassType};
    }

    void replacedFileIsRecorded()
    {
        QFETCH(int, alwaysVersion);
        QFETCH(QString, rows);
        QFETCH(QList<int>, events);
        CWatchDogFixture::setPreference(QStringLiteral("general/alwaysCreateVersionForReplacedFiles"), alwaysVersion);
        QVERIFY(saved(QStringLiteral("/"), QStringLiteral("r.txt"), content(5, 'r')) != 0);
        const quint64 oldID = fsID(QStringLiteral("r.txt"));
        QVERIFY(m_Space->write(QStringLiteral("r.new"), content(8, 'R')));
        QVERIFY(::rename(QFile::encodeName(m_Space->absolute(QStringLiteral("r.new"))).constData(),
                         QFile::encodeName(m_Space->absolute(QStringLiteral("r.txt"))).constData()) == 0);
        const quint64 newID = fsID(QStringLiteral("r.txt"));
        m_Recorder.m_Events.clear();
        QVERIFY(run(fileJob(QStringLiteral("/"), QStringLiteral("r.txt"))));

        const QString found = sql(QStringLiteral(
            "SELECT GROUP_CONCAT(IF(TrashTime IS NULL, 'live', 'trashed'), ':', IF(FSID = %1, 'new', IF(FSID = %2, "
            "'old', FSID)) ORDER BY TrashTime IS NOT NULL SEPARATOR ',') FROM kl2.tbl_file WHERE Name = 'r.txt'")
                                      .arg(newID)
                                      .arg(oldID));
        QCOMPARE(found, rows);
        const quint32 current =
            sql("SELECT CurrentVersionID FROM kl2.tbl_file WHERE Name = 'r.txt' AND TrashTime IS NULL").toUInt();
        QCOMPARE(CArchiverSpace::decodeStaged(current, true), content(8, 'R'));
        QCOMPARE(m_Recorder.m_Events, events);
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_eventout").toInt(), 1 + events.size());
        QCOMPARE(m_ScanJobs, 0);
    }

    // Whichever statement of the replacement fails, the old entry is left as
    // it was, nothing is announced, and the change comes back: as the job
    // delayed or as a comparison of the space.
    void failedReplacementLeavesTheEntryAsItWas()
    {
        CWatchDogFixture::setPreference(QStringLiteral("general/alwaysCreateVersionForReplacedFiles"), 0);
        bool injected = true;
        for (int n = 1; injected && n < 60; ++n) {
            const QString name = QStringLiteral("s%1.txt").arg(n);
            QVERIFY(saved(QStringLiteral("/"), name, content(5, 's')) != 0);
            const quint64 oldID = fsID(name);
            QVERIFY(m_Space->write(QStringLiteral("s.new"), content(9, 'S')));
            QVERIFY(::rename(QFile::encodeName(m_Space->absolute(QStringLiteral("s.new"))).constData(),
                             QFile::encodeName(m_Space->absolute(name)).constData()) == 0);
            QVERIFY(!m_Processor->processJob(fileJob(QStringLiteral("/"), name)));
            CArchiveJob* delayed = nullptr;
            m_Clock = m_Clock.addSecs(2);
            QVERIFY(m_Archiver->getNextDelayedArchiveJob(&delayed));
            const QString before = sql("SELECT COUNT(*) FROM kl2.tbl_eventout");
            m_Recorder.m_Events.clear();
            m_ScanJobs = 0;
            CDBConnection& connection = m_Processor->getDBFileSystemAPI()->getConnection();
            connection.failStatement(n);
            m_Processor->processJob(delayed);
            injected = connection.failedByInjection();
            connection.failStatement(0);
            const QString rows = sql(QStringLiteral("SELECT GROUP_CONCAT(IF(TrashTime IS NULL, 'live', 'trashed'), ':', "
                                                    "FSID = %1 ORDER BY TrashTime IS NOT NULL) FROM kl2.tbl_file WHERE Name = '%2'")
                                         .arg(oldID)
                                         .arg(name));
            // A statement after the commit (the trash summary for the view)
            // finds the change complete and announced.
            if (!injected || rows == QStringLiteral("live:0,trashed:1")) {
                QCOMPARE(rows, QStringLiteral("live:0,trashed:1"));
                QCOMPARE(m_Recorder.m_Events,
                         (QList<int>{CEventFileDeleted::kClassType, CEventFirstFileCreated::kClassType}));
                continue;
            }
            QVERIFY2(rows == QStringLiteral("live:1"), qPrintable(QStringLiteral("statement %1: %2").arg(n).arg(rows)));
            QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_eventout"), before);
            QVERIFY2(m_Recorder.m_Events.isEmpty(), qPrintable(QStringLiteral("statement %1").arg(n)));
            const int delayedNow = m_Archiver->getDelayedJobCount();
            QVERIFY2(m_ScanJobs == 1 || delayedNow == 1,
                     qPrintable(QStringLiteral("statement %1: scans %2, delayed %3").arg(n).arg(m_ScanJobs).arg(delayedNow)));
            while (m_Archiver->getDelayedJobCount() > 0) {
                m_Clock = m_Clock.addSecs(3600);
                CArchiveJob* left = nullptr;
                if (m_Archiver->getNextDelayedArchiveJob(&left))
                    IGuardedEmit::releaseConnection(left);
            }
        }
        QVERIFY(!injected);
    }

    // Two files of one size swapped through a temporary name (x to t, y to
    // x, t to y) before the archiver sees any of it, reported as the rule
    // engine and the watcher may: both names stay live rows, each with the
    // other's content, without a comparison of the space.
    void swappedFilesKeepEachOthersContent_data()
    {
        QTest::addColumn<QStringList>("jobs");
        QTest::addColumn<int>("hashCompare");
        for (int hashCompare : {2, 0}) {
            const char* by = hashCompare ? "by hash" : "by time";
            QTest::addRow("three renames, %s", by) << QStringList{"rename x t", "rename y x", "rename t y"} << hashCompare;
            QTest::addRow("deletions, then creations, %s", by)
                << QStringList{"delete x", "delete y", "create y", "create x"} << hashCompare;
            QTest::addRow("rename aside, the other replaced, %s", by)
                << QStringList{"rename x t", "delete y", "create x", "rename t y"} << hashCompare;
            QTest::addRow("creations only, %s", by) << QStringList{"create x", "create y"} << hashCompare;
        }
    }

    void swappedFilesKeepEachOthersContent()
    {
        QFETCH(QStringList, jobs);
        QFETCH(int, hashCompare);
        CWatchDogFixture::setPreference(QStringLiteral("general/hashCompareBlobs"), hashCompare);
        const QByteArray first = content(7, 'x');
        const QByteArray second = content(7, 'y');
        // One size and one modification time: only the bytes tell them apart.
        const QDateTime time = QDateTime::currentDateTimeUtc().addSecs(-60);
        for (const auto& file : {QPair<QString, QByteArray>{"x", first}, {"y", second}}) {
            QVERIFY(m_Space->write(file.first, file.second));
            QFile handle(m_Space->absolute(file.first));
            QVERIFY(handle.open(QIODevice::ReadWrite));
            QVERIFY(handle.setFileTime(time, QFileDevice::FileModificationTime));
            handle.close();
            run(fileJob(QStringLiteral("/"), file.first));
        }
        const QHash<QString, quint64> before{{"x", fsID("x")}, {"y", fsID("y")}, {"t", fsID("x")}};
        for (const auto& step : {QPair<const char*, const char*>{"x", "t"}, {"y", "x"}, {"t", "y"}})
            QVERIFY(QFile::rename(m_Space->absolute(QLatin1String(step.first)),
                                  m_Space->absolute(QLatin1String(step.second))));
        for (const QString& job : jobs) {
            const QStringList words = job.split(QLatin1Char(' '));
            const QString& name = words.at(1);
            if (words.at(0) == QLatin1String("rename"))
                run(CArchiveJob::createRenameFileJob(kSpace, before.value(name), 32, QStringLiteral("/"), name,
                                                     words.at(2)));
            else if (words.at(0) == QLatin1String("delete"))
                run(CArchiveJob::createDeleteFileJob(kSpace, before.value(name), 32, QStringLiteral("/"), name,
                                                     m_Clock));
            else
                run(CArchiveJob::createFileJob(kSpace, fsID(name), 32, QStringLiteral("/"), name, m_Clock, -1));
        }
        const auto md5 = [](const QByteArray& bytes) {
            return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
        };
        QCOMPARE(sql("SELECT GROUP_CONCAT(f.Name, ':', HEX(v.Fingerprint) ORDER BY f.Name) FROM kl2.tbl_file f JOIN "
                     "kl2.tbl_version v ON v.ID = f.CurrentVersionID WHERE f.Flags = 0 AND f.TrashTime IS NULL"),
                 QStringLiteral("x:%1,y:%2").arg(md5(second), md5(first)));
        QCOMPARE(sql("SELECT GROUP_CONCAT(Name, ':', FSID ORDER BY Name) FROM kl2.tbl_file WHERE Flags = 0 AND "
                     "TrashTime IS NULL"),
                 QStringLiteral("x:%1,y:%2").arg(fsID("x")).arg(fsID("y")));
    }

    // Another object under a recorded name gets a name of its own on disk.
    void collidingNewFileIsRenamedAside()
    {
        QVERIFY(saved(QStringLiteral("/"), QStringLiteral("report.txt"), content(5, 'p')) != 0);
        QVERIFY(m_Space->write(QStringLiteral("REPORT.TXT"), content(7, 'q')));
        run(fileJob(QStringLiteral("/"), QStringLiteral("REPORT.TXT")));
        const QStringList names = QDir(m_Space->root()).entryList(QDir::Files);
        QCOMPARE(names.size(), 2);
        QVERIFY(names.contains(QStringLiteral("report.txt")));
        const QString aside = names.at(names.at(0) == QStringLiteral("report.txt") ? 1 : 0);
        QVERIFY2(aside.startsWith(QStringLiteral("REPORT(")) && aside.endsWith(QStringLiteral(").TXT")), qPrintable(aside));
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_file WHERE Flags = 0"), QStringLiteral("2"));
        QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_file WHERE Name = '%1'").arg(aside)),
                 QStringLiteral("1"));
    }

    // Two files whose names differ only in their normalisation form are one
    // name to the database: the second one gets a name of its own on disk,
    // as a letter-case twin does, and both are recorded.
    void normalisationTwinIsRenamedAside_data()
    {
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<QString>("twin");
        QTest::newRow("decomposed after composed") << QString::fromUtf8("caf\u00e9.txt") << QString::fromUtf8("cafe\u0301.txt");
        QTest::newRow("composed after decomposed") << QString::fromUtf8("cafe\u0301.txt") << QString::fromUtf8("caf\u00e9.txt");
        QTest::newRow("decomposed, other case") << QString::fromUtf8("caf\u00e9.txt") << QString::fromUtf8("CAFE\u0301.txt");
    }

    void normalisationTwinIsRenamedAside()
    {
        QFETCH(QString, recorded);
        QFETCH(QString, twin);
        QVERIFY(m_Space->write(recorded, content(5, 'p')));
        run(fileJob(QStringLiteral("/"), recorded));
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_file WHERE Flags = 0"), QStringLiteral("1"));
        QVERIFY(m_Space->write(twin, content(7, 'q')));
        QCOMPARE(QDir(m_Space->root()).entryList(QDir::Files).size(), 2);
        run(fileJob(QStringLiteral("/"), twin));
        const QStringList names = QDir(m_Space->root()).entryList(QDir::Files);
        QCOMPARE(names.size(), 2);
        QVERIFY(names.contains(recorded));
        QVERIFY2(!names.contains(twin), qPrintable(names.join(QLatin1Char('|'))));
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_file WHERE Flags = 0 AND TrashTime IS NULL"), QStringLiteral("2"));
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_version"), QStringLiteral("2"));
        QCOMPARE(m_Recorder.m_Events.count(int(CEventFirstFileCreated::kClassType)), 2);
    }

    // A name other file systems refuse stays on this member, unrecorded and
    // unsent, however often it is reported; one log line says which and why.
    void refusedNameStaysUnrecorded()
    {
        const QString name = QStringLiteral("why?.txt");
        QVERIFY(m_Space->write(name, content(5, 'w')));
        CMessageCapture capture;
        for (int i = 0; i < 3; ++i)
            run(fileJob(QStringLiteral("/"), name));
        QVERIFY(QFileInfo::exists(m_Space->absolute(name)));
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_file WHERE Flags = 0"), QStringLiteral("0"));
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_eventout"), QStringLiteral("0"));
        QVERIFY(m_Recorder.m_Events.isEmpty());
        const QStringList lines = capture.messages().filter(QStringLiteral("found invalid path or name"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(name) && lines.first().contains(QStringLiteral("the character ?")),
                 qPrintable(lines.first()));
    }

    // A path that is gone asks for a comparison of the space.
    void vanishedFileAsksForAScan()
    {
        QVERIFY(!m_Processor->processJob(fileJob(QStringLiteral("/"), QStringLiteral("never.txt"))));
        QCOMPARE(m_ScanJobs, 1);
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_file"), QStringLiteral("1"));
    }

    // A file that never settles is given up after 500 delays: the delayed
    // jobs of its space make way for one comparison of the whole space.
    void jobDelayedTooOftenBecomesAScan()
    {
        QVERIFY(m_Space->write(QStringLiteral("busy.txt"), content(5, 'b')));
        CArchiveJob* job = fileJob(QStringLiteral("/"), QStringLiteral("busy.txt"));
        job->setDelayCount(500);
        m_Archiver->delayArchiveJob(job);
        // Due at the same time, behind the job given up.
        CArchiveJob* other = fileJob(QStringLiteral("/"), QStringLiteral("other.txt"));
        other->setDelayCount(10);
        m_Archiver->delayArchiveJob(other);
        QSignalSpy undelayed(m_Archiver.data(), &CArchiver::fileUnDelayed);
        m_Clock = m_Clock.addSecs(3600);
        m_Processor->startProcessing();
        QCOMPARE(m_ScanJobs, 1);
        QCOMPARE(m_Archiver->getDelayedJobCount(), 0);
        QCOMPARE(undelayed.count(), 2);
        QCOMPARE(sql("SELECT COUNT(*) FROM kl2.tbl_file"), QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(tst_CFSJobArchiver)
#include "tst_CFSJobArchiver.moc"
