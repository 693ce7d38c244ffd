// A member's decision to keep the current version of a file and ignore the
// parallel ones: own decisions by local version ids and then published,
// other members' decisions by global version ids, with only the versions
// this device has resolved.

#include <QtTest>

#include "CSyncTestEvents.h"
#include "CSyncTestFixture.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionConflictIgnored.h"
#include "synchronizer/CFSJobSynchronizer.h"
#include "synchronizer/CSynchronizer.h"

class tst_CFSJobSynchronizerConflicts : public QObject
{
    Q_OBJECT

private:
    CSyncTestFixture m_Fixture;
    std::unique_ptr<CSynchronizer> m_Queue;
    std::unique_ptr<CFSJobSynchronizer> m_Job;

    QString query(const QString& sql)
    {
        QString output;
        if (!m_Fixture.database().runSql(sql, &output))
            return QStringLiteral("query failed");
        return output.trimmed();
    }

private slots:
    void initTestCase() { QVERIFY2(m_Fixture.start(), qPrintable(m_Fixture.lastError())); }

    void init()
    {
        QVERIFY(m_Fixture.setUpSpaces({1}));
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

    // File FA: versions 5 (V5) and 7 (V7) both made from version 1 (V1).
    void ignoreConflict_data()
    {
        QTest::addColumn<quint8>("creator");
        QTest::addColumn<QString>("fileGlobalID");
        QTest::addColumn<int>("fileFlags");
        QTest::addColumn<QList<quint32>>("localIDs");
        QTest::addColumn<QStringList>("globalIDs");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("branchFlags");
        QTest::addColumn<bool>("stillConflicted");
        QTest::addColumn<int>("notices");
        QTest::addColumn<int>("published");

        const quint8 own = AEvent::eCreatorUserInterface;
        const quint8 member = AEvent::eCreatorSynchronizer;
        QTest::newRow("file unknown") << member << "NOPE" << 4 << QList<quint32>() << QStringList{"V5", "V7"}
                                      << false << "0,0" << true << 0 << 0;
        QTest::newRow("own decision") << own << "FA" << 4 << QList<quint32>{5, 7} << QStringList() << true << "1,1"
                                      << false << 0 << 1;
        QTest::newRow("own decision on a file not in conflict")
            << own << "FA" << 0 << QList<quint32>{5, 7} << QStringList() << false << "0,0" << false << 0 << 0;
        QTest::newRow("member's decision") << member << "FA" << 4 << QList<quint32>{99} << QStringList{"V5", "V7"}
                                           << true << "1,1" << false << 1 << 0;
        QTest::newRow("member names a version this device lacks")
            << member << "FA" << 4 << QList<quint32>() << QStringList{"V5", "VX"} << true << "1,0" << true << 1 << 0;
        QTest::newRow("member's decision on a file no longer in conflict")
            << member << "FA" << 0 << QList<quint32>() << QStringList{"V5", "V7"} << true << "0,0" << false << 1 << 0;
        QTest::newRow("member's decision on a trashed file")
            << member << "FA" << 6 << QList<quint32>() << QStringList{"V5", "V7"} << true << "1,1" << false << 0 << 0;
    }

    void ignoreConflict()
    {
        QFETCH(quint8, creator);
        QFETCH(QString, fileGlobalID);
        QFETCH(int, fileFlags);
        QFETCH(QList<quint32>, localIDs);
        QFETCH(QStringList, globalIDs);
        QFETCH(bool, result);
        QFETCH(QString, branchFlags);
        QFETCH(bool, stillConflicted);
        QFETCH(int, notices);
        QFETCH(int, published);
        QVERIFY(m_Fixture.database().runSql(
            QStringLiteral("INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, GlobalID, Flags) VALUES "
                           "(10, 1, '/', 'a.txt', 'FA', %1);"
                           "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo) VALUES "
                           "(1, 1, 10, 'V1', 1), (5, 1, 10, 'V5', 2), (7, 1, 10, 'V7', 3);"
                           "INSERT INTO kl2.tbl_parentversion (SpaceID, FileID, VersionID, ParentID, Flags) VALUES "
                           "(1, 10, 5, 1, 0), (1, 10, 7, 1, 0)")
                .arg(fileFlags)));

        auto* event = new CEventVersionConflictIgnored();
        event->setSpaceID(1);
        event->setCreatorType(creator);
        event->setCreatorDeviceId(QLatin1String(CSyncTestEvents::kMemberDevice));
        event->setFileGlobalID(fileGlobalID);
        event->setConflictedVersionIDs(localIDs);
        event->getConflictedGlobalVersionIDs() = globalIDs;
        const quint32 row = m_Fixture.storeRow(event);
        QVERIFY(row != 0);

        int history = 0;
        connect(m_Job.get(), &CFSJobSynchronizer::newHistoryEvent, this, [&history](AEvent* copy) {
            ++history;
            IGuardedEmit::releaseConnection(copy);
        });
        connect(m_Job.get(), &CFSJobSynchronizer::newEvent, this,
                [](AEvent* copy) { IGuardedEmit::releaseConnection(copy); });
        QSignalSpy refreshed(m_Job.get(), &CFSJobSynchronizer::doUpdateVersionsByPath);

        const bool applied = creator == AEvent::eCreatorUserInterface ? m_Job->processGuiIgnoreVersionConflict(event)
                                                                      : m_Job->processIgnoreVersionConflict(event);
        QCOMPARE(applied, result);
        QCOMPARE(m_Fixture.rowStatus(row), -1);
        QCOMPARE(query(QStringLiteral("SELECT GROUP_CONCAT(Flags ORDER BY VersionID) FROM kl2.tbl_parentversion")),
                 branchFlags);
        QCOMPARE(query(QStringLiteral("SELECT Flags & 4 FROM kl2.tbl_file WHERE ID = 10")),
                 stillConflicted ? QStringLiteral("4") : QStringLiteral("0"));
        QCOMPARE(history, notices);
        QCOMPARE(refreshed.size(), notices);
        if (notices)
            QCOMPARE(refreshed.first().at(1).toString(), QStringLiteral("/"));
        QCOMPARE(m_Fixture.outgoingRowCount(1), published);
    }

    void failingLookUpEndsTheEventAndPassesTheFailureOn()
    {
        auto* event = new CEventVersionConflictIgnored();
        event->setSpaceID(1);
        event->setCreatorType(AEvent::eCreatorSynchronizer);
        event->setFileGlobalID(QStringLiteral("FA"));
        const quint32 row = m_Fixture.storeRow(event);
        // Without its table every look-up of the file fails with an exception.
        QVERIFY(m_Fixture.database().runSql(QStringLiteral("RENAME TABLE kl2.tbl_file TO kl2.tbl_file_away")));
        bool thrown = false;
        try {
            m_Job->processIgnoreVersionConflict(event);
        } catch (std::exception* exception) {
            thrown = true;
            delete exception;
        }
        QVERIFY(m_Fixture.database().runSql(QStringLiteral("RENAME TABLE kl2.tbl_file_away TO kl2.tbl_file")));
        QVERIFY(thrown);
        QCOMPARE(m_Fixture.rowStatus(row), -1);
    }
};

QTEST_GUILESS_MAIN(tst_CFSJobSynchronizerConflicts)
#include "tst_CFSJobSynchronizerConflicts.moc"
