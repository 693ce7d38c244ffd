#include <QtTest>

#include "CMessageCapture.h"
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
