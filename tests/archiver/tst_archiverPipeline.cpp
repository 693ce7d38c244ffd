// The real program's modules on a real database and a real space folder,
// created by the program's factory and joined by the supervisor: changes
// made on disk become the rows, blobs and outgoing events that record them.

#include <QtTest>

#include <QProcess>

#include "CTestDatabase.h"
#include "CWatchDogFixture.h"
#include "archiver/CArchiveJob.h"
#include "support/CArchiverPipeline.h"
#include "support/CArchiverSpace.h"

namespace
{
constexpr int kWait = 30000;

} // namespace

class tst_archiverPipeline : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    CArchiverSpace m_Space;
    CArchiverPipeline m_Pipeline;

    QString sql(const QString& query) const { return CArchiverSpace::query(m_Database, query); }

    int count(const QString& query) const { return sql(query).toInt(); }

private slots:
    void initTestCase()
    {
        CWatchDogFixture::prepareProcessWithoutGui();
        QVERIFY(CArchiverPipeline::copyRuleFiles());
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        QVERIFY(m_Space.prepare(m_Database));

        QVERIFY(m_Pipeline.start(m_Space, kWait));
    }

    void cleanupTestCase()
    {
        m_Pipeline.stop();
        m_Database.stop();
    }

    void savedFileIsRecordedWithItsBlobAndEvent()
    {
        const QByteArray bytes(4096, 'a');
        QVERIFY(m_Space.write(QStringLiteral("a.txt"), bytes));
        QTRY_COMPARE_WITH_TIMEOUT(count("SELECT COUNT(*) FROM kl2.tbl_eventout"), 1, kWait);
        QCOMPARE(count("SELECT COUNT(*) FROM kl2.tbl_file WHERE Name = 'a.txt'"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM kl2.tbl_version"), 1);
        QCOMPARE(CArchiverSpace::decodeStaged(sql("SELECT ID FROM kl2.tbl_version").toUInt(), true), bytes);
    }

    void secondSaveGivesSecondVersion()
    {
        QVERIFY(m_Space.write(QStringLiteral("a.txt"), QByteArray(5000, 'b')));
        QTRY_COMPARE_WITH_TIMEOUT(count("SELECT COUNT(*) FROM kl2.tbl_version"), 2, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(count("SELECT COUNT(*) FROM kl2.tbl_eventout"), 2, kWait);
    }

    // Writing a temporary file and renaming it over the original is one new version.
    void saveByRenameGivesOneVersion()
    {
        QVERIFY(m_Space.write(QStringLiteral(".a.txt.tmp"), QByteArray(6000, 'c')));
        QVERIFY(::rename(QFile::encodeName(m_Space.absolute(QStringLiteral(".a.txt.tmp"))).constData(),
                         QFile::encodeName(m_Space.absolute(QStringLiteral("a.txt"))).constData()) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(count("SELECT COUNT(*) FROM kl2.tbl_version v JOIN kl2.tbl_file f ON "
                                        "f.ID = v.FileID WHERE f.Name = 'a.txt'"),
                                  3, kWait);
        QTest::qWait(3000);
        QCOMPARE(count("SELECT COUNT(*) FROM kl2.tbl_file WHERE Name = 'a.txt' AND TrashTime IS NULL"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM kl2.tbl_file WHERE TrashTime IS NOT NULL"), 0);
    }

    void renameMoveAndDeleteAreRecorded()
    {
        QVERIFY(QDir(m_Space.root()).mkpath(QStringLiteral("docs/sub")));
        QVERIFY(m_Space.write(QStringLiteral("docs/sub/b.txt"), QByteArray(10, 'b')));
        QTRY_COMPARE_WITH_TIMEOUT(count("SELECT COUNT(*) FROM kl2.tbl_file WHERE Name = 'b.txt'"), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(count("SELECT COUNT(*) FROM kl2.tbl_version v JOIN kl2.tbl_file f ON f.ID = "
                                       "v.FileID WHERE f.Name = 'b.txt'") == 1,
                                 kWait);
        QVERIFY(QFile::rename(m_Space.absolute(QStringLiteral("docs/sub/b.txt")),
                              m_Space.absolute(QStringLiteral("docs/sub/c.txt"))));
        QTRY_COMPARE_WITH_TIMEOUT(sql("SELECT CONCAT(Path, Name) FROM kl2.tbl_file WHERE Name IN ('b.txt', 'c.txt')"),
                                  QStringLiteral("/docs/sub/c.txt"), kWait);
        QVERIFY(QFile::rename(m_Space.absolute(QStringLiteral("docs/sub/c.txt")),
                              m_Space.absolute(QStringLiteral("docs/c.txt"))));
        QTRY_COMPARE_WITH_TIMEOUT(sql("SELECT Path FROM kl2.tbl_file WHERE Name = 'c.txt'"), QStringLiteral("/docs/"),
                                  kWait);
        QVERIFY(QDir(m_Space.root()).rename(QStringLiteral("docs"), QStringLiteral("papers")));
        QTRY_COMPARE_WITH_TIMEOUT(sql("SELECT Path FROM kl2.tbl_file WHERE Name = 'c.txt'"),
                                  QStringLiteral("/papers/"), kWait);
        QVERIFY(QFile::remove(m_Space.absolute(QStringLiteral("papers/c.txt"))));
        QTRY_COMPARE_WITH_TIMEOUT(count("SELECT COUNT(*) FROM kl2.tbl_file WHERE Name = 'c.txt' AND TrashTime IS "
                                        "NOT NULL"),
                                  1, kWait);
        QVERIFY(QDir(m_Space.absolute(QStringLiteral("papers"))).removeRecursively());
        QTRY_COMPARE_WITH_TIMEOUT(count("SELECT COUNT(*) FROM kl2.tbl_file WHERE Name IN ('papers', 'sub') AND "
                                        "TrashTime IS NOT NULL"),
                                  2, kWait);
        // Each change left its outgoing event.
        QVERIFY(count("SELECT COUNT(*) FROM kl2.tbl_eventout") >= 9);
    }

    void fileHeldOpenIsRecordedOnceClosed()
    {
        QVERIFY(m_Space.write(QStringLiteral("held.txt"), QByteArray(10, 'h')));
        QTRY_COMPARE_WITH_TIMEOUT(count("SELECT COUNT(*) FROM kl2.tbl_version v JOIN kl2.tbl_file f ON f.ID = "
                                        "v.FileID WHERE f.Name = 'held.txt'"),
                                  1, kWait);
        QProcess writer;
        writer.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"), QStringLiteral("exec 3>>\"$0\"; echo more >&3; echo held; exec sleep 60"),
                      m_Space.absolute(QStringLiteral("held.txt"))});
        QVERIFY(writer.waitForReadyRead(5000));
        QTest::qWait(5000);
        QCOMPARE(count("SELECT COUNT(*) FROM kl2.tbl_version v JOIN kl2.tbl_file f ON f.ID = v.FileID WHERE f.Name = "
                       "'held.txt'"),
                 1);
        writer.kill();
        writer.waitForFinished(5000);
        QTRY_COMPARE_WITH_TIMEOUT(count("SELECT COUNT(*) FROM kl2.tbl_version v JOIN kl2.tbl_file f ON f.ID = "
                                        "v.FileID WHERE f.Name = 'held.txt'"),
                                  2, kWait);
    }
};

QTEST_GUILESS_MAIN(tst_archiverPipeline)
#include "tst_archiverPipeline.moc"
