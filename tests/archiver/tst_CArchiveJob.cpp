#include <QtTest>
#include <memory>
#include <sys/stat.h>

#include "CMessageCapture.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "archiver/CArchiveJob.h"

namespace
{
// Releases the test's own hold when it goes out of scope.
struct TJobHold
{
    void operator()(CArchiveJob* job) const { IGuardedEmit::releaseConnection(job); }
};
using TJob = std::unique_ptr<CArchiveJob, TJobHold>;

const QDateTime kTime(QDate(2024, 3, 1), QTime(12, 0, 5, 999), Qt::UTC);

// The fields every test below compares, in one line.
QString fields(const CArchiveJob& j)
{
    return QStringLiteral("%1 c%2 s%3 [%4|%5|%6] -> [%7|%8|%9] size%10")
        .arg(CArchiveJob::typeText(j.getType()))
        .arg(j.getCreator())
        .arg(j.getSpaceID())
        .arg(j.getSourcePath(), j.getSourceName())
        .arg(j.getSourceFSID())
        .arg(j.getTargetPath(), j.getTargetName())
        .arg(j.getTargetFSID())
        .arg(j.getSize());
}
} // namespace

class tst_CArchiveJob : public QObject
{
    Q_OBJECT

private slots:
    // Every job a test made was released by its last holder.
    void cleanupTestCase() { QCOMPARE(CArchiveJob::liveJobCount(), 0); }

    void factories_data()
    {
        QTest::addColumn<qintptr>("made");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("timeIsCreated");
        auto row = [](const char* name, CArchiveJob* made, const char* expected, bool timeIsCreated) {
            QTest::newRow(name) << qintptr(made) << QString::fromLatin1(expected) << timeIsCreated;
        };
        row("create directory", CArchiveJob::createDirectoryJob(3, 7, 32, "/a/", "d", kTime),
            "CreateDirectory c32 s3 [||0] -> [/a/|d|7] size0", true);
        row("moved in", CArchiveJob::createCreateMovedDirectoryJob(3, 7, 2, "/a/", "d", kTime),
            "CreateMovedDirectory c2 s3 [||0] -> [/a/|d|7] size0", true);
        row("delete directory", CArchiveJob::createDeleteDirectoryJob(3, 7, 32, "/a/", "d", kTime),
            "DeleteDirectory c32 s3 [/a/|d|7] -> [||0] size0", false);
        row("rename directory", CArchiveJob::createRenameDirectoryJob(3, 7, 32, "/a/", "d", "e"),
            "RenameDirectory c32 s3 [/a/|d|7] -> [/a/|e|7] size0", false);
        row("move directory", CArchiveJob::createMoveDirectoryJob(3, 7, 32, "/a/", "/b/", "d"),
            "MoveDirectory c32 s3 [/a/|d|7] -> [/b/|d|7] size0", false);
        row("move and rename directory", CArchiveJob::createMoveAndRenameDirectoryJob(3, 7, 32, "/a/", "/b/", "d", "e"),
            "MoveAndRenameDirectory c32 s3 [/a/|d|7] -> [/b/|e|7] size0", false);
        row("create file", CArchiveJob::createFileJob(3, 7, 32, "/a/", "f", kTime, -1),
            "CreateFile c32 s3 [||0] -> [/a/|f|7] size-1", true);
        row("modify file", CArchiveJob::createModifyFileJob(3, 7, 32, "/a/", "f", 8, 4096, kTime),
            "ModifyFile c32 s3 [/a/|f|7] -> [/a/|f|8] size4096", true);
        row("delete file", CArchiveJob::createDeleteFileJob(3, 7, 32, "/a/", "f", kTime),
            "DeleteFile c32 s3 [/a/|f|7] -> [||0] size0", false);
        row("rename file", CArchiveJob::createRenameFileJob(3, 7, 32, "/a/", "f", "g"),
            "RenameFile c32 s3 [/a/|f|7] -> [/a/|g|7] size0", false);
        row("move file", CArchiveJob::createMoveFileJob(3, 7, 32, "/a/", "/b/", "f"),
            "MoveFile c32 s3 [/a/|f|7] -> [/b/|f|7] size0", false);
        row("move and rename file", CArchiveJob::createMoveAndRenameFileJob(3, 7, 32, "/a/", "/b/", "f", "g"),
            "MoveAndRenameFile c32 s3 [/a/|f|7] -> [/b/|g|7] size0", false);
    }

