#include <QtTest>

#include "CMessageCapture.h"
#include "fsapi/CFSLock.h"
#include "fsapi/CFSOperations.h"
#include "fsapi/FileSystemExceptions.h"

class tst_CFSOperations : public QObject
{
    Q_OBJECT

private slots:
    void fileExists_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("exists");
        QTest::newRow("file") << QStringLiteral("file") << true;
        QTest::newRow("dangling link") << QStringLiteral("dangling") << true;
        QTest::newRow("link to a folder") << QStringLiteral("folderLink") << true;
        QTest::newRow("nothing") << QStringLiteral("missing") << false;
    }

    void fileExists()
    {
        QFETCH(QString, entry);
        QFETCH(bool, exists);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("dangling"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("folder")), dir.filePath(QStringLiteral("folderLink"))));
        CFSOperations operations;
        QVERIFY(!operations.isInvalid());
        QCOMPARE(operations.fileExists(dir.filePath(entry)), exists);
    }

    void folderIsNoFile()
    {
        QTemporaryDir dir;
        CFSOperations operations;
        try {
            operations.fileExists(dir.path());
            QFAIL("no exception for a folder");
        } catch (Exceptions::FileSystemException* exception) {
            QCOMPARE(exception->getDetails(), qPrintable(dir.path() + QStringLiteral(" is a directory")));
            QCOMPARE(exception->getSubException(), "Specified path is not a file");
            QCOMPARE(exception->getClassName(), "FileSystemException");
            QVERIFY(QByteArray(exception->what()).startsWith("FileSystemException:\tFileSystem Exception"));
            delete exception;
        }
    }

    // A caller that does not test isInvalid sees every operation fail.
    void withoutPlatform()
    {
        CFSOperations operations(nullptr);
        QVERIFY(operations.isInvalid());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("file"));
        QFile created(file);
        QVERIFY(created.open(QIODevice::WriteOnly));
        created.close();
        const QString folder = dir.path();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const quint32 attributes = 0;
        quint64 id = 9;
        const QList<bool> results{
            operations.isValidFilePath(file),
            operations.isValidDirectoryPath(folder),
            operations.fileExists(file),
            operations.directoryExists(folder),
            operations.safeExchangeFile(folder, folder, folder, QStringLiteral("a"), QStringLiteral("b"), now, now),
            operations.copyFile(file, file + "2", false, false, true),
            operations.safeCopyFile(file, file + "2", file + "3", false, false, true),
            operations.copyDirectory(folder, folder + "2"),
            operations.createFile(file + "4", now, now, now, &attributes),
            operations.createDirectory(folder + "/d", now, now, now, &attributes, false),
            operations.safeCreateDirectory(folder + "/d", folder + "/s", now, now, now, &attributes, false),
            operations.renameFile(file, file + "5", false),
            operations.safeRenameFile(file, file + "5", file + "6", false),
            operations.renameDirectory(folder, folder + "7"),
            operations.safeRenameDirectory(folder, folder + "7", folder + "8"),
            operations.moveFile(file, file + "5", false, false),
            operations.safeMoveFile(file, file + "5", file + "6", false, false),
            operations.moveDirectory(folder, folder + "7", false),
            operations.safeMoveDirectory(folder, folder + "7", folder + "8", false),
            operations.deleteFile(file, false),
            operations.safeDeleteFile(file, file + "6", false),
            operations.deleteDirectory(folder, true),
            operations.safeDeleteDirectory(folder, folder + "8", true),
            operations.cleanDirectory(folder, true),
            operations.safeCleanDirectory(folder, folder + "8", true),
            operations.setTimeStamps(file, now, now, now, false),
            operations.safeSetTimeStamps(file, file + "6", now, now, now, false),
            operations.setAttributes(file, &attributes),
            operations.removeAttributes(file, &attributes),
            operations.getFSID(file, id),
            operations.isSymbolicLink(file),
        };
        QCOMPARE(results.size(), 31);
        QCOMPARE(results.count(true), 0);
        QCOMPARE(id, quint64(9));
        QVERIFY(QFile::exists(file));
    }

    void lockWithoutPlatform()
    {
        CFSLock lock(QStringLiteral("/tmp/x"), nullptr);
        QVERIFY(lock.isInvalid());
        QCOMPARE(lock.getPath(), QStringLiteral("/tmp/x"));
        const QList<bool> answers{lock.lockExclusive(), lock.isNotOpenedForWriting(), lock.isNotOpened(),
                                  lock.lockShared(),    lock.releaseLock(),           lock.isLocked()};
        QCOMPARE(answers, (QList<bool>{false, false, false, false, true, false}));
    }

    void emptyPath()
    {
        CMessageCapture capture;
        CFSOperations operations;
        QVERIFY(!operations.fileExists(QString()));
        QVERIFY(capture.contains(QStringLiteral("Empty path ...")));
    }
};

QTEST_GUILESS_MAIN(tst_CFSOperations)
#include "tst_CFSOperations.moc"
