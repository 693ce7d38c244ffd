#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CDescriptorExhaustion.h"
#include "CFailingFSOperations.h"
#include "CMessageCapture.h"
#include "CTestFileMode.h"
#include "fsTestFiles.h"
#include "fsapi/CFSOperations.h"
#include "fsapi/FileSystemExceptions.h"
#include "fsapi/linux/CLinuxFSOperations.h"

using namespace fsTestFiles;

namespace
{
const quint32 kNoAttributes = 0;
const quint32 kReadOnly = 2;
const QDateTime kNoTime;

// The expected text of a table row, with the path where the row names one.
QString expected(const QString& pattern, const QString& path)
{
    return pattern.contains(QLatin1String("%1")) ? pattern.arg(path) : pattern;
}
} // namespace

// The plain operations on real files: regular files, folders, dangling links,
// links to folders and pipes.
class tst_CLinuxFSOperations : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;
    QString path(const QString& name) const { return m_Dir.path() + QLatin1Char('/') + name; }

private slots:
    void initTestCase() { ::umask(022); }

    void init()
    {
        QVERIFY(m_Dir.isValid());
        QVERIFY(write(path("file"), "content"));
        QVERIFY(QDir().mkpath(path("folder/inner")));
        QVERIFY(write(path("folder/inner/deep"), "deep"));
        QVERIFY(QFile::link(path("gone"), path("dangling")));
        QVERIFY(QFile::link(path("folder"), path("folderLink")));
        QVERIFY(QFile::link(path("file"), path("fileLink")));
        QVERIFY(makeFifo(path("fifo")));
    }

    void cleanup() { QDir(m_Dir.path()).removeRecursively(); }

    void existence_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("fileExists");
        QTest::addColumn<QString>("directoryExists");
        QTest::addColumn<QString>("isSymbolicLink");
        const QString notAFolder = QStringLiteral("FileSystemException: %1 is not a directory");
        QTest::newRow("file") << "file" << "true" << notAFolder << "false";
        QTest::newRow("folder") << "folder"
                                << "FileSystemException: %1 is a directory"
                                << "true"
                                << "false";
        QTest::newRow("dangling link") << "dangling" << "true" << notAFolder << "true";
        QTest::newRow("link to a folder") << "folderLink" << "true" << notAFolder << "true";
        QTest::newRow("link to a file") << "fileLink" << "true" << notAFolder << "true";
        QTest::newRow("pipe") << "fifo" << "true" << notAFolder << "false";
        QTest::newRow("nothing") << "missing" << "false" << "false"
                                 << "FileSystemException: File not found: %1";
    }

    void existence()
    {
        QFETCH(QString, entry);
        QFETCH(QString, fileExists);
        QFETCH(QString, directoryExists);
        QFETCH(QString, isSymbolicLink);
        CLinuxFSOperations operations;
        const QString at = path(entry);
        auto outcome = [](auto call) {
            bool result = false;
            const QString failure = thrown([&] { result = call(); });
            return failure == QLatin1String("none") ? QString::fromLatin1(result ? "true" : "false") : failure;
        };
        QCOMPARE(outcome([&] { return operations.fileExists(at); }), expected(fileExists, at));
        QCOMPARE(outcome([&] { return operations.directoryExists(at); }), expected(directoryExists, at));
        QCOMPARE(outcome([&] { return operations.isSymbolicLink(at); }), expected(isSymbolicLink, at));
    }

    void emptyPaths()
    {
        CLinuxFSOperations operations;
        CMessageCapture capture;
        quint64 id = 7;
        QVERIFY(!operations.fileExists(QString()));
        QVERIFY(!operations.directoryExists(QString()));
        QVERIFY(!operations.createDirectory(QString(), kNoTime, kNoTime, kNoTime, &kNoAttributes, true));
        QVERIFY(!operations.setTimeStamps(QString(), kNoTime, kNoTime, kNoTime, false));
        QVERIFY(!operations.getFSID(QString(), id));
        QCOMPARE(id, quint64(7));
        QCOMPARE(capture.matching(QStringLiteral("Empty path ...")).size(), 5);
        QVERIFY(!operations.moveFile(path("file"), QString(), false, false));
        QVERIFY(capture.contains(QStringLiteral("Empty dest path ...")));
        QVERIFY(!operations.copyFile(QString(), path("x"), false, false, false));
        QVERIFY(capture.contains(QStringLiteral("Empty src path ...")));
        try {
            operations.deleteFile(QString(), false);
            QFAIL("no exception for an empty path");
        } catch (Exceptions::FileSystemException* exception) {
            QCOMPARE(exception->getDetails(), "Empty path");
            QCOMPARE(exception->getSubException(), "Invalid parameter");
            QCOMPARE(exception->getFunction(), "deleteFile");
            delete exception;
        }
    }

    void deleteFileRemovesTheLinkOnly()
    {
        CLinuxFSOperations operations;
        QVERIFY(operations.deleteFile(path("fileLink"), false));
        QVERIFY(!exists(path("fileLink")));
        QCOMPARE(read(path("file")), QByteArray("content"));
        QVERIFY(operations.deleteFile(path("dangling"), false));
        QVERIFY(operations.deleteFile(path("fifo"), false));
        QCOMPARE(thrown([&] { operations.deleteFile(path("missing"), false); }),
                 QStringLiteral("DoesNotExist: File not found: ") + path("missing"));
        QCOMPARE(thrown([&] { operations.deleteFile(path("folder"), false); }),
                 QStringLiteral("FileSystemException: ") + path("folder") + QStringLiteral(" is a directory"));
    }

    void deleteDirectory()
    {
        CLinuxFSOperations operations;
        QVERIFY(!operations.deleteDirectory(path("folder"), false));
        QVERIFY(exists(path("folder/inner/deep")));
        // A link inside the tree goes, never what it points to.
        QVERIFY(QFile::link(path("file"), path("folder/inner/link")));
        QVERIFY(operations.deleteDirectory(path("folder"), true));
        QVERIFY(!exists(path("folder")));
        QCOMPARE(read(path("file")), QByteArray("content"));
        QCOMPARE(thrown([&] { operations.deleteDirectory(path("folder"), true); }),
                 QStringLiteral("DoesNotExist: File not found: ") + path("folder"));
    }

    void cleanDirectory()
    {
        CLinuxFSOperations operations;
        QVERIFY(write(path("folder/a"), "a"));
        QVERIFY(QFile::link(path("gone"), path("folder/dangling")));
        QVERIFY(makeFifo(path("folder/fifo")));
        QVERIFY(operations.cleanDirectory(path("folder"), false));
        QCOMPARE(QDir(path("folder")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"inner"});
        QVERIFY(exists(path("folder/inner/deep")));
        QVERIFY(operations.cleanDirectory(path("folder"), true));
        QVERIFY(QDir(path("folder")).isEmpty(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot));

        CMessageCapture capture;
        QVERIFY(!operations.cleanDirectory(path("missing"), true));
        QVERIFY(capture.contains(QStringLiteral("directory doesn't exists \"%1\"").arg(path("missing"))));
    }

    void cleanDirectoryThatCannotBeOpenedFails()
    {
        CLinuxFSOperations operations;
        CMessageCapture capture;
        bool cleaned = true;
        {
            CDescriptorExhaustion exhaustion;
            QVERIFY(exhaustion.isActive());
            cleaned = operations.cleanDirectory(path("folder"), true);
        }
        QVERIFY(!cleaned);
        QVERIFY(capture.contains(QStringLiteral("could not open directory \"%1\" Errno: %2").arg(path("folder")).arg(EMFILE)));
        QVERIFY(exists(path("folder/inner/deep")));
    }

    void listableDirectory_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("listable");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder") << "folder" << true << "";
        QTest::newRow("empty folder") << "folder/inner/empty" << true << "";
        QTest::newRow("link to a folder") << "folderLink" << true << "";
        QTest::newRow("missing") << "missing" << false << "No such file or directory";
        QTest::newRow("a file") << "file" << false << "Not a directory";
        QTest::newRow("no descriptor left") << "exhausted" << false << "Too many open files";
    }

    void listableDirectory()
    {
        QFETCH(QString, entry);
        QFETCH(bool, listable);
        QFETCH(QString, reason);
        QVERIFY(QDir().mkpath(path("folder/inner/empty")));
        CLinuxFSOperations operations;
        QString why;
        bool answer = false;
        if (entry == QLatin1String("exhausted")) {
            CDescriptorExhaustion exhaustion;
            QVERIFY(exhaustion.isActive());
            answer = operations.canListDirectory(path("folder"), why);
        } else {
            answer = operations.canListDirectory(path(entry), why);
        }
        QCOMPARE(answer, listable);
        QCOMPARE(why, reason);
    }

    void cleanDirectoryFailsForAnyEntryThatStays()
    {
        // A sub-folder that cannot be removed fails the clear, and the other
        // entries are still deleted.
        CFailingFSOperations operations;
        QVERIFY(QDir().mkpath(path("tree/a")));
        QVERIFY(QDir().mkpath(path("tree/b")));
        QVERIFY(write(path("tree/c"), "c"));
        QVERIFY(write(path("tree/d"), "d"));
        operations.failOn(QStringLiteral("deleteDirectory"), 2, CFailingFSOperations::eReturnFalse, EBUSY);
        QCOMPARE(thrown([&] { operations.cleanDirectory(path("tree"), true); }),
                 QStringLiteral("FileSystemException: deleteFile failed. Errno: %1").arg(EBUSY));
        QCOMPARE(QDir(path("tree")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
    }

    void entryKind_data()
    {
        QTest::addColumn<int>("entryType");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("isDirectory");
        QTest::newRow("unknown folder") << int(DT_UNKNOWN) << "folder" << true;
        QTest::newRow("unknown file") << int(DT_UNKNOWN) << "file" << false;
        QTest::newRow("unknown link to a folder") << int(DT_UNKNOWN) << "folderLink" << false;
        QTest::newRow("unknown and gone") << int(DT_UNKNOWN) << "missing" << false;
        QTest::newRow("reported folder") << int(DT_DIR) << "file" << true;
        QTest::newRow("reported link") << int(DT_LNK) << "folder" << false;
    }

    void entryKind()
    {
        QFETCH(int, entryType);
        QFETCH(QString, entry);
        QFETCH(bool, isDirectory);
        QCOMPARE(CLinuxFSOperations::isDirectoryEntry(static_cast<unsigned char>(entryType), path(entry).toLocal8Bit()),
                 isDirectory);
    }

    void createFile_data()
    {
        QTest::addColumn<quint32>("attributes");
        QTest::addColumn<int>("mode");
        QTest::newRow("plain") << quint32(0) << 0600;
        QTest::newRow("read-only") << kReadOnly << 0400;
        QTest::newRow("other bits") << quint32(8 | 1) << 0600;
    }

    void createFile()
    {
        QFETCH(quint32, attributes);
        QFETCH(int, mode);
        CLinuxFSOperations operations;
        const QDateTime modified = QDateTime::fromSecsSinceEpoch(1500000000, Qt::UTC);
        const QDateTime accessed = QDateTime::fromSecsSinceEpoch(1500000100, Qt::UTC);
        QVERIFY(operations.createFile(path("new"), kNoTime, modified, accessed, &attributes));
        QCOMPARE(CTestFileMode::of(path("new")), mode);
        QCOMPARE(QFileInfo(path("new")).size(), 0);
        QCOMPARE(QFileInfo(path("new")).lastModified().toUTC(), modified);
        QCOMPARE(QFileInfo(path("new")).lastRead().toUTC(), accessed);
        QCOMPARE(thrown([&] { operations.createFile(path("new"), kNoTime, kNoTime, kNoTime, &attributes); }),
                 QStringLiteral("FileExists: Destination already exists: ") + path("new"));
        QCOMPARE(thrown([&] { operations.createFile(path("none/new"), kNoTime, kNoTime, kNoTime, &attributes); }),
                 QStringLiteral("DoesNotExist: Specified path doesn't exist: ") + path("none/new"));
    }

    void createDirectory()
    {
        CLinuxFSOperations operations;
        QVERIFY(operations.createDirectory(path("a/b/c"), kNoTime, kNoTime, kNoTime, &kNoAttributes, true));
        QCOMPARE(CTestFileMode::of(path("a")), 0700);
        QCOMPARE(CTestFileMode::of(path("a/b/c")), 0700);
        QVERIFY(operations.createDirectory(path("ro"), kNoTime, kNoTime, kNoTime, &kReadOnly, false));
        QCOMPARE(CTestFileMode::of(path("ro")), 0500);
        QCOMPARE(thrown([&] { operations.createDirectory(path("x/y"), kNoTime, kNoTime, kNoTime, &kNoAttributes, false); }),
                 QStringLiteral("DoesNotExist: Specified path doesn't exist: ") + path("x/y"));
        QCOMPARE(thrown([&] { operations.createDirectory(path("a/b"), kNoTime, kNoTime, kNoTime, &kNoAttributes, false); }),
                 QStringLiteral("DirectoryExists: Destination already exists: ") + path("a/b"));
        QCOMPARE(thrown([&] { operations.createDirectory(path("file/x"), kNoTime, kNoTime, kNoTime, &kNoAttributes, true); }),
                 QStringLiteral("FileSystemException: createDirectory failed. Errno: %1").arg(ENOTDIR));
    }

    void createDirectoryRollsBackWhenTheTimesFail_data()
    {
        QTest::addColumn<int>("stamps");
        QTest::addColumn<int>("removal");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("folderStays");
        QTest::addColumn<bool>("withCause");
        const int ok = -1;
        QTest::newRow("times false") << int(CFailingFSOperations::eReturnFalse) << ok << "none" << false << false;
        QTest::newRow("times throw") << int(CFailingFSOperations::eThrow) << ok << "none" << false << false;
        QTest::newRow("removal false") << int(CFailingFSOperations::eReturnFalse)
                                       << int(CFailingFSOperations::eReturnFalse)
                                       << "FileSystemException: ERROR at ROLLBACK: %1" << true << false;
        QTest::newRow("removal throws") << int(CFailingFSOperations::eThrow) << int(CFailingFSOperations::eThrow)
                                        << "FileSystemException: ERROR at ROLLBACK: %1" << true << true;
    }

    void createDirectoryRollsBackWhenTheTimesFail()
    {
        QFETCH(int, stamps);
        QFETCH(int, removal);
        QFETCH(QString, outcome);
        QFETCH(bool, folderStays);
        QFETCH(bool, withCause);
        CFailingFSOperations operations;
        operations.failOn(QStringLiteral("setTimeStamps"), 1, CFailingFSOperations::TFailure(stamps));
        if (removal >= 0)
            operations.failOn(QStringLiteral("deleteDirectory"), 1, CFailingFSOperations::TFailure(removal));
        bool created = true;
        bool cause = false;
        QString failure = QStringLiteral("none");
        try {
            created = operations.createDirectory(path("new"), kNoTime, kNoTime, kNoTime, &kNoAttributes, false);
        } catch (Exceptions::FileSystemException* exception) {
            failure = QString::fromLatin1(exception->getClassName()) + ": " + exception->getDetails();
            cause = exception->getCause() != nullptr;
            delete exception;
        }
        QCOMPARE(failure, expected(outcome, path("new")));
        if (failure == QLatin1String("none"))
            QVERIFY(!created);
        QCOMPARE(exists(path("new")), folderStays);
        QCOMPARE(cause, withCause);
    }

    void renameFile()
    {
        CLinuxFSOperations operations;
        QVERIFY(operations.renameFile(path("file"), path("renamed"), false));
        QCOMPARE(read(path("renamed")), QByteArray("content"));
        QCOMPARE(thrown([&] { operations.renameFile(path("renamed"), path("folder/renamed"), false); }),
                 QStringLiteral("FileSystemException: Paths not equal"));
        QCOMPARE(thrown([&] { operations.renameDirectory(path("folder"), path("folder2/x")); }),
                 QStringLiteral("FileSystemException: Paths not equal"));
        QVERIFY(operations.renameDirectory(path("folder"), path("folder2")));
        QVERIFY(exists(path("folder2/inner/deep")));
    }

    void moveFileLetterCase_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QByteArray>("targetContent");
        QTest::newRow("case-only rename") << "" << "true" << QByteArray("lower");
        QTest::newRow("another file of that name")
            << "other" << "FileExists: Destination already exists: %1" << QByteArray("upper");
        QTest::newRow("the same file under both names") << "link" << "true" << QByteArray("lower");
    }

    // Letter case never lets a move replace a different file.
    void moveFileLetterCase()
    {
        QFETCH(QString, existing);
        QFETCH(QString, outcome);
        QFETCH(QByteArray, targetContent);
        CLinuxFSOperations operations;
        QVERIFY(write(path("a.txt"), "lower"));
        if (existing == QLatin1String("other"))
            QVERIFY(write(path("A.txt"), "upper"));
        if (existing == QLatin1String("link"))
            QCOMPARE(::link(QFile::encodeName(path("a.txt")).constData(), QFile::encodeName(path("A.txt")).constData()), 0);
        QString result;
        const QString failure = thrown([&] { result = operations.moveFile(path("a.txt"), path("A.txt"), false, false) ? "true" : "false"; });
        QCOMPARE(failure == QLatin1String("none") ? result : failure, expected(outcome, path("A.txt")));
        QCOMPARE(read(path("A.txt")), targetContent);
        if (existing == QLatin1String("other"))
            QCOMPARE(read(path("a.txt")), QByteArray("lower"));
    }

    void moveFile()
    {
        CLinuxFSOperations operations;
        QVERIFY(write(path("other"), "other"));
        QCOMPARE(thrown([&] { operations.moveFile(path("file"), path("other"), false, false); }),
                 QStringLiteral("FileExists: Destination already exists: ") + path("other"));
        QVERIFY(operations.moveFile(path("file"), path("other"), false, true));
        QCOMPARE(read(path("other")), QByteArray("content"));
        QVERIFY(operations.moveFile(path("other"), path("p/q/r"), true, false));
        QCOMPARE(read(path("p/q/r")), QByteArray("content"));
        QVERIFY(operations.moveFile(path("dangling"), path("p/dangling"), false, false));
        QVERIFY(QFileInfo(path("p/dangling")).isSymLink());
        QCOMPARE(thrown([&] { operations.moveFile(path("missing"), path("x"), false, false); }),
                 QStringLiteral("DoesNotExist: Source doesn't exists: ") + path("missing"));
        CMessageCapture capture;
        QVERIFY(!operations.moveFile(path("p/q/r"), path("none/r"), false, false));
        QVERIFY(capture.contains(QStringLiteral("rename failed")));
    }

    void moveDirectory()
    {
        CLinuxFSOperations operations;
        QVERIFY(QDir().mkpath(path("full/x")));
        QVERIFY(QDir().mkpath(path("empty")));
        QVERIFY(!operations.moveDirectory(path("folder"), path("full"), false));
        QVERIFY(operations.moveDirectory(path("folder"), path("empty"), false));
        QVERIFY(exists(path("empty/inner/deep")));
        QVERIFY(operations.moveDirectory(path("empty"), path("n/m/moved"), true));
        QVERIFY(exists(path("n/m/moved/inner/deep")));
        QCOMPARE(thrown([&] { operations.moveDirectory(path("folderLink"), path("x"), false); }),
                 QStringLiteral("FileSystemException: %1 is not a directory").arg(path("folderLink")));
    }

    void setTimeStamps()
    {
        CLinuxFSOperations operations;
        const QDateTime modified = QDateTime::fromSecsSinceEpoch(1400000000, Qt::UTC);
        const QDateTime accessed = QDateTime::fromSecsSinceEpoch(1400000500, Qt::UTC);
        QVERIFY(operations.setTimeStamps(path("fileLink"), kNoTime, modified, accessed, false));
        // The link is followed: the file it names carries the times.
        QCOMPARE(QFileInfo(path("file")).lastModified().toUTC(), modified);
        QVERIFY(operations.setTimeStamps(path("file"), kNoTime, kNoTime, kNoTime, false));
        QCOMPARE(QFileInfo(path("file")).lastModified().toUTC(), modified);
        QCOMPARE(QFileInfo(path("file")).lastRead().toUTC(), accessed);
        const QDateTime before1970 = QDateTime::fromSecsSinceEpoch(-86400, Qt::UTC);
        QVERIFY(operations.setTimeStamps(path("file"), kNoTime, before1970, kNoTime, false));
        QCOMPARE(QFileInfo(path("file")).lastModified().toUTC(), before1970);
        QCOMPARE(thrown([&] { operations.setTimeStamps(path("dangling"), kNoTime, modified, kNoTime, false); }),
                 QStringLiteral("DoesNotExist: Specified path doesn't exist: ") + path("dangling"));
    }

    void setAttributes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<quint32>("attributes");
        QTest::addColumn<int>("result");
        QTest::newRow("read-only") << 0644 << quint32(2) << 0444;
        QTest::newRow("owner enters") << 0600 << quint32(8) << 0700;
        QTest::newRow("both") << 0666 << quint32(10) << 0544;
        QTest::newRow("nothing") << 0640 << quint32(0) << 0640;
        QTest::newRow("no write back") << 0444 << quint32(1 | 4) << 0444;
    }

    void setAttributes()
    {
        QFETCH(int, mode);
        QFETCH(quint32, attributes);
        QFETCH(int, result);
        CLinuxFSOperations operations;
        QVERIFY(QFile::setPermissions(path("file"), QFile::Permissions()));
        QCOMPARE(::chmod(QFile::encodeName(path("file")).constData(), mode_t(mode)), 0);
        QVERIFY(operations.setAttributes(path("file"), &attributes));
        QCOMPARE(CTestFileMode::of(path("file")), result);
        QVERIFY(operations.removeAttributes(path("file"), &attributes));
        QCOMPARE(CTestFileMode::of(path("file")), result);
        QCOMPARE(thrown([&] { operations.setAttributes(path("missing"), &kReadOnly); }),
                 QStringLiteral("DoesNotExist: Specified path doesn't exist: ") + path("missing"));
    }

    void fileIdentity()
    {
        CLinuxFSOperations operations;
        QCOMPARE(::link(QFile::encodeName(path("file")).constData(), QFile::encodeName(path("hard")).constData()), 0);
        quint64 file = 0;
        quint64 hard = 0;
        quint64 link = 0;
        QVERIFY(operations.getFSID(path("file"), file));
        QVERIFY(operations.getFSID(path("hard"), hard));
        QVERIFY(operations.getFSID(path("fileLink"), link));
        QCOMPARE(hard, file);
        QCOMPARE(link, inode(path("fileLink")));
        QVERIFY(link != file);
        quint64 untouched = 42;
        CMessageCapture capture;
        QVERIFY(!operations.getFSID(path("missing"), untouched));
        QCOMPARE(untouched, quint64(42));
        QVERIFY(capture.contains(QStringLiteral("\"%1\" No such file or directory").arg(path("missing"))));
    }

    // One read of an entry tells what a walk needs of it; a link is
    // described as itself, never as what it points to.
    void entryStatus_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isDirectory");
        QTest::addColumn<qint64>("size");
        QTest::newRow("file") << "file" << false << qint64(7);
        QTest::newRow("folder") << "folder" << true << qint64(-1);
        QTest::newRow("link to a folder") << "folderLink" << false << qint64(path("folder").toUtf8().size());
    }

    void entryStatus()
    {
        QFETCH(QString, name);
        QFETCH(bool, isDirectory);
        QFETCH(qint64, size);
        const struct timespec times[2] = {{1600000000, 123000000}, {1600000000, 123000000}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path(name)).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
        CLinuxFSOperations operations;
        quint64 id = 0;
        qint64 readSize = -1;
        QDateTime modified;
        bool directory = !isDirectory;
        QVERIFY(operations.getEntryStatus(path(name), id, readSize, modified, directory));
        QCOMPARE(id, inode(path(name)));
        QCOMPARE(directory, isDirectory);
        QCOMPARE(modified, QDateTime::fromMSecsSinceEpoch(1600000000123, Qt::UTC));
        QCOMPARE(modified.timeSpec(), Qt::UTC);
        if (size >= 0)
            QCOMPARE(readSize, size);
        quint64 untouched = 7;
        CMessageCapture capture;
        QVERIFY(!operations.getEntryStatus(path("missing"), untouched, readSize, modified, directory));
        QCOMPARE(untouched, quint64(7));
    }
};

QTEST_GUILESS_MAIN(tst_CLinuxFSOperations)
#include "tst_CLinuxFSOperations.moc"