    void factories()
    {
        QFETCH(qintptr, made);
        QFETCH(QString, expected);
        QFETCH(bool, timeIsCreated);
        TJob made_(reinterpret_cast<CArchiveJob*>(made));
        QCOMPARE(fields(*made_), expected);
        QCOMPARE(made_->getCreated().isValid(), timeIsCreated);
        QVERIFY(!made_->getForce());
        QCOMPARE(made_->getDelayCount(), 0u);
        QVERIFY(made_->getDueTime().isNull());
        if (made_->isDeleteJob())
            QCOMPARE(made_->getTimeStamp(), kTime);
        else
            QCOMPARE(made_->getTimeStamp().timeSpec(), Qt::UTC);
        TJob copy(made_->clone());
        QCOMPARE(fields(*copy), expected);
        QCOMPARE(copy->getConnectionCount(), 1);
    }

    void equality_data()
    {
        QTest::addColumn<qintptr>("first");
        QTest::addColumn<qintptr>("second");
        QTest::addColumn<bool>("equal");
        auto row = [](const char* name, CArchiveJob* a, CArchiveJob* b, bool equal) {
            QTest::newRow(name) << qintptr(a) << qintptr(b) << equal;
        };
        auto created = CArchiveJob::createFileJob(1, 5, 2, "/a/", "f", kTime, -1);
        auto other = CArchiveJob::createFileJob(1, 6, 32, "/a/", "f", QDateTime(), 10);
        other->setForce(true);
        row("creates of one place", created, other, true);
        row("creates in two spaces", CArchiveJob::createFileJob(1, 5, 2, "/a/", "f", kTime, -1),
            CArchiveJob::createFileJob(2, 5, 2, "/a/", "f", kTime, -1), false);
        row("create without name", CArchiveJob::createFileJob(1, 5, 2, "/a/", "", kTime, -1),
            CArchiveJob::createFileJob(1, 5, 2, "/a/", "", kTime, -1), false);
        row("modify without target id", CArchiveJob::createModifyFileJob(1, 5, 2, "/a/", "f", 0, -1, kTime),
            CArchiveJob::createModifyFileJob(1, 5, 2, "/a/", "f", 0, -1, kTime), false);
        row("modifies with one target id", CArchiveJob::createModifyFileJob(1, 5, 2, "/a/", "f", 9, -1, kTime),
            CArchiveJob::createModifyFileJob(1, 4, 2, "/a/", "f", 9, -1, kTime), true);
        row("renames differ in the new name", CArchiveJob::createRenameFileJob(1, 5, 2, "/a/", "f", "g"),
            CArchiveJob::createRenameFileJob(1, 5, 2, "/a/", "f", "h"), false);
        row("deletes of one place", CArchiveJob::createDeleteDirectoryJob(1, 5, 2, "/a/", "d", kTime),
            CArchiveJob::createDeleteDirectoryJob(1, 0, 2, "/a/", "d", QDateTime()), true);
        row("different types", CArchiveJob::createDeleteFileJob(1, 5, 2, "/a/", "d", kTime),
            CArchiveJob::createDeleteDirectoryJob(1, 5, 2, "/a/", "d", kTime), false);
    }

    void equality()
    {
        QFETCH(qintptr, first);
        QFETCH(qintptr, second);
        QFETCH(bool, equal);
        TJob a(reinterpret_cast<CArchiveJob*>(first));
        TJob b(reinterpret_cast<CArchiveJob*>(second));
        QCOMPARE(*a == *b, equal);
    }

    void jobsWithoutKindEqualNothing()
    {
        CMessageCapture capture;
        TJob invalid(CArchiveJob::createFileJob(1, 5, 2, "/a/", "f", kTime, -1));
        invalid->toJob(CArchiveJob::eInvalid, 8);
        capture.clear();
        QVERIFY(!(*invalid == *invalid));
        QCOMPARE(capture.matching(QStringLiteral("not implemented")).size(), 1);
    }

    void order()
    {
        TJob forced(CArchiveJob::createFileJob(1, 5, 2, "/a/", "f", kTime, -1));
        TJob early(CArchiveJob::createFileJob(1, 5, 2, "/a/", "g", kTime, -1));
        TJob late(CArchiveJob::createFileJob(1, 5, 2, "/a/", "h", kTime, -1));
        TJob undelayed(CArchiveJob::createFileJob(1, 5, 2, "/a/", "i", kTime, -1));
        forced->setForce(true);
        forced->setDueTime(kTime.addSecs(100));
        early->setDueTime(kTime);
        late->setDueTime(kTime.addSecs(1));
        QVERIFY(*forced < *early);
        QVERIFY(!(*early < *forced));
        QVERIFY(*early < *late);
        QVERIFY(!(*late < *early));
        QVERIFY(!(*undelayed < *undelayed));
    }

