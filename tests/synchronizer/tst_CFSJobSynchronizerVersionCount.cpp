// The space's limit on kept versions: the oldest non-current versions beyond
// it are deleted as if by the user and the deletions published, behind a
// raise of the space's version where the space is older than version
// deletions. The deletion itself is done by a stand-in that marks the
// version deleted or fails on request.

#include <QtTest>

#include "CSyncTestFixture.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventSpaceUpdateVersion.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionDeleted.h"
#include "synchronizer/CFSJobSynchronizer.h"
#include "synchronizer/CSynchronizer.h"

namespace
{
class CDeletingJobSynchronizer : public CFSJobSynchronizer
{
public:
    CDeletingJobSynchronizer(CSynchronizer* queue, CTestDatabase& database)
        : CFSJobSynchronizer(nullptr, queue)
        , m_Database(database)
    {
    }

    bool processDeleteVersionFinallyEvent(CEventVersionDeleted* event) override
    {
        m_Asked << event->getFileId();
        if (m_Fail) {
            cleanUpEventIn(event, true, true);
            return false;
        }
        m_Database.runSql(QStringLiteral("UPDATE kl2.tbl_version SET Flags = 2 WHERE GlobalID = '%1'")
                              .arg(event->getFileId()));
        cleanUpEventIn(event, true, false);
        return true;
    }

    CTestDatabase& m_Database;
    bool m_Fail = false;
    QStringList m_Asked;
};
} // namespace

class tst_CFSJobSynchronizerVersionCount : public QObject
{
    Q_OBJECT

private:
    CSyncTestFixture m_Fixture;
    std::unique_ptr<CSynchronizer> m_Queue;
    std::unique_ptr<CDeletingJobSynchronizer> m_Job;
    QStringList m_Published;

    void setMode(quint32 mode, bool transferEnabled = true)
    {
        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("G1");
        data.rootPath = m_Fixture.rootOf(1);
        data.downloadContent = mode;
        data.transferEnabled = transferEnabled;
        CExternalSpaceController::instance()->setSpace(1, data);
    }

    // File FA with versions V1 to V4 (numbers 1 to 4), all live.
    void makeSpace(quint32 spaceVersion, quint32 versionCount, quint32 currentVersionID)
    {
        QVERIFY(m_Fixture.database().runSql(
            QStringLiteral("INSERT INTO kl2.tbl_space (ID, SpaceName, GlobalID, SpaceVersion, VersionCount) VALUES "
                           "(1, 's', 'G1', %1, %2);"
                           "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, GlobalID, Flags, CurrentVersionID) "
                           "VALUES (10, 1, '/', 'a.txt', 'FA', 0, %3);"
                           "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags, Created) "
                           "VALUES (101, 1, 10, 'V1', 1, 0, 1000), (102, 1, 10, 'V2', 2, 0, 2000), "
                           "(103, 1, 10, 'V3', 3, 8, 3000), (104, 1, 10, 'V4', 4, 0, 4000);")
                .arg(spaceVersion)
                .arg(versionCount)
                .arg(currentVersionID)));
    }

private slots:
    void initTestCase() { QVERIFY2(m_Fixture.start(), qPrintable(m_Fixture.lastError())); }

    void init()
    {
        QVERIFY(m_Fixture.setUpSpaces({1}));
        m_Queue = std::make_unique<CSynchronizer>();
        m_Queue->threadManagement().shutDown();
        m_Job = std::make_unique<CDeletingJobSynchronizer>(m_Queue.get(), m_Fixture.database());
        m_Published.clear();
        connect(m_Job.get(), &CFSJobSynchronizer::newEvent, this, [this](AEvent* event) {
            QString text = QString::number(event->getClassType());
            if (auto* deleted = dynamic_cast<CEventVersionDeleted*>(event)) {
                text += QStringLiteral(":%1/%2/%3/%4/%5")
                            .arg(deleted->getFileId(), deleted->getParentId(),
                                 deleted->getFileInfo()->getFilePath() + deleted->getFileInfo()->getFileName())
                            .arg(deleted->getCreatorType())
                            .arg(deleted->getFileInfo()->getFileTimeStamp().toMSecsSinceEpoch());
            } else if (auto* raise = dynamic_cast<CEventSpaceUpdateVersion*>(event)) {
                text += QStringLiteral(":%1/%2").arg(raise->getSpaceVersion()).arg(raise->getGlobalSpaceID());
            }
            m_Published << text;
            IGuardedEmit::releaseConnection(event);
        });
    }

