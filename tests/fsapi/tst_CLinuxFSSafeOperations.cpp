#include <QtTest>

#include <sys/stat.h>

#include "CFailingFSOperations.h"
#include "CMessageCapture.h"
#include "fsTestFiles.h"
#include "fsapi/FileSystemExceptions.h"

using namespace fsTestFiles;

namespace
{
const quint32 kNoAttributes = 0;
const QDateTime kNoTime;

struct TFailureReport
{
    QString text = QStringLiteral("none");
    QString cause;
};

template <class TBody>
TFailureReport failureOf(TBody body)
{
    TFailureReport report;
    try {
        body();
    } catch (CException* exception) {
        report.text = QString::fromLatin1(exception->getClassName()) + QStringLiteral(": ")
                      + QString::fromLatin1(exception->getDetails());
        if (const CException* cause = exception->getCause())
            report.cause = QString::fromLatin1(cause->getClassName()) + QStringLiteral(": ")
                           + QString::fromLatin1(cause->getDetails());
        delete exception;
    }
    return report;
}
} // namespace

// The safe operations move an item through the caller's safe path and put it
// back when the real step fails; a failed step and a failed roll-back are
// injected through the failing operations.
class tst_CLinuxFSSafeOperations : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;
    QString path(const QString& name) const { return m_Dir.path() + QLatin1Char('/') + name; }

