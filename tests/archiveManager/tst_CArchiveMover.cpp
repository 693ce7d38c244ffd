#include <QtTest>

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <sys/wait.h>
#include <unistd.h>

#include "CWatchDogFixture.h"
#include "IniFile/CIniFileSettings.h"
#include "archiveManager/CArchiveManager.h"
#include "archiveManager/CArchiveMover.h"
#include "fsapi/CFSOperations.h"

namespace
{
// The file system of the move, with the N-th copy or the N-th rename failing.
class TFaultyFS : public CFSOperations
{
public:
    int failCopyAt = 0;
    int failRenameAt = 0;
    int copies = 0;
    int renames = 0;

    bool copyFile(const QString& source, const QString& target, bool createParents, bool reserved,
                  bool overwrite) override
    {
        if (++copies == failCopyAt)
            return false;
        return CFSOperations::copyFile(source, target, createParents, reserved, overwrite);
    }

    bool moveFile(const QString& source, const QString& target, bool createParents, bool overwrite) override
    {
        if (++renames == failRenameAt)
            return false;
        return CFSOperations::moveFile(source, target, createParents, overwrite);
    }
};

// The file system of a process that dies (without any clean-up) at the N-th
// rename, copy or folder deletion, before carrying it out.
class TDyingFS : public CFSOperations
{
public:
    int dieAtRename = 0;
    int dieAtCopy = 0;
    int dieAtFolderDeletion = 0;
    bool refuseRenames = false;
    int renames = 0;
    int copies = 0;
    int folderDeletions = 0;

    bool moveFile(const QString& source, const QString& target, bool createParents, bool overwrite) override
    {
        if (++renames == dieAtRename)
            ::_exit(3);
        if (refuseRenames)
            return false;
        return CFSOperations::moveFile(source, target, createParents, overwrite);
    }
    bool copyFile(const QString& source, const QString& target, bool createParents, bool reserved,
                  bool overwrite) override
    {
        if (++copies == dieAtCopy)
            ::_exit(3);
        return CFSOperations::copyFile(source, target, createParents, reserved, overwrite);
    }
    bool deleteDirectory(const QString& path, bool recursive) override
    {
        if (++folderDeletions == dieAtFolderDeletion)
            ::_exit(3);
        return CFSOperations::deleteDirectory(path, recursive);
    }
};

// Relative path -> content hash of every file below the folder.
QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> files;
    QDirIterator walk(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.insert(QDir(root).relativeFilePath(path), QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1));
    }
    return files;
}

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A small archive: blobs in two spaces, staging content, an empty space folder.
void makeArchive(const QString& base, int blobs)
{
    for (int i = 0; i < blobs; ++i) {
        const QString name = QStringLiteral("%1blob%2").arg(QChar('a' + i % 6)).arg(i);
        writeFile(base + QStringLiteral("archiv/%1/%2/%3").arg(i % 2 ? "AB12" : "CD34", name.left(2).toUpper(), name),
                  QByteArray::number(i).repeated(50 + i));
    }
    writeFile(base + QStringLiteral("preArchiv/3/17"), "waiting for upload");
    QDir().mkpath(base + QStringLiteral("preArchiv/4"));
    writeFile(base + QStringLiteral("publish/p1"), "published");
}
} // namespace