    void cleanup()
    {
        m_Job.reset();
        m_Queue.reset();
        QCOMPARE(AEvent::liveCount(), 0);
    }

    void cleanupTestCase() { m_Fixture.stop(); }

    void versionCount_data()
    {
        QTest::addColumn<quint32>("mode");
        QTest::addColumn<quint32>("spaceVersion");
        QTest::addColumn<quint32>("currentVersionID");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("published");

        const QString v1 = QStringLiteral("21:V1/FA//3/1000");
        const QString v2 = QStringLiteral("21:V2/FA//3/2000");
        const QString raise = QStringLiteral("72:1001/G1");
        QTest::newRow("space without a limit") << 0u << 1001u << 104u << false << true << QStringList()
                                               << QStringList();
        QTest::newRow("two versions beyond the limit")
            << 4u << 1001u << 104u << false << false << QStringList{"V1", "V2"} << QStringList{v1, v2};
        QTest::newRow("older space raises its version before each deletion")
            << 4u << 1000u << 104u << false << false << QStringList{"V1", "V2"}
            << QStringList{raise, v1, raise, v2};
        QTest::newRow("the oldest version is the current one")
            << 4u << 1001u << 101u << false << false << QStringList() << QStringList();
        QTest::newRow("a failing deletion ends the run")
            << 4u << 1001u << 104u << true << false << QStringList{"V1"} << QStringList();
    }

    void versionCount()
    {
        QFETCH(quint32, mode);
        QFETCH(quint32, spaceVersion);
        QFETCH(quint32, currentVersionID);
        QFETCH(bool, fail);
        QFETCH(bool, result);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, published);
        setMode(mode);
        makeSpace(spaceVersion, 2, currentVersionID);
        m_Job->m_Fail = fail;

        QCOMPARE(m_Job->checkAndHandleDownloadContentVersionCount(1, 10), result);
        QCOMPARE(m_Job->m_Asked, asked);
        QCOMPARE(m_Published, published);
        QCOMPARE(m_Fixture.outgoingRowCount(1), published.size());
        // Each deletion's own incoming row is gone with it.
        QString rows;
        QVERIFY(m_Fixture.database().runSql(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventin"), &rows));
        QCOMPARE(rows.trimmed(), QStringLiteral("0"));
    }

    // A raise that cannot be published leaves the version in place and the
    // user's deletion waiting, so that no member is left behind.
    void unpublishableRaiseDeletesNothing()
    {
        setMode(4);
        makeSpace(1000, 2, 104);
        auto* event = new CEventVersionDeleted();
        event->setSpaceID(1);
        event->setGlobalSpaceID(QStringLiteral("G1"));
        event->setCreatorType(AEvent::eCreatorUserInterface);
        event->setFileId(QStringLiteral("V1"));
        event->setFileInfo(new CEventFileInfo());
        const quint32 row = m_Fixture.storeRow(event);
        QVERIFY(row != 0);
        QVERIFY(m_Fixture.database().runSql(QStringLiteral("RENAME TABLE kl2.tbl_eventout TO kl2.tbl_eventout_away")));
        const bool applied = m_Job->processGuiDeleteVersionFinallyEvent(event);
        QVERIFY(m_Fixture.database().runSql(QStringLiteral("RENAME TABLE kl2.tbl_eventout_away TO kl2.tbl_eventout")));
        QVERIFY(!applied);
        QVERIFY(m_Job->m_Asked.isEmpty());
        QCOMPARE(m_Fixture.rowStatus(row), 1);
        QVERIFY(m_Published.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_CFSJobSynchronizerVersionCount)
#include "tst_CFSJobSynchronizerVersionCount.moc"