private slots:
    void init()
    {
        QVERIFY(write(path("space/file"), "content"));
        QVERIFY(write(path("space/folder/inner"), "inner"));
        QVERIFY(QDir().mkpath(path("space/.korvalune/.xchgOut")));
    }
    void cleanup() { QDir(m_Dir.path()).removeRecursively(); }

    void deleteFile()
    {
        CFailingFSOperations operations;
        QVERIFY(operations.safeDeleteFile(path("space/file"), path("space/.korvalune/.xchgOut/safe"), false));
        QVERIFY(!exists(path("space/file")));
        QVERIFY(!exists(path("space/.korvalune/.xchgOut/safe")));
    }

    void deleteFileWithOccupiedSafePath()
    {
        CFailingFSOperations operations;
        QVERIFY(write(path("space/.korvalune/.xchgOut/safe"), "earlier"));
        QCOMPARE(failureOf([&] { operations.safeDeleteFile(path("space/file"), path("space/.korvalune/.xchgOut/safe"), false); }).text,
                 QStringLiteral("FileExists: Destination already exists: ") + path("space/.korvalune/.xchgOut/safe"));
        QCOMPARE(read(path("space/file")), QByteArray("content"));
        QCOMPARE(read(path("space/.korvalune/.xchgOut/safe")), QByteArray("earlier"));
    }

    void rollBack_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("stepCall");
        QTest::addColumn<int>("stepFailure");
        QTest::addColumn<int>("undoCall");
        QTest::addColumn<int>("undoFailure");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("itemBack");
        const int none = -1;
        const int returnFalse = CFailingFSOperations::eReturnFalse;
        const int throwIt = CFailingFSOperations::eThrow;
        const QString rollback = QStringLiteral("FileSystemException: ERROR at ROLLBACK: %1");
        const QString injected = QStringLiteral("FileSystemException: injected failure");
        QTest::newRow("delete file: step false") << "deleteFile" << "deleteFile" << 1 << returnFalse << 0 << none
                                                 << "false" << "" << true;
        QTest::newRow("delete file: step throws")
            << "deleteFile" << "deleteFile" << 1 << throwIt << 0 << none << injected << "" << true;
        QTest::newRow("delete file: undo false")
            << "deleteFile" << "deleteFile" << 1 << returnFalse << 2 << returnFalse << rollback << "" << false;
        QTest::newRow("delete file: undo throws")
            << "deleteFile" << "deleteFile" << 1 << returnFalse << 2 << throwIt << rollback << injected << false;
        QTest::newRow("delete file: both throw")
            << "deleteFile" << "deleteFile" << 1 << throwIt << 2 << throwIt << rollback << injected << false;
        QTest::newRow("move file: step false")
            << "moveFile" << "moveFile" << 2 << returnFalse << 0 << none << "false" << "" << true;
        QTest::newRow("move file: undo false")
            << "moveFile" << "moveFile" << 2 << returnFalse << 3 << returnFalse << rollback << "" << false;
        QTest::newRow("delete folder: step false") << "deleteDirectory" << "deleteDirectory" << 1 << returnFalse
                                                   << 0 << none << "false" << "" << true;
        QTest::newRow("delete folder: undo throws") << "deleteDirectory" << "deleteDirectory" << 1 << returnFalse
                                                    << 2 << throwIt << rollback << injected << false;
        QTest::newRow("move folder: step throws")
            << "moveDirectory" << "moveDirectory" << 2 << throwIt << 0 << none << injected << "" << true;
    }

    void rollBack()
    {
        QFETCH(QString, operation);
        QFETCH(QString, step);
        QFETCH(int, stepCall);
        QFETCH(int, stepFailure);
        QFETCH(int, undoCall);
        QFETCH(int, undoFailure);
        QFETCH(QString, outcome);
        QFETCH(QString, cause);
        QFETCH(bool, itemBack);
        CFailingFSOperations operations;
        const bool folder = operation.contains(QLatin1String("Directory"));
        const QString item = folder ? path("space/folder") : path("space/file");
        const QString safe = path("space/.korvalune/.xchgOut/safe");
        // The undo is the move back, the same operation as the step for moves.
        const QString undo = operation.startsWith(QLatin1String("delete"))
                                 ? (folder ? QStringLiteral("moveDirectory") : QStringLiteral("moveFile"))
                                 : step;
        operations.failOn(step, stepCall, CFailingFSOperations::TFailure(stepFailure));
        if (undoFailure >= 0)
            operations.failOn(undo, undoCall, CFailingFSOperations::TFailure(undoFailure));
        bool result = true;
        const TFailureReport report = failureOf([&] {
            if (operation == QLatin1String("deleteFile"))
                result = operations.safeDeleteFile(item, safe, false);
            else if (operation == QLatin1String("moveFile"))
                result = operations.safeMoveFile(item, path("space/moved"), safe, false, false);
            else if (operation == QLatin1String("deleteDirectory"))
                result = operations.safeDeleteDirectory(item, safe, true);
            else
                result = operations.safeMoveDirectory(item, path("space/moved"), safe, false);
        });
        QCOMPARE(report.text == QLatin1String("none") ? QString::fromLatin1(result ? "true" : "false") : report.text,
                 outcome.contains(QLatin1String("%1")) ? outcome.arg(item) : outcome);
        QCOMPARE(report.cause, cause);
        QCOMPARE(exists(item), itemBack);
        QCOMPARE(exists(safe), !itemBack);
    }

    void deleteFolderThatIsNotEmpty()
    {
        CFailingFSOperations operations;
        QVERIFY(!operations.safeDeleteDirectory(path("space/folder"), path("space/.korvalune/.xchgOut/safe"), false));
        QCOMPARE(read(path("space/folder/inner")), QByteArray("inner"));
        QVERIFY(!exists(path("space/.korvalune/.xchgOut/safe")));
        QVERIFY(operations.safeDeleteDirectory(path("space/folder"), path("space/.korvalune/.xchgOut/safe"), true));
        QVERIFY(!exists(path("space/folder")));
    }

    void cleanManyFilesThroughOneSafePath()
    {
        CFailingFSOperations operations;
        for (int index = 0; index < 50; ++index)
            QVERIFY(write(path("space/many/f%1").arg(index), "x"));
        QVERIFY(write(path("space/many/sub/g"), "g"));
        CMessageCapture capture;
        QVERIFY(operations.safeCleanDirectory(path("space/many"), path("space/.korvalune/.xchgOut/safe"), true));
        QVERIFY(QDir(path("space/many")).isEmpty(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot));
        QVERIFY(!exists(path("space/.korvalune/.xchgOut/safe")));
        QVERIFY(capture.contains(QStringLiteral("skipping . and ..")));
    }

    void createFolder()
    {
        CFailingFSOperations operations;
        const QString safe = path("space/.korvalune/.xchgOut/newFolder");
        QVERIFY(operations.safeCreateDirectory(path("space/a/b/new"), safe, kNoTime, kNoTime, kNoTime, &kNoAttributes, true));
        QVERIFY(QFileInfo(path("space/a/b/new")).isDir());
        QVERIFY(!exists(safe));
        QCOMPARE(failureOf([&] { operations.safeCreateDirectory(path("space/folder"), safe, kNoTime, kNoTime, kNoTime, &kNoAttributes, false); }).text,
                 QStringLiteral("DirectoryExists: Destination already exists: ") + path("space/folder"));
        CMessageCapture capture;
        QVERIFY(!operations.safeCreateDirectory(path("space/other"), QString(), kNoTime, kNoTime, kNoTime, &kNoAttributes, false));
        QVERIFY(capture.contains(QStringLiteral("Empty safePath ...")));
    }

    // A folder that cannot be moved into place is no failure quietly kept: the
    // safe folder goes and the system error is thrown.
    void createFolderWhoseMoveFails()
    {
        CFailingFSOperations operations;
        operations.failOn(QStringLiteral("moveDirectory"), 1, CFailingFSOperations::eReturnFalse, EXDEV);
        const QString safe = path("space/.korvalune/.xchgOut/newFolder");
        QCOMPARE(failureOf([&] { operations.safeCreateDirectory(path("space/new"), safe, kNoTime, kNoTime, kNoTime, &kNoAttributes, false); }).text,
                 QStringLiteral("FileSystemException: createDirectory failed. Errno: %1").arg(EXDEV));
        QVERIFY(!exists(safe));
        QVERIFY(!exists(path("space/new")));
    }

    void copyFile()
    {
        CFailingFSOperations operations;
        const QString safe = path("space/.korvalune/.xchgOut/copy");
        QVERIFY(write(path("outside"), "outside"));
        QVERIFY(operations.safeCopyFile(path("outside"), path("space/copy"), safe, false, false, false));
        QCOMPARE(read(path("space/copy")), QByteArray("outside"));
        QVERIFY(!exists(safe));
        QCOMPARE(failureOf([&] { operations.safeCopyFile(path("outside"), path("space/copy"), safe, false, false, false); }).text,
                 QStringLiteral("FileExists: Destination already exists: ") + path("space/copy"));
    }

    void copyFileWhoseMoveFails_data()
    {
        QTest::addColumn<int>("failure");
        QTest::newRow("false") << int(CFailingFSOperations::eReturnFalse);
        QTest::newRow("throws") << int(CFailingFSOperations::eThrow);
    }

    void copyFileWhoseMoveFails()
    {
        QFETCH(int, failure);
        CFailingFSOperations operations;
        operations.failOn(QStringLiteral("moveFile"), 1, CFailingFSOperations::TFailure(failure));
        const QString safe = path("space/.korvalune/.xchgOut/copy");
        QVERIFY(write(path("outside"), "outside"));
        CMessageCapture capture;
        QVERIFY(!operations.safeCopyFile(path("outside"), path("space/copy"), safe, false, false, true));
        QVERIFY(!exists(safe));
        QVERIFY(!exists(path("space/copy")));
        QCOMPARE(capture.contains(QStringLiteral("injected failure")), failure == CFailingFSOperations::eThrow);
    }

    void moveFileReplacesWhatIsAtTheSafePath()
    {
        CFailingFSOperations operations;
        const QString safe = path("space/.korvalune/.xchgOut/safe");
        QVERIFY(write(safe, "left over"));
        QVERIFY(operations.safeMoveFile(path("space/file"), path("space/folder/moved"), safe, false, false));
        QCOMPARE(read(path("space/folder/moved")), QByteArray("content"));
        QVERIFY(!exists(safe));
    }

    void moveFileLetterCase()
    {
        CFailingFSOperations operations;
        const QString safe = path("space/.korvalune/.xchgOut/safe");
        QVERIFY(write(path("space/File"), "other"));
        QCOMPARE(failureOf([&] { operations.safeRenameFile(path("space/file"), path("space/File"), safe, false); }).text,
                 QStringLiteral("FileExists: Destination already exists: ") + path("space/File"));
        QCOMPARE(read(path("space/File")), QByteArray("other"));
        QVERIFY(QFile::remove(path("space/File")));
        QVERIFY(operations.safeRenameFile(path("space/file"), path("space/File"), safe, false));
        QCOMPARE(read(path("space/File")), QByteArray("content"));
    }

    void renameAcrossFolders()
    {
        CFailingFSOperations operations;
        const QString safe = path("space/.korvalune/.xchgOut/safe");
        QCOMPARE(failureOf([&] { operations.safeRenameFile(path("space/file"), path("space/folder/file"), safe, false); }).text,
                 QStringLiteral("FileSystemException: Paths not equal"));
        QCOMPARE(failureOf([&] { operations.safeRenameDirectory(path("space/folder"), path("space/x/folder"), safe); }).text,
                 QStringLiteral("FileSystemException: Paths not equal"));
        QVERIFY(operations.safeRenameDirectory(path("space/folder"), path("space/renamed"), safe));
        QCOMPARE(read(path("space/renamed/inner")), QByteArray("inner"));
    }

    void setTimeStamps_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<int>("call");
        QTest::newRow("none") << "" << 0;
        QTest::newRow("move aside throws") << "moveFile" << 1;
        // The first time stamps are those of the safe path's new folder.
        QTest::newRow("setting at the safe path throws") << "setTimeStamps" << 2;
    }

    // The file ends at its own path with the times, also when a step on the
    // way throws; the safe path's missing folder is made on the way.
    void setTimeStamps()
    {
        QFETCH(QString, failing);
        QFETCH(int, call);
        CFailingFSOperations operations;
        if (!failing.isEmpty())
            operations.failOn(failing, call, CFailingFSOperations::eThrow);
        const QDateTime modified = QDateTime::fromSecsSinceEpoch(1300000000, Qt::UTC);
        const QString safe = path("space/.korvalune/.xchgOut/new/safe");
        CMessageCapture capture;
        QVERIFY(operations.safeSetTimeStamps(path("space/file"), safe, kNoTime, modified, modified, false));
        QCOMPARE(read(path("space/file")), QByteArray("content"));
        QCOMPARE(QFileInfo(path("space/file")).lastModified().toUTC(), modified);
        QVERIFY(!exists(safe));
        QCOMPARE(capture.contains(QStringLiteral("could not rename file/dir to safename before setting timestamps")),
                 !failing.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_CLinuxFSSafeOperations)
#include "tst_CLinuxFSSafeOperations.moc"
