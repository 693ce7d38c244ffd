// New downloads of contents missing from the archive, as the space's
// download mode allows them, and the archive kept to the current version
// where the space asks for that.

#include <QtTest>

#include <QDir>
#include <QFile>

#include "CSyncTestFixture.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "archiveManager/CArchiveManager.h"
#include "synchronizer/CFSJobSynchronizer.h"
#include "synchronizer/CSynchronizer.h"

class tst_CFSJobSynchronizerArchive : public QObject
{
    Q_OBJECT

private:
    CSyncTestFixture m_Fixture;
    std::unique_ptr<CSynchronizer> m_Queue;
    std::unique_ptr<CFSJobSynchronizer> m_Job;

    void setSpace(quint32 mode, quint32 syncState)
    {
        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("G1");
        data.rootPath = m_Fixture.rootOf(1);
        data.downloadContent = mode;
        data.syncState = syncState;
        CExternalSpaceController::instance()->setSpace(1, data);
    }

    // File 10 with versions V1 (archived, current), V2 and V3 (not archived)
    // and V4 (archived, not current).
    void makeFile()
    {
        QVERIFY(m_Fixture.database().runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Name, Path, GlobalID, Flags, CurrentVersionID) VALUES "
            "(10, 1, 'a.txt', '/', 'FA', 0, 101);"
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags) VALUES "
            "(101, 1, 10, 'V1', 1, 8), (102, 1, 10, 'V2', 2, 0), (103, 1, 10, 'V3', 3, 4), (104, 1, 10, 'V4', 4, 8);")));
    }

private slots:
    void initTestCase() { QVERIFY2(m_Fixture.start(), qPrintable(m_Fixture.lastError())); }

    void init()
    {
        QVERIFY(m_Fixture.setUpSpaces({1}));
        m_Queue = std::make_unique<CSynchronizer>();
        m_Queue->threadManagement().shutDown();
        m_Job = std::make_unique<CFSJobSynchronizer>(nullptr, m_Queue.get());
        makeFile();
    }

    void cleanup()
    {
        m_Job.reset();
        m_Queue.reset();
        QCOMPARE(AEvent::liveCount(), 0);
    }

    void cleanupTestCase() { m_Fixture.stop(); }

    void reDownload_data()
    {
        QTest::addColumn<quint32>("mode");
        QTest::addColumn<quint32>("syncState");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("requested");
        QTest::newRow("every missing content") << 0u << 0u << "V1" << QStringList{"V2", "V3"};
        // The policy keeps the current version only: an older one would be
        // dropped again as soon as it arrived.
        QTest::newRow("only the current version kept, current one missing") << 2u << 0u << "V3"
                                                                           << QStringList{"V3"};
        QTest::newRow("only the current version kept, current one archived") << 2u << 0u << "V1" << QStringList();
        QTest::newRow("contents not downloaded") << 1u << 0u << "V3" << QStringList();
        QTest::newRow("space not in its normal state") << 0u << 1u << "V3" << QStringList();
    }

    void reDownload()
    {
        QFETCH(quint32, mode);
        QFETCH(quint32, syncState);
        QFETCH(QString, current);
        QFETCH(QStringList, requested);
        QVERIFY(m_Fixture.database().runSql(
            QStringLiteral("UPDATE kl2.tbl_file f JOIN kl2.tbl_version v ON v.FileID = f.ID SET f.CurrentVersionID = "
                           "v.ID WHERE f.ID = 10 AND v.GlobalID = '%1'")
                .arg(current)));
        setSpace(mode, syncState);
        QSignalSpy spy(m_Job.get(), &CFSJobSynchronizer::doReDownloadBlob);
        m_Job->startReDownloadBlobByGlobalID(1, QStringLiteral("FA"), QStringLiteral("a.txt"));
        QStringList ids;
        for (const QList<QVariant>& call : spy)
            ids << call.at(1).toString();
        QCOMPARE(ids, requested);
    }

    void onlyCurrentVersionStaysArchived()
    {
        setSpace(2, 0);
        const QString blob = CArchiveManager::getBlobPath(QStringLiteral("G1"), QStringLiteral("V4"), true, true)
                             + QStringLiteral("V4");
        const QString current = CArchiveManager::getBlobPath(QStringLiteral("G1"), QStringLiteral("V1"), true, true)
                                + QStringLiteral("V1");
        for (const QString& path : {blob, current}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("blob");
        }
        QVERIFY(m_Job->checkAndHandleDownloadContentOnlyCurrent(1, 10));
        QVERIFY(!QFile::exists(blob));
        QVERIFY(QFile::exists(current));
        QString flags;
        QVERIFY(m_Fixture.database().runSql(
            QStringLiteral("SELECT GROUP_CONCAT(Flags ORDER BY ID) FROM kl2.tbl_version WHERE FileID = 10"), &flags));
        QCOMPARE(flags.trimmed(), QStringLiteral("8,0,4,0"));
    }

    void otherModesTouchNothing()
    {
        setSpace(0, 0);
        QVERIFY(m_Job->checkAndHandleDownloadContentOnlyCurrent(1, 10));
        QString flags;
        QVERIFY(m_Fixture.database().runSql(
            QStringLiteral("SELECT GROUP_CONCAT(Flags ORDER BY ID) FROM kl2.tbl_version WHERE FileID = 10"), &flags));
        QCOMPARE(flags.trimmed(), QStringLiteral("8,0,4,8"));
    }
};

QTEST_GUILESS_MAIN(tst_CFSJobSynchronizerArchive)
#include "tst_CFSJobSynchronizerArchive.moc"
