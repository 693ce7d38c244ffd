// Before a folder is renamed or moved: the entries whose new path would be
// too long, and among the files the local work that the database does not
// know and that must not be lost by leaving them behind.

#include <QtTest>

#include <QDir>
#include <QFile>

#include "CSyncTestFixture.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "synchronizer/CFSJobSynchronizer.h"
#include "synchronizer/CSynchronizer.h"

namespace
{
const QString kLongFile = QString(80, QLatin1Char('f')) + QStringLiteral(".txt");
const QString kLongFolder = QString(80, QLatin1Char('d'));
} // namespace

class tst_CFSJobSynchronizerContent : public QObject
{
    Q_OBJECT

private:
    CSyncTestFixture m_Fixture;
    std::unique_ptr<CSynchronizer> m_Queue;
    std::unique_ptr<CFSJobSynchronizer> m_Job;

    QString source() const { return m_Fixture.rootOf(1) + QStringLiteral("src/"); }
    // A target folder whose own name breaks the path-length rule: nothing
    // below it fits.
    QString target() const { return m_Fixture.rootOf(1) + QString(256, QLatin1Char('t')) + QLatin1Char('/'); }

    void writeFile(const QString& path, const QByteArray& content)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // A file row at /src/ whose version on disk has the given size; a
    // negative size records no version on disk.
    void insertFileRow(const QString& name, qint64 recordedSize, int id)
    {
        QVERIFY(m_Fixture.database().runSql(
            QStringLiteral("INSERT INTO kl2.tbl_file (ID, SpaceID, Name, Path, GlobalID, Flags, CurrentVersionInFSID) "
                           "VALUES (%1, 1, '%2', '/src/', 'F%1', 0, %3);"
                           "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags, Size, "
                           "Created) VALUES (%4, 1, %1, 'V%1', 1, 8, %5, 1700000000000);")
                .arg(id)
                .arg(name)
                .arg(recordedSize < 0 ? QStringLiteral("NULL") : QString::number(id * 10))
                .arg(id * 10)
                .arg(qMax<qint64>(recordedSize, 0))));
    }

private slots:
    void initTestCase() { QVERIFY2(m_Fixture.start(), qPrintable(m_Fixture.lastError())); }

    void init()
    {
        QVERIFY(m_Fixture.setUpSpaces({1}));
        QVERIFY(m_Fixture.database().runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_file (SpaceID, Name, Path, GlobalID, Flags) VALUES (1, '/', '', 'ROOT1', 1), "
            "(1, 'src', '/', 'SRC', 1)")));
        m_Queue = std::make_unique<CSynchronizer>();
        m_Queue->threadManagement().shutDown();
        m_Job = std::make_unique<CFSJobSynchronizer>(nullptr, m_Queue.get());
    }

    void cleanup()
    {
        m_Job.reset();
        m_Queue.reset();
        QCOMPARE(AEvent::liveCount(), 0);
    }

    void cleanupTestCase() { m_Fixture.stop(); }

    void everythingFits()
    {
        writeFile(source() + QStringLiteral("a.txt"), "a");
        writeFile(source() + QStringLiteral("sub/b.txt"), "b");
        QList<CFSJobSynchronizer::TPathAndName> folders;
        QList<CFSJobSynchronizer::TPathAndName> files;
        QStringList created;
        QStringList modified;
        QVERIFY(m_Job->checkFSDirContentPaths(1, m_Fixture.rootOf(1), source(), m_Fixture.rootOf(1) + "dst/", folders,
                                              files, created, modified));
        QVERIFY(folders.isEmpty() && files.isEmpty() && created.isEmpty() && modified.isEmpty());
    }

    void localWorkAmongTooLongFiles_data()
    {
        QTest::addColumn<bool>("withRow");
        QTest::addColumn<qint64>("recordedSize"); // negative: no version recorded on disk
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("created");
        QTest::addColumn<int>("modified");
        QTest::addColumn<qint64>("editedLaterMs"); // the copy's time after its version's
        QTest::newRow("recorded and unchanged") << true << qint64(5) << false << 0 << 0 << qint64(0);
        QTest::newRow("unrecorded") << false << qint64(0) << false << 1 << 0 << qint64(0);
        QTest::newRow("changed size") << true << qint64(3) << false << 0 << 1 << qint64(0);
        QTest::newRow("same size, later edit") << true << qint64(5) << false << 0 << 1 << qint64(5000);
        QTest::newRow("unrecorded, read-only space") << false << qint64(0) << true << 0 << 0 << qint64(0);
    }

    void localWorkAmongTooLongFiles()
    {
        QFETCH(bool, withRow);
        QFETCH(qint64, recordedSize);
        QFETCH(bool, readOnly);
        QFETCH(int, created);
        QFETCH(int, modified);
        QFETCH(qint64, editedLaterMs);
        writeFile(source() + kLongFile, "12345");
        if (withRow) {
            insertFileRow(kLongFile, recordedSize, 20);
            // A recorded copy carries its version's time: only size or time tell an edit.
            QFile file(source() + kLongFile);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::fromMSecsSinceEpoch(1700000000000 + editedLaterMs), QFileDevice::FileModificationTime));
        }
        if (readOnly)
            m_Queue->addReadOnlySpace(1);
        QList<CFSJobSynchronizer::TPathAndName> folders;
        QList<CFSJobSynchronizer::TPathAndName> files;
        QStringList createdFiles;
        QStringList modifiedFiles;
        const bool result = m_Job->checkFSDirContentPaths(1, m_Fixture.rootOf(1), source(), target(), folders, files,
                                                          createdFiles, modifiedFiles);
        QCOMPARE(result, created + modified == 0);
        QCOMPARE(files, (QList<CFSJobSynchronizer::TPathAndName>{{QStringLiteral("/src/"), kLongFile}}));
        QVERIFY(folders.isEmpty());
        QCOMPARE(createdFiles.size(), created);
        QCOMPARE(modifiedFiles.size(), modified);
    }

    void tooLongFolderIsListedOnceItsFilesStillChecked()
    {
        writeFile(source() + kLongFolder + QStringLiteral("/inner/x.txt"), "x");
        QList<CFSJobSynchronizer::TPathAndName> folders;
        QList<CFSJobSynchronizer::TPathAndName> files;
        QStringList created;
        QStringList modified;
        QVERIFY(!m_Job->checkFSDirContentPaths(1, m_Fixture.rootOf(1), source(), target(), folders, files, created,
                                               modified));
        QCOMPARE(folders, (QList<CFSJobSynchronizer::TPathAndName>{{QStringLiteral("/src/"), kLongFolder}}));
        QVERIFY(files.isEmpty());
        QCOMPARE(created.size(), 1);
        QVERIFY(created.first().endsWith(QStringLiteral("/inner/x.txt")));
    }
};

QTEST_GUILESS_MAIN(tst_CFSJobSynchronizerContent)
#include "tst_CFSJobSynchronizerContent.moc"