// Moving the archive is all or nothing: afterwards every file is complete in
// exactly the place the caller will record as the archive's location.
class tst_CArchiveMover : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CWatchDogFixture::prepareProcessWithoutGui(); }

    void refusesOverlappingFolders_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::newRow("same folder") << "base" << "base";
        QTest::newRow("same folder, final slash") << "base/" << "base";
        QTest::newRow("same folder through ..") << "base" << "base/sub/..";
        QTest::newRow("same folder through a link") << "base" << "link";
        QTest::newRow("target inside the source") << "base" << "base/inner";
        QTest::newRow("target inside the source's archive") << "base" << "base/archiv/new";
        QTest::newRow("source inside the target") << "base/inner" << "base";
        QTest::newRow("no target") << "base" << "";
    }

    void refusesOverlappingFolders()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QTemporaryDir root;
        const QString at = root.path() + QLatin1Char('/');
        makeArchive(at + "base/", 6);
        makeArchive(at + "base/inner/", 2);
        QDir().mkpath(at + "base/sub");
        QFile::link(at + "base", at + "link");
        const auto before = snapshot(at);

        TFaultyFS fs;
        CArchiveMover mover(fs);
        QVERIFY(!CArchiveMover::refusalReason(at + source, target.isEmpty() ? target : at + target).isEmpty());
        QVERIFY(!mover.moveArchive(at + source, target.isEmpty() ? target : at + target));
        QCOMPARE(snapshot(at), before);
        QCOMPARE(fs.renames + fs.copies, 0);
    }

    void allowsNeighbours()
    {
        QTemporaryDir root;
        QVERIFY(CArchiveMover::refusalReason(root.path() + "/base", root.path() + "/base2").isEmpty());
        QVERIFY(CArchiveMover::refusalReason(root.path() + "/base2/x", root.path() + "/base").isEmpty());
    }

    // Across file systems every rename fails and the copy pass carries the
    // archive; on one file system the renames do.
    void movesWholeArchive_data()
    {
        QTest::addColumn<bool>("acrossFileSystems");
        QTest::newRow("one file system") << false;
        QTest::newRow("memory to disk") << true;
    }

    void movesWholeArchive()
    {
        QFETCH(bool, acrossFileSystems);
        if (acrossFileSystems && !QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            QSKIP("no memory file system here");
        QTemporaryDir sourceRoot(acrossFileSystems ? QStringLiteral("/dev/shm/klmove-XXXXXX") : QString());
        QTemporaryDir targetRoot;
        const QString source = sourceRoot.path() + "/base/";
        const QString target = targetRoot.path() + "/new base/";
        makeArchive(source, 200);
        const auto before = snapshot(source);

        TFaultyFS fs;
        CArchiveMover mover(fs);
        QSignalSpy progress(&mover, &CArchiveMover::moveArchiveProgress);
        QSignalSpy finished(&mover, &CArchiveMover::moveArchiveFinished);
        QVERIFY(mover.moveArchive(source, target));

        QCOMPARE(snapshot(target), before);
        QVERIFY(QFileInfo(target + "preArchiv/4").isDir());
        QVERIFY(!QFileInfo::exists(source + "archiv"));
        QVERIFY(!QFileInfo::exists(source + "preArchiv"));
        QCOMPARE(progress.count(), before.size());
        QCOMPARE(finished.count(), 6);
        QCOMPARE(progress.first().at(1).toUInt(), 200u); // files of the archive folder
        if (acrossFileSystems)
            QCOMPARE(fs.copies, before.size());
        else
            QCOMPARE(fs.copies, 0);
    }

    // Whatever ends the move early, the archive is whole at the source again
    // and nothing of it is left at the target.
    void failedOrStoppedMovePutsEverythingBack_data()
    {
        QTest::addColumn<bool>("acrossFileSystems");
        QTest::addColumn<int>("failRenameAt");
        QTest::addColumn<int>("failCopyAt");
        QTest::addColumn<int>("stopAtProgress");
        QTest::newRow("stopped half-way") << false << 0 << 0 << 100;
        QTest::newRow("stopped in the staging folder") << false << 0 << 0 << 201;
        QTest::newRow("rename and copy fail") << false << 150 << 1 << 0;
        QTest::newRow("copy fails across file systems") << true << 0 << 120 << 0;
        QTest::newRow("stopped across file systems") << true << 0 << 0 << 50;
    }

    void failedOrStoppedMovePutsEverythingBack()
    {
        QFETCH(bool, acrossFileSystems);
        QFETCH(int, failRenameAt);
        QFETCH(int, failCopyAt);
        QFETCH(int, stopAtProgress);
        if (acrossFileSystems && !QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            QSKIP("no memory file system here");
        QTemporaryDir sourceRoot(acrossFileSystems ? QStringLiteral("/dev/shm/klmove-XXXXXX") : QString());
        QTemporaryDir targetRoot;
        const QString source = sourceRoot.path() + "/base/";
        const QString target = targetRoot.path() + "/new/";
        makeArchive(source, 200);
        writeFile(targetRoot.path() + "/new/publish/unrelated", "the user's own file");
        const auto before = snapshot(source);

        TFaultyFS fs;
        fs.failRenameAt = failRenameAt;
        fs.failCopyAt = failCopyAt;
        CArchiveMover mover(fs);
        int seen = 0;
        connect(&mover, &CArchiveMover::moveArchiveProgress, [&] {
            if (++seen == stopAtProgress)
                mover.requestStop();
        });
        QVERIFY(!mover.moveArchive(source, target));

        QCOMPARE(snapshot(source), before);
        QVERIFY(QFileInfo(source + "preArchiv/4").isDir());
        QCOMPARE(snapshot(target).keys(), QStringList{"publish/unrelated"});
        QVERIFY(!QFileInfo::exists(target + "archiv"));
    }

    // The recorded base follows the archive only when it arrived whole.
    void locationSwitchesOnlyAfterACompleteMove_data()
    {
        QTest::addColumn<int>("failCopyAt");
        QTest::addColumn<bool>("switched");
        QTest::newRow("complete") << 0 << true;
        QTest::newRow("a copy fails") << 1 << false;
    }

    void locationSwitchesOnlyAfterACompleteMove()
    {
        QFETCH(int, failCopyAt);
        QFETCH(bool, switched);
        QTemporaryDir root;
        const QString source = root.path() + "/base/";
        const QString target = root.path() + "/new";
        makeArchive(source, 5);
        CWatchDogFixture::setPreference(QStringLiteral("paths/defaultArchivGroup"), source);
        CArchiveManager::createArchiveFolders();

        TFaultyFS fs;
        fs.failRenameAt = 1; // the first rename fails, so a copy runs
        fs.failCopyAt = failCopyAt;
        CArchiveMover mover(fs);
        QCOMPARE(mover.moveArchiveTo(target), switched);
        const QString base = switched ? target + "/" : source;
        QCOMPARE(CIniFileSettings::instance()->getDefaultArchivGroup(), base);
        QCOMPARE(CArchiveManager::getArchivPath(true, false), base + "archiv/");
        QCOMPARE(snapshot(base + "archiv").size(), 5);
    }

    // The process ends in the middle of a move, by a kill or a power cut:
    // the next start finds the archive whole in the one place the settings
    // name, and no file of it elsewhere.
    void interruptedMoveIsCompletedAtTheNextStart_data()
    {
        QTest::addColumn<bool>("copies");
        QTest::addColumn<int>("dieAtRename");
        QTest::addColumn<int>("dieAtCopy");
        QTest::addColumn<int>("dieAtFolderDeletion");
        QTest::addColumn<bool>("atTarget");
        QTest::newRow("half of the files renamed") << false << 20 << 0 << 0 << false;
        QTest::newRow("all but the last file renamed") << false << 42 << 0 << 0 << false;
        QTest::newRow("half of the files copied") << true << 0 << 20 << 0 << false;
        QTest::newRow("old folders being deleted after renames") << false << 0 << 0 << 2 << true;
        QTest::newRow("old folders being deleted after copies") << true << 0 << 0 << 1 << true;
        QTest::newRow("staging folder left after copies") << true << 0 << 0 << 2 << true;
    }

    void interruptedMoveIsCompletedAtTheNextStart()
    {
        QFETCH(bool, copies);
        QFETCH(int, dieAtRename);
        QFETCH(int, dieAtCopy);
        QFETCH(int, dieAtFolderDeletion);
        QFETCH(bool, atTarget);
        QTemporaryDir root;
        const QString source = root.path() + "/base/";
        const QString target = root.path() + "/new/";
        makeArchive(source, 40);
        writeFile(target + "publish/unrelated", "the user's own file");
        CWatchDogFixture::setPreference(QStringLiteral("paths/defaultArchivGroup"), source);
        CArchiveManager::createArchiveFolders();
        const auto before = snapshot(source);

        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            TDyingFS fs;
            fs.refuseRenames = copies;
            fs.dieAtRename = copies ? 0 : dieAtRename;
            fs.dieAtCopy = dieAtCopy;
            fs.dieAtFolderDeletion = dieAtFolderDeletion;
            CArchiveMover mover(fs);
            ::_exit(mover.moveArchiveTo(target) ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 3);
        QVERIFY(QFileInfo::exists(CArchiveMover::journalPath()));

        // The next start.
        CIniFileSettings::instance()->sync();
        CFSOperations fs;
        QVERIFY(CArchiveMover::completeInterruptedMove(fs));
        QVERIFY(!QFileInfo::exists(CArchiveMover::journalPath()));
        const QString base = atTarget ? target : source;
        QCOMPARE(CIniFileSettings::instance()->getDefaultArchivGroup(), base);
        auto there = snapshot(base);
        if (atTarget)
            QCOMPARE(there.take("publish/unrelated"), snapshot(target).value("publish/unrelated"));
        QCOMPARE(there, before);
        QVERIFY(QFileInfo::exists(base + "preArchiv/3/17"));
        if (atTarget) {
            QVERIFY(!QFileInfo::exists(source + "archiv"));
            QVERIFY(!QFileInfo::exists(source + "preArchiv"));
        } else {
            QCOMPARE(snapshot(target).keys(), QStringList{"publish/unrelated"});
            QVERIFY(!QFileInfo::exists(target + "archiv"));
        }
        // Nothing is left to do at the start after.
        QVERIFY(CArchiveMover::completeInterruptedMove(fs));
    }

    // A move that ends normally, whole or wound back, leaves no journal.
    void completedMoveLeavesNoJournal()
    {
        QTemporaryDir root;
        const QString source = root.path() + "/base/";
        makeArchive(source, 5);
        CWatchDogFixture::setPreference(QStringLiteral("paths/defaultArchivGroup"), source);
        TFaultyFS fs;
        fs.failRenameAt = 3;
        fs.failCopyAt = 1;
        CArchiveMover failing(fs);
        QVERIFY(!failing.moveArchiveTo(root.path() + "/new"));
        QVERIFY(!QFileInfo::exists(CArchiveMover::journalPath()));
        TFaultyFS sound;
        CArchiveMover mover(sound);
        QVERIFY(mover.moveArchiveTo(root.path() + "/new"));
        QVERIFY(!QFileInfo::exists(CArchiveMover::journalPath()));
    }

    // A file of that name at the target is not the source's copy: the move
    // stops rather than drop either of them.
    void fileAtTargetIsKept()
    {
        QTemporaryDir root;
        const QString source = root.path() + "/base/";
        const QString target = root.path() + "/new/";
        makeArchive(source, 4);
        writeFile(target + "publish/p1", "another file");
        const auto before = snapshot(source);

        TFaultyFS fs;
        CArchiveMover mover(fs);
        QVERIFY(!mover.moveArchive(source, target));
        QCOMPARE(snapshot(source), before);
        QFile kept(target + "publish/p1");
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("another file"));
    }
};

QTEST_GUILESS_MAIN(tst_CArchiveMover)
#include "tst_CArchiveMover.moc"
