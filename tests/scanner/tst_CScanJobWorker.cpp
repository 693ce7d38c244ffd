// The comparison of a space's rows with its disk, on a real database and a
// real space folder: what was changed while no watcher ran becomes exactly
// the archive jobs that record it, in the order the archiver needs them.

#include <QtTest>

#include "CFailingFSOperations.h"
#include "CMessageCapture.h"
#include "CRecordingConsumers.h"
#include "support/CScanSpace.h"
#include "CTestDatabase.h"
#include "CWatchDogFixture.h"
#include "IniFile/CBlobConverter.h"
#include "IniFile/CCompressionSettings.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "KL2DataModules/CRightMap.h"
#include "archiveManager/CArchiveManager.h"
#include "archiver/CArchiveJob.h"
#include "archiver/CFileSystemScanJob.h"
#include "cryptography/CEncryptionSettings.h"
#include "fsapi/CFSOperations.h"
#include "scanner/CScanJobWorker.h"

namespace
{
const QByteArray kSpaceKey = QByteArray(32, 'k');

CFileSystemScanJob* compareJob(const QString& root, bool afterFailure = false)
{
    return new CFileSystemScanJob(1, CFileSystemScanJob::eEqualize, CFileSystemScanJob::eManualTrigger, root, root,
                                  "SPACE1", CScanSpace::kSpaceID, afterFailure);
}

void setSpace(const QString& root, quint32 rights = CRightMap::eFileChange)
{
    CExternalSpaceController::TSpaceData data;
    data.globalID = QStringLiteral("SPACE1");
    data.spaceKey = kSpaceKey;
    data.rootPath = root;
    data.rights = rights;
    CExternalSpaceController::instance()->setSpace(CScanSpace::kSpaceID, data);
}
} // namespace

class tst_CScanJobWorker : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QScopedPointer<CScanSpace> m_Space;
    CArchiveJobRecorder m_Recorder;

    // Records the folder as it is now in the database.
    void recordSpace(bool fingerprints = false)
    {
        QVERIFY(m_Database.runSql(CScanSpace::spaceSql() + m_Space->treeSql(fingerprints)));
    }

    // One compare run on the current folder; the jobs it emitted.
    // disk, when given, is taken over as the run's disk operations.
    QStringList scan(bool* result = nullptr, CFileSystemScanJob* job = nullptr, CFSOperations* disk = nullptr)
    {
        m_Recorder.clear();
        CScanJobWorker worker(nullptr, nullptr);
        if (disk)
            worker.replaceFSOperations(disk);
        static_cast<IArchiveJobProducer&>(worker).connectConsumer(&m_Recorder);
        const bool done = worker.equalize(0, job ? job : compareJob(m_Space->root()));
        if (result)
            *result = done;
        return m_Recorder.jobs();
    }