    void conversions_data()
    {
        QTest::addColumn<qintptr>("made");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("logged");
        auto row = [](const char* name, CArchiveJob* made, CArchiveJob::TJobType type, const char* expected,
                      const char* logged) {
            QTest::newRow(name) << qintptr(made) << int(type) << QString::fromLatin1(expected)
                                << QString::fromLatin1(logged);
        };
        row("move of a directory to a create", CArchiveJob::createMoveDirectoryJob(3, 7, 32, "/a/", "/b/", "d"),
            CArchiveJob::eCreateDirectory, "CreateDirectory c8 s3 [||0] -> [/b/|d|7] size0", "");
        row("create of a directory to a delete", CArchiveJob::createDirectoryJob(3, 7, 32, "/a/", "d", kTime),
            CArchiveJob::eDeleteDirectory, "DeleteDirectory c8 s3 [/a/|d|7] -> [||0] size0", "");
        row("rename of a directory to a delete", CArchiveJob::createRenameDirectoryJob(3, 7, 32, "/a/", "d", "e"),
            CArchiveJob::eDeleteDirectory, "DeleteDirectory c8 s3 [/a/|d|7] -> [||0] size0", "");
        row("move of a file to a create", CArchiveJob::createMoveFileJob(3, 7, 32, "/a/", "/b/", "f"),
            CArchiveJob::eCreateFile, "CreateFile c8 s3 [||0] -> [/b/|f|7] size0", "");
        row("create of a file to a version", CArchiveJob::createFileJob(3, 7, 32, "/a/", "f", kTime, -1),
            CArchiveJob::eModifyFile, "ModifyFile c8 s3 [/a/|f|7] -> [/a/|f|7] size-1", "");
        row("rename of a file to a delete", CArchiveJob::createRenameFileJob(3, 7, 32, "/a/", "f", "g"),
            CArchiveJob::eDeleteFile, "DeleteFile c8 s3 [/a/|f|7] -> [||0] size0", "");
        row("create of a file to a delete", CArchiveJob::createFileJob(3, 7, 32, "/a/", "f", kTime, -1),
            CArchiveJob::eDeleteFile, "DeleteFile c8 s3 [/a/|f|7] -> [||0] size-1", "");
        row("delete of a file to a create", CArchiveJob::createDeleteFileJob(3, 7, 32, "/a/", "f", kTime),
            CArchiveJob::eCreateFile, "CreateFile c8 s3 [/a/|f|7] -> [||0] size0", "faild to convert type");
        row("unreachable type", CArchiveJob::createFileJob(3, 7, 32, "/a/", "f", kTime, -1),
            CArchiveJob::eRenameFile, "RenameFile c8 s3 [||0] -> [/a/|f|7] size-1", "faild to convert type 8 to 11");
        row("modify directory", CArchiveJob::createFileJob(3, 7, 32, "/a/", "f", kTime, -1),
            CArchiveJob::eModifyDirectory, "ModifyDirectory c8 s3 [||0] -> [/a/|f|7] size-1", "not implemented");
    }

    void conversions()
    {
        QFETCH(qintptr, made);
        QFETCH(int, type);
        QFETCH(QString, expected);
        QFETCH(QString, logged);
        CMessageCapture capture;
        TJob converted(reinterpret_cast<CArchiveJob*>(made));
        QCOMPARE(converted->toJob(CArchiveJob::TJobType(type), 8), converted.get());
        QCOMPARE(fields(*converted), expected);
        if (logged.isEmpty())
            QVERIFY(capture.messages(QtCriticalMsg).isEmpty());
        else
            QVERIFY(capture.contains(logged));
    }

    void conversionToTheSameTypeKeepsTheCreator()
    {
        TJob same(CArchiveJob::createFileJob(3, 7, 32, "/a/", "f", kTime, -1));
        same->toJob(CArchiveJob::eCreateFile, 8);
        QCOMPARE(same->getCreator(), 32u);
    }

