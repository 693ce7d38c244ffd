#include <QtTest>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CDescriptorExhaustion.h"
#include "CMessageCapture.h"
#include "CTestFileMode.h"
#include "fsTestFiles.h"
#include "fsapi/FileSystemExceptions.h"
#include "fsapi/linux/CLinuxFSOperations.h"

using namespace fsTestFiles;

namespace
{
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(4711);
    for (int index = 0; index < size; ++index)
        bytes[index] = char(generator.bounded(256));
    return bytes;
}

size_t s_AllocationLimit = 0;
int s_Allocations = 0;

void* limitedAllocation(size_t size)
{
    ++s_Allocations;
    return size <= s_AllocationLimit ? std::malloc(size) : nullptr;
}
} // namespace

// Copies of files and trees: content and permission bits arrive, links
// become what they point to, and every entry that cannot be copied fails the copy.
class tst_CLinuxFSCopy : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;
    QString path(const QString& name) const { return m_Dir.path() + QLatin1Char('/') + name; }

private slots:
    void initTestCase() { ::umask(022); }
    void cleanup() { QDir(m_Dir.path()).removeRecursively(); }

    void copyOntoALongerFile()
    {
        CLinuxFSOperations operations;
        const QByteArray content = randomBytes(5 * 1024 * 1024 + 17);
        QVERIFY(write(path("source"), content));
        QCOMPARE(::chmod(QFile::encodeName(path("source")).constData(), 0640), 0);
        QVERIFY(write(path("target"), randomBytes(8 * 1024 * 1024)));
        QVERIFY(operations.copyFile(path("source"), path("target"), false, false, true));
        QCOMPARE(read(path("target")), content);
        QCOMPARE(CTestFileMode::of(path("target")), 0640);
    }

    void copyWithoutOverwrite()
    {
        CLinuxFSOperations operations;
        QVERIFY(write(path("source"), "new"));
        QVERIFY(write(path("target"), "old"));
        QCOMPARE(thrown([&] { operations.copyFile(path("source"), path("target"), false, false, false); }),
                 QStringLiteral("FileExists: Destination already exists: ") + path("target"));
        QCOMPARE(read(path("target")), QByteArray("old"));
    }

    void copyIntoMissingFolders()
    {
        CLinuxFSOperations operations;
        QVERIFY(write(path("source"), "data"));
        QCOMPARE(thrown([&] { operations.copyFile(path("source"), path("a/b/c"), false, false, false); }),
                 QStringLiteral("DoesNotExist: Specified path doesn't exist: ") + path("a/b/c"));
        QVERIFY(operations.copyFile(path("source"), path("a/b/c"), true, false, false));
        QCOMPARE(read(path("a/b/c")), QByteArray("data"));
        QCOMPARE(CTestFileMode::of(path("a/b")), 0700);
    }

    void sources_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("folder") << "folder" << "FileSystemException: %1 is a directory";
        QTest::newRow("link to a folder") << "folderLink" << "FileSystemException: createDirectory failed. Errno: 21";
        QTest::newRow("pipe") << "fifo" << "FileSystemException: createDirectory failed. Errno: 22";
        QTest::newRow("dangling link") << "dangling" << "DoesNotExist: File not found: %1";
        QTest::newRow("missing") << "missing" << "DoesNotExist: File not found: %1";
    }

    // A pipe has no content to copy and does not block the copy; nothing is
    // left at the target.
    void sources()
    {
        QFETCH(QString, kind);
        QFETCH(QString, outcome);
        CLinuxFSOperations operations;
        QVERIFY(QDir().mkpath(path("folder")));
        QVERIFY(QFile::link(path("folder"), path("folderLink")));
        QVERIFY(QFile::link(path("gone"), path("dangling")));
        QVERIFY(makeFifo(path("fifo")));
        QCOMPARE(thrown([&] { operations.copyFile(path(kind), path("out/target"), true, false, false); }),
                 outcome.contains(QLatin1String("%1")) ? outcome.arg(path(kind)) : outcome);
        QVERIFY(!exists(path("out/target")));
    }

    void copyOfALinkIsARegularFile()
    {
        CLinuxFSOperations operations;
        QVERIFY(write(path("file"), "linked"));
        QCOMPARE(::chmod(QFile::encodeName(path("file")).constData(), 0750), 0);
        QVERIFY(QFile::link(path("file"), path("link")));
        QVERIFY(operations.copyFile(path("link"), path("copy"), false, false, false));
        QVERIFY(!QFileInfo(path("copy")).isSymLink());
        QCOMPARE(read(path("copy")), QByteArray("linked"));
        QCOMPARE(CTestFileMode::of(path("copy")), 0750);
    }

    // A copy carries the permission bits only, never set-user-ID, set-group-ID
    // or sticky.
    void copyMasksSpecialBits()
    {
        CLinuxFSOperations operations;
        QVERIFY(write(path("tool"), "#!/bin/sh\n"));
        QCOMPARE(::chmod(QFile::encodeName(path("tool")).constData(), 07755), 0);
        QVERIFY(operations.copyFile(path("tool"), path("copy"), false, false, false));
        QCOMPARE(CTestFileMode::of(path("copy")), 0755);
    }

    void copyTakesTheCurrentTime()
    {
        CLinuxFSOperations operations;
        QVERIFY(write(path("old"), "x"));
        const QDateTime past = QDateTime::fromSecsSinceEpoch(1000000000, Qt::UTC);
        QVERIFY(operations.setTimeStamps(path("old"), QDateTime(), past, past, false));
        QVERIFY(operations.copyFile(path("old"), path("copy"), false, false, false));
        QVERIFY(QFileInfo(path("copy")).lastModified() > past.addYears(10));
    }

    void bufferAllocation_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("allocations");
        QTest::newRow("full buffer") << 16384 << 0 << 1;
        QTest::newRow("half buffer") << 8192 << 0 << 2;
        QTest::newRow("last size") << 128 << 0 << 8;
        QTest::newRow("none") << 127 << -1 << 8;
    }

    void bufferAllocation()
    {
        QFETCH(int, limit);
        QFETCH(int, result);
        QFETCH(int, allocations);
        const QByteArray content = randomBytes(100000);
        QVERIFY(write(path("source"), content));
        const int in = ::open(QFile::encodeName(path("source")).constData(), O_RDONLY);
        const int out = ::open(QFile::encodeName(path("target")).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(in >= 0 && out >= 0);
        s_AllocationLimit = size_t(limit);
        s_Allocations = 0;
        QCOMPARE(CLinuxFSOperations::fdcopy(in, out, &limitedAllocation), result);
        QCOMPARE(s_Allocations, allocations);
        // Without a buffer nothing is read.
        QCOMPARE(::lseek(in, 0, SEEK_CUR) == 0, result != 0);
        ::close(in);
        ::close(out);
        if (result == 0)
            QCOMPARE(read(path("target")), content);
    }

    void copyTree()
    {
        CLinuxFSOperations operations;
        QVERIFY(write(path("src/a"), "a"));
        QVERIFY(write(path("src/sub/b"), "b"));
        QVERIFY(write(path("src/sub/deeper/c"), "c"));
        QVERIFY(write(path("outside"), "outside"));
        QVERIFY(QFile::link(path("outside"), path("src/sub/link")));
        QVERIFY(operations.copyDirectory(path("src"), path("dst")));
        QCOMPARE(read(path("dst/a")), QByteArray("a"));
        QCOMPARE(read(path("dst/sub/deeper/c")), QByteArray("c"));
        QVERIFY(!QFileInfo(path("dst/sub/link")).isSymLink());
        QCOMPARE(read(path("dst/sub/link")), QByteArray("outside"));
        QCOMPARE(thrown([&] { operations.copyDirectory(path("src"), path("dst")); }),
                 QStringLiteral("DirectoryExists: Destination already exists: ") + path("dst"));
        QCOMPARE(thrown([&] { operations.copyDirectory(path("missing"), path("x")); }),
                 QStringLiteral("DoesNotExist: File not found: ") + path("missing"));
        QCOMPARE(thrown([&] { operations.copyDirectory(path("src"), path("none/dst")); }),
                 QStringLiteral("DoesNotExist: Specified path doesn't exist: ") + path("none/dst"));
    }

    void failedEntries_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        QTest::newRow("dangling link") << "dangling" << ENOENT;
        QTest::newRow("link to a folder") << "folderLink" << EISDIR;
        QTest::newRow("pipe") << "fifo" << EINVAL;
    }

    // Whatever the order of the entries, one that cannot be copied fails the
    // copy, and every other entry is copied all the same.
    void failedEntries()
    {
        QFETCH(QString, kind);
        QFETCH(int, error);
        CLinuxFSOperations operations;
        for (const char* name : {"a", "b", "c", "d"})
            QVERIFY(write(path("src/") + QLatin1String(name), name));
        QVERIFY(QDir().mkpath(path("folder")));
        if (kind == QLatin1String("dangling"))
            QVERIFY(QFile::link(path("gone"), path("src/bad")));
        else if (kind == QLatin1String("folderLink"))
            QVERIFY(QFile::link(path("folder"), path("src/bad")));
        else
            QVERIFY(makeFifo(path("src/bad")));
        QCOMPARE(thrown([&] { operations.copyDirectory(path("src"), path("dst")); }),
                 QStringLiteral("FileSystemException: copyFile failed. Errno: %1").arg(error));
        QCOMPARE(QDir(path("dst")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 (QStringList{"a", "b", "c", "d"}));
    }

    void treeThatCannotBeReadFails()
    {
        CLinuxFSOperations operations;
        QVERIFY(write(path("src/a"), "a"));
        CMessageCapture capture;
        bool copied = true;
        {
            CDescriptorExhaustion exhaustion;
            QVERIFY(exhaustion.isActive());
            copied = operations.copyDirectory(path("src"), path("dst"));
        }
        QVERIFY(!copied);
        QVERIFY(capture.contains(QStringLiteral("could not open directory \"%1\"").arg(path("src"))));
        QVERIFY(!exists(path("dst/a")));
    }
};

QTEST_GUILESS_MAIN(tst_CLinuxFSCopy)
#include "tst_CLinuxFSCopy.moc"