private slots:
    void initTestCase()
    {
        CWatchDogFixture::prepareProcessWithoutGui();
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
    }
    void cleanupTestCase()
    {
        m_Recorder.clear();
        m_Database.stop();
    }
    void init()
    {
        QVERIFY(m_Database.clearTables());
        m_Space.reset(new CScanSpace());
        setSpace(m_Space->root());
        CWatchDogFixture::setPreference(QStringLiteral("general/hashCompareBlobs"), 0);
        CWatchDogFixture::setPreference(QStringLiteral("general/alwaysCreateVersionForReplacedFiles"), 2);
    }
    void cleanup()
    {
        m_Recorder.clear();
        QCOMPARE(CArchiveJob::liveJobCount(), 0);
        QCOMPARE(CFileSystemScanJob::liveJobCount(), 0);
        // No decrypted copy outlives a run.
        QVERIFY(!QFileInfo::exists(CScanJobWorker::compareFolderFor(CScanSpace::kSpaceID)));
    }

    void unchangedTreeGivesNoJob()
    {
        QVERIFY(m_Space->make({"docs/", "docs/a.txt", "docs/sub/", "docs/sub/b.txt", "top.txt", ".hidden",
                               ".korvalune/.xchgIn/incoming.tmp"}));
        recordSpace();
        bool done = false;
        CMessageCapture capture;
        QCOMPARE(scan(&done), QStringList());
        QVERIFY(done);
        // "." and ".." of every folder are no entries of the walk, not
        // invalid names to report.
        QVERIFY(!capture.contains(QStringLiteral("invalid path or name")));
    }

    // Every kind of change at once, made while nothing watched the folder.
    void changesWhileNoWatcherRan()
    {
        QVERIFY(m_Space->make({"docs/", "docs/a.txt", "docs/sub/", "docs/sub/b.txt", "keep.txt", "old.txt",
                               "ren/", "ren/r.txt", "gone/", "gone/g.txt", "mv.txt", "replace.txt", "edit.txt"}));
        recordSpace();
        const quint64 replacedFSID = m_Space->inodeOf("replace.txt");

        // New entries first, so that no freed inode is handed to them.
        QVERIFY(m_Space->make({"new.txt", "newdir/"}));
        QVERIFY(m_Space->write("replace.tmp", "a new file under the old name"));
        QVERIFY(::rename(QFile::encodeName(m_Space->absolute("replace.tmp")).constData(),
                         QFile::encodeName(m_Space->absolute("replace.txt")).constData()) == 0);
        QVERIFY(m_Space->write("edit.txt", "edited content"));
        QVERIFY(QFile::rename(m_Space->absolute("old.txt"), m_Space->absolute("renamed.txt")));
        QVERIFY(QFile::rename(m_Space->absolute("mv.txt"), m_Space->absolute("docs/mv.txt")));
        QVERIFY(QFile::rename(m_Space->absolute("docs/a.txt"), m_Space->absolute("a2.txt")));
        QVERIFY(QDir().rename(m_Space->absolute("ren"), m_Space->absolute("ren2")));
        QVERIFY(QDir().rename(m_Space->absolute("docs/sub"), m_Space->absolute("sub")));
        QVERIFY(QFile::remove(m_Space->absolute("sub/b.txt")));
        QVERIFY(QDir(m_Space->absolute("gone")).removeRecursively());

        bool done = false;
        const QStringList jobs = scan(&done);
        QVERIFY(done);
        QCOMPARE(jobs, QStringList({
                           "DeleteFile /docs/sub/b.txt -> ",
                           "CreateDirectory  -> /newdir",
                           "RenameFile /old.txt -> /renamed.txt",
                           "MoveFile /mv.txt -> /docs/mv.txt",
                           "MoveAndRenameFile /docs/a.txt -> /a2.txt",
                           "DeleteDirectory /gone -> ",
                           "RenameDirectory /ren -> /ren2",
                           "MoveDirectory /docs/sub -> /sub",
                           "CreateFile  -> /new.txt",
                           "ModifyFile /edit.txt -> /edit.txt",
                           "ModifyFile /replace.txt -> /replace.txt",
                       }));
        const CArchiveJob* replaced = m_Recorder.copies().last();
        QCOMPARE(replaced->getSourceFSID(), replacedFSID);
        QCOMPARE(replaced->getTargetFSID(), m_Space->inodeOf("replace.txt"));
        QVERIFY(replaced->getFileID() != 0);
        for (const CArchiveJob* job : m_Recorder.copies()) {
            QCOMPARE(job->getCreator(), quint32(4));
            QVERIFY(!job->getIsScanAfterFailure());
        }
    }

    void replacedEntries_data()
    {
        QTest::addColumn<bool>("alwaysVersion");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("version for a replaced file")
            << true << QStringList({"CreateDirectory  -> /folder", "ModifyFile /file.txt -> /file.txt"});
        QTest::newRow("replaced file deleted and created")
            << false
            << QStringList({"DeleteFile /file.txt -> ", "CreateDirectory  -> /folder", "CreateFile  -> /file.txt"});
    }
    // A folder removed and made again is one creation, and the file in it,
    // still known at its place, is compared on its own.
    void replacedEntries()
    {
        QFETCH(bool, alwaysVersion);
        QFETCH(QStringList, expected);
        CWatchDogFixture::setPreference(QStringLiteral("general/alwaysCreateVersionForReplacedFiles"),
                                        alwaysVersion ? 2 : 0);
        QVERIFY(m_Space->make({"folder/", "folder/inside.txt", "file.txt"}));
        recordSpace();
        QVERIFY(m_Space->make({"folder.new/", "file.new"}));
        QVERIFY(QFile::rename(m_Space->absolute("folder/inside.txt"), m_Space->absolute("folder.new/inside.txt")));
        QVERIFY(::rename(QFile::encodeName(m_Space->absolute("file.new")).constData(),
                         QFile::encodeName(m_Space->absolute("file.txt")).constData()) == 0);
        QVERIFY(QDir().rmdir(m_Space->absolute("folder")));
        QVERIFY(QDir().rename(m_Space->absolute("folder.new"), m_Space->absolute("folder")));
        QCOMPARE(scan(), expected);
    }

    void unusableRoot_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("unmounted (empty)") << "empty";
        QTest::newRow("a file") << "file";
    }
    // A root that cannot be read is never taken as "everything deleted".
    void unusableRoot()
    {
        QFETCH(QString, kind);
        QVERIFY(m_Space->make({"docs/", "docs/a.txt", "top.txt"}));
        recordSpace();
        const QString rowsBefore = CScanSpace::rowsOf(m_Database);
        QTemporaryDir elsewhere;
        QString root = elsewhere.path() + QStringLiteral("/root/");
        if (kind == QLatin1String("empty"))
            QVERIFY(QDir().mkpath(root + QStringLiteral(".korvalune")));
        if (kind == QLatin1String("file")) {
            root.chop(1);
            QFile file(root);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        setSpace(root);
        CMessageCapture capture;
        bool done = true;
        QCOMPARE(scan(&done, compareJob(root)), QStringList());
        QVERIFY(!done);
        QVERIFY(capture.contains(QStringLiteral("not scanning space")));
        QCOMPARE(CScanSpace::rowsOf(m_Database), rowsBefore);
    }

    // A sub-folder that cannot be read (refused, a mount that stopped
    // answering, an I/O error) is skipped with its reason: nothing below it
    // is taken as deleted, while the rest of the space is still compared.
    // The walk asks the root first, then "docs", then "docs/sub".
    void unreadableSubFolder_data()
    {
        QTest::addColumn<int>("failingCall");
        QTest::addColumn<int>("error");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("skipped");
        QTest::newRow("folder refused")
            << 2 << int(EACCES) << QStringList({"docs/a.txt", "docs/sub/", "top.txt"})
            << QStringList({"DeleteFile /top.txt -> "}) << "\"/docs/\" of space 1 reason: Permission denied";
        QTest::newRow("mount below stopped answering")
            << 3 << int(ENOTCONN) << QStringList({"docs/a.txt", "docs/sub/b.txt"})
            << QStringList({"DeleteFile /docs/a.txt -> "})
            << "\"/docs/sub/\" of space 1 reason: Transport endpoint is not connected";
        QTest::newRow("read error below")
            << 3 << int(EIO) << QStringList({"docs/sub/b.txt"}) << QStringList()
            << "\"/docs/sub/\" of space 1 reason: Input/output error";
    }

    void unreadableSubFolder()
    {
        QFETCH(int, failingCall);
        QFETCH(int, error);
        QFETCH(QStringList, removed);
        QFETCH(QStringList, expected);
        QFETCH(QString, skipped);
        QVERIFY(m_Space->make({"docs/", "docs/a.txt", "docs/sub/", "docs/sub/b.txt", "top.txt"}));
        recordSpace();
        for (const QString& entry : qAsConst(removed)) {
            if (entry.endsWith(QLatin1Char('/')))
                QVERIFY(QDir(m_Space->absolute(entry)).removeRecursively());
            else
                QVERIFY(QFile::remove(m_Space->absolute(entry)));
        }
        auto* failing = new CFailingFSOperations();
        failing->failOn(QStringLiteral("canListDirectory"), failingCall, CFailingFSOperations::eReturnFalse, error);
        CMessageCapture capture;
        bool done = false;
        QCOMPARE(scan(&done, nullptr, new CFSOperations(failing)), expected);
        QVERIFY(done);
        QVERIFY2(capture.contains(QStringLiteral("skipped folder ") + skipped),
                 qPrintable(capture.messages().join(QLatin1Char('\n'))));
    }

    // The scan folder itself unreadable: the run ends without a job.
    void unreadableScanFolder()
    {
        QVERIFY(m_Space->make({"docs/", "docs/a.txt"}));
        recordSpace();
        auto* failing = new CFailingFSOperations();
        failing->failOn(QStringLiteral("canListDirectory"), 1, CFailingFSOperations::eReturnFalse, EIO);
        CMessageCapture capture;
        bool done = true;
        QCOMPARE(scan(&done, nullptr, new CFSOperations(failing)), QStringList());
        QVERIFY(!done);
        QVERIFY(capture.contains(QStringLiteral("error retrieving file system infos")));
    }

    void refusedRuns_data()
    {
        QTest::addColumn<quint32>("rights");
        QTest::addColumn<bool>("knownSpace");
        QTest::addColumn<QString>("line");
        QTest::newRow("read-only space") << quint32(CRightMap::eFileChange - 1) << true
                                         << "aborting scan for readonly space with id";
        QTest::newRow("unknown space") << quint32(CRightMap::eFileChange) << false
                                       << "failed to get local user rights for space with id";
    }
    void refusedRuns()
    {
        QFETCH(quint32, rights);
        QFETCH(bool, knownSpace);
        QFETCH(QString, line);
        QVERIFY(m_Space->make({"new.txt"}));
        setSpace(m_Space->root(), rights);
        if (!knownSpace)
            CExternalSpaceController::instance()->removeSpace(CScanSpace::kSpaceID);
        CMessageCapture capture;
        bool done = true;
        QCOMPARE(scan(&done), QStringList());
        QVERIFY(!done);
        QVERIFY(capture.contains(line));
    }

    void afterFailureMarksEveryJob()
    {
        QVERIFY(m_Space->make({"a.txt"}));
        recordSpace();
        QVERIFY(m_Space->make({"b.txt", "c/"}));
        QCOMPARE(scan(nullptr, compareJob(m_Space->root(), true)).size(), 2);
        for (const CArchiveJob* job : m_Recorder.copies())
            QVERIFY(job->getIsScanAfterFailure());
    }

    void timesAndHashes_data()
    {
        QTest::addColumn<bool>("hashCompare");
        QTest::addColumn<bool>("fingerprints");
        QTest::addColumn<bool>("sameContent");
        QTest::addColumn<int>("expectedJobs");
        // Touched: the time moved on, the size did not.
        QTest::newRow("times only, touched") << false << true << true << 1;
        QTest::newRow("hash, touched, same content") << true << true << true << 0;
        QTest::newRow("hash, same size, other content") << true << true << false << 1;
        QTest::newRow("hash on, no fingerprint, touched") << true << false << true << 1;
    }
    void timesAndHashes()
    {
        QFETCH(bool, hashCompare);
        QFETCH(bool, fingerprints);
        QFETCH(bool, sameContent);
        QFETCH(int, expectedJobs);
        CWatchDogFixture::setPreference(QStringLiteral("general/hashCompareBlobs"), hashCompare ? 2 : 0);
        QVERIFY(m_Space->write("f.txt", "0123456789"));
        recordSpace(fingerprints);
        QVERIFY(m_Space->write("f.txt", sameContent ? "0123456789" : "abcdefghij"));
        QFile file(m_Space->absolute("f.txt"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(3600), QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(scan().size(), expectedJobs);
    }

    // Two known files share the file-system id of the one on disk: the
    // archived contents decide which of them it is.
    void sharedFSIDPairedByContent()
    {
        QVERIFY(m_Space->write("first.bin", "AAAAAAAA"));
        QVERIFY(m_Space->write("second.bin", "BBBBBBBB"));
        recordSpace();
        QVERIFY(QFile::rename(m_Space->absolute("second.bin"), m_Space->absolute("moved.bin")));
        QVERIFY(QFile::remove(m_Space->absolute("first.bin")));
        const quint64 inode = m_Space->inodeOf("moved.bin");
        QVERIFY(m_Database.runSql(QStringLiteral("UPDATE kl2.tbl_file SET FSID = %1 WHERE SpaceID = 1 AND Flags = 0;")
                                      .arg(inode)));
        archive("first.bin", "AAAAAAAA");
        archive("second.bin", "BBBBBBBB");
        QCOMPARE(scan(), QStringList({"DeleteFile /first.bin -> ", "RenameFile /second.bin -> /moved.bin"}));
    }

    void readInDirectory()
    {
        QVERIFY(m_Space->make({"in/", "in/one/", "in/two/", "in/a.txt", "in/one/b.txt", "in/two/c.txt"}));
        CScanJobWorker worker(nullptr, nullptr);
        static_cast<IArchiveJobProducer&>(worker).connectConsumer(&m_Recorder);
        QSignalSpy finished(&worker, &CScanJobWorker::jobFinished);
        CMessageCapture capture;
        worker.readInDirectory(new CFileSystemScanJob(1, CFileSystemScanJob::eReadIn, CFileSystemScanJob::eArchiver,
                                                      m_Space->absolute("in"), m_Space->root(), "SPACE1",
                                                      CScanSpace::kSpaceID, false));
        QStringList jobs = m_Recorder.jobs();
        QCOMPARE(jobs.size(), 5);
        QCOMPARE(jobs.mid(0, 2).join(' ').count("CreateDirectory"), 2);
        QCOMPARE(jobs.mid(2).join(' ').count("CreateFile"), 3);
        QVERIFY(jobs.contains("CreateFile  -> /in/one/b.txt"));
        QCOMPARE(m_Recorder.copies().first()->getTargetFSID(), m_Space->inodeOf("in/one"));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toUInt(), CScanSpace::kSpaceID);
        QVERIFY(!capture.contains(QStringLiteral("invalid path or name")));
    }

    void fileInfoText()
    {
        const QDateTime time(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
        const CKLFileInfo info(false, false, "/a/", "b.txt", time, time.addSecs(1), QByteArray("\x01\xab", 2), 42, 3,
                               4, 1, 99);
        QCOMPARE(CScanJobWorker::fileInfoToString(info),
                 QStringLiteral("[ 99, 04.03.2026 05:06:07:000 , 04.03.2026 05:06:08:000 , 42 , 01ab , /a/ , b.txt ]"));
    }

    void chunkedComparison_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<bool>("equal");
        const QByteArray big(int(CBlobConverter::kStandardChunkSize) + 17, 'x');
        QByteArray lastByte = big;
        lastByte[lastByte.size() - 1] = 'y';
        QTest::newRow("both empty") << QByteArray() << QByteArray() << true;
        QTest::newRow("over a chunk, equal") << big << big << true;
        QTest::newRow("differs in the last byte after a chunk") << big << lastByte << false;
        QTest::newRow("other length") << big << big.left(big.size() - 1) << false;
    }
    void chunkedComparison()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(bool, equal);
        QVERIFY(m_Space->write("one", first));
        QVERIFY(m_Space->write("two", second));
        QCOMPARE(CScanJobWorker::sameContent(m_Space->absolute("one"), m_Space->absolute("two")), equal);
        QVERIFY(!CScanJobWorker::sameContent(m_Space->absolute("one"), m_Space->absolute("missing")));
    }

private:
    // Stores the content as the archived blob of the file's version.
    void archive(const QString& name, const QByteArray& content)
    {
        QString versionID;
        QString out;
        QVERIFY(m_Database.runSql(
            QStringLiteral("SELECT v.GlobalID FROM kl2.tbl_version v JOIN kl2.tbl_file f ON f.CurrentVersionInFSID = v.ID "
                           "WHERE f.Name = '%1';")
                .arg(name),
            &out));
        versionID = out.trimmed();
        QVERIFY(!versionID.isEmpty());
        QTemporaryDir plain;
        QFile file(plain.path() + QStringLiteral("/plain"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        CBlobConverter converter(CBlobConverter::kStandardChunkSize, CCompressionSettings::standardSettings(),
                                 CEncryptionSettings(), CBlobConverter::kStandardHashMode);
        QByteArray key = kSpaceKey;
        QByteArray iv;
        bool compressed = false;
        qint64 size = 0;
        const QString blob = CArchiveManager::getBlobPath(QStringLiteral("SPACE1"), versionID, true, true) + versionID;
        QVERIFY(converter.fileToBlob(file.fileName(), blob, key, iv, compressed, size, true));
        QVERIFY(m_Database.runSql(QStringLiteral("UPDATE kl2.tbl_version SET Flags = %1 WHERE GlobalID = '%2';")
                                      .arg(compressed ? 4 : 0)
                                      .arg(versionID)));
    }
};

QTEST_GUILESS_MAIN(tst_CScanJobWorker)
#include "tst_CScanJobWorker.moc"