    void renamedFileBecomesAVersionWithTheIdOnDisk()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("b")));
        QFile file(root.filePath(QStringLiteral("b/g")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        CExternalSpaceController::TSpaceData space;
        space.rootPath = root.path();
        CExternalSpaceController::instance()->setSpace(41, space);
        TJob moved(CArchiveJob::createMoveAndRenameFileJob(41, 7, 32, "/a/", "/b/", "f", "g"));
        moved->toJob(CArchiveJob::eModifyFile, 8);
        struct stat status;
        QCOMPARE(::lstat(QFile::encodeName(file.fileName()).constData(), &status), 0);
        QCOMPARE(moved->getTargetFSID(), quint64(status.st_ino));
        QCOMPARE(moved->getSourcePath(), QString());
        QCOMPARE(moved->getSourceFSID(), quint64(0));

        CMessageCapture capture;
        TJob missing(CArchiveJob::createRenameFileJob(41, 7, 32, "/b/", "x", "gone"));
        missing->toJob(CArchiveJob::eModifyFile, 8);
        QVERIFY(capture.contains(QStringLiteral("error retrieving fsid ...")));
        QCOMPARE(missing->getType(), CArchiveJob::eModifyFile);
        CExternalSpaceController::instance()->removeSpace(41);
    }

    void text_data()
    {
        QTest::addColumn<qintptr>("made");
        QTest::addColumn<QString>("text");
        QTest::newRow("rename") << qintptr(CArchiveJob::createRenameFileJob(3, 7, 32, "/a/", "f", "g"))
                                << QStringLiteral("spaceID:3 JobType:RenameFile Creator:RuleEngine Path:/a/ "
                                                  "SourceName:f TargetName:g FSID:7 FileID:0 Size:0 Force:0 ");
        QTest::newRow("delete") << qintptr(CArchiveJob::createDeleteFileJob(3, 7, 2, "/a/", "f", kTime))
                                << QStringLiteral("spaceID:3 JobType:DeleteFile Creator:Watcher SourcePath:/a/ "
                                                  "SourceName:f SourceFSID:7 TargetFSID:0 FileID:0 Size:0 Force:0 ");
        QTest::newRow("generator") << qintptr(CArchiveJob::createFileJob(3, 0, 8192, "/a/", "f", kTime, -1))
                                   << QStringLiteral("spaceID:3 JobType:CreateFile Creator:Undefined "
                                                     "TargetPath:/a/ TargetName:f FSID:0 "
                                                     "FileID:0 Size:-1 Force:0 ");
    }

    void text()
    {
        QFETCH(qintptr, made);
        QFETCH(QString, text);
        TJob shown(reinterpret_cast<CArchiveJob*>(made));
        QCOMPARE(shown->toString(), text);
    }

    void pathSort()
    {
        CMessageCapture capture;
        TJob upper(CArchiveJob::createDirectoryJob(1, 0, 32, "/B/", "x", kTime));
        TJob lower(CArchiveJob::createDirectoryJob(1, 0, 32, "/a/", "y", kTime));
        TJob deleted(CArchiveJob::createDeleteDirectoryJob(1, 0, 32, "/a/", "y", kTime));
        TJob deletedToo(CArchiveJob::createDeleteDirectoryJob(1, 0, 32, "/c/", "y", kTime));
        QVERIFY(CArchiveJob::pathSortLessThan(lower.get(), upper.get()));
        QVERIFY(!CArchiveJob::pathSortLessThan(upper.get(), lower.get()));
        QVERIFY(CArchiveJob::pathSortLessThan(deleted.get(), deletedToo.get()));
        QVERIFY(capture.messages(QtCriticalMsg).isEmpty());
        QVERIFY(!CArchiveJob::pathSortLessThan(lower.get(), deleted.get()));
        QVERIFY(capture.contains(QStringLiteral("Not Implemented")));
        QVERIFY(!CArchiveJob::pathSortLessThan(nullptr, lower.get()));
        QVERIFY(capture.contains(QStringLiteral("Null-Job:")));
    }

    void delayAndTimes()
    {
        TJob delayed(CArchiveJob::createFileJob(1, 0, 32, "/a/", "f", kTime, 12));
        delayed->setDelayed(kTime.addSecs(2));
        delayed->setDelayed(kTime.addSecs(6));
        QCOMPARE(delayed->getDelayCount(), 2u);
        QCOMPARE(delayed->getDueTime(), kTime.addSecs(6));
        QCOMPARE(delayed->getDelayedCreated(), kTime);
        QCOMPARE(delayed->getDelayedSize(), qint64(12));
        QDateTime time = kTime;
        CArchiveJob::truncateMilliseconds(time);
        QCOMPARE(time, QDateTime(QDate(2024, 3, 1), QTime(12, 0, 5, 0), Qt::UTC));
    }
};

QTEST_GUILESS_MAIN(tst_CArchiveJob)
#include "tst_CArchiveJob.moc"
