// The user's file actions as stored events: each waits in the incoming-event
// table as an action of this device's user interface and reaches the
// synchronizer's queue with its row id; one that cannot be stored goes
// nowhere.

#include <QtTest>

#include "CTestDatabase.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionConflictIgnored.h"
#include "app/CGenerateEvent.h"
#include "synchronizer/CSynchronizer.h"

class tst_CGenerateEvent : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;

    static AEvent* folderCreated(quint32 spaceID)
    {
        auto* event = new CEventFolderCreated();
        auto* info = new CEventFileInfo();
        info->setFilePath(QStringLiteral("/"));
        info->setFileName(QStringLiteral("new folder"));
        event->setFileInfo(info);
        event->setSpaceID(spaceID);
        return event;
    }

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }

    void actionIsStoredAndQueued()
    {
        CGenerateEvent generator;
        CSynchronizer queue;
        queue.threadManagement().shutDown();
        QVERIFY(static_cast<IEventConsumer&>(queue).connectProducer(&generator));
        QVERIFY(generator.onUserAction(folderCreated(4)));

        QString rows;
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT ID, EventStatus FROM kl2.tbl_eventin WHERE SpaceID = 4"), &rows));
        const QStringList fields = rows.trimmed().split(QLatin1Char('\t'));
        QCOMPARE(fields.size(), 2);
        QCOMPARE(fields.at(1), QStringLiteral("1"));

        AEvent* queued = nullptr;
        QVERIFY(queue.getNextSynchronizerJob(&queued));
        QCOMPARE(queued->getEventID(), fields.at(0).toUInt());
        QCOMPARE(int(queued->getCreatorType()), int(AEvent::eCreatorUserInterface));
        IGuardedEmit::releaseConnection(queued);
        QCOMPARE(AEvent::liveCount(), 0);
    }

    void ignoredConflict_data()
    {
        QTest::addColumn<quint32>("fileID");
        QTest::addColumn<QList<quint32>>("versions");
        QTest::addColumn<bool>("queued");
        QTest::newRow("versions of a known file") << 10u << QList<quint32>{5, 7} << true;
        QTest::newRow("empty version list") << 10u << QList<quint32>() << true;
        QTest::newRow("unknown file") << 11u << QList<quint32>{5} << false;
    }

    void ignoredConflict()
    {
        QFETCH(quint32, fileID);
        QFETCH(QList<quint32>, versions);
        QFETCH(bool, queued);
        QVERIFY(m_Database.runSql(QStringLiteral(
            "DELETE FROM kl2.tbl_eventin; DELETE FROM kl2.tbl_file WHERE ID = 10;"
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, GlobalID) VALUES (10, 4, '/', 'a.txt', 'FA')")));
        CGenerateEvent generator;
        CSynchronizer queue;
        queue.threadManagement().shutDown();
        QVERIFY(static_cast<IEventConsumer&>(queue).connectProducer(&generator));
        generator.onIgnoreConflict(4, fileID, versions);

        AEvent* event = nullptr;
        QCOMPARE(queue.getNextSynchronizerJob(&event), queued);
        QString rows;
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventin"), &rows));
        QCOMPARE(rows.trimmed(), queued ? QStringLiteral("1") : QStringLiteral("0"));
        if (queued) {
            auto* ignored = dynamic_cast<CEventVersionConflictIgnored*>(event);
            QVERIFY(ignored);
            QCOMPARE(int(ignored->getCreatorType()), int(AEvent::eCreatorUserInterface));
            QCOMPARE(ignored->getLocalFileID(), 10u);
            QCOMPARE(ignored->getFileGlobalID(), QStringLiteral("FA"));
            QCOMPARE(ignored->getConflictedVersionIDs(), versions);
            IGuardedEmit::releaseConnection(event);
        }
        QCOMPARE(AEvent::liveCount(), 0);
    }

    void unstorableActionGoesNowhere()
    {
        m_Database.stop();
        CGenerateEvent generator(QStringLiteral("generator_without_server"));
        CSynchronizer queue;
        queue.threadManagement().shutDown();
        QVERIFY(static_cast<IEventConsumer&>(queue).connectProducer(&generator));
        QVERIFY(!generator.onUserAction(folderCreated(4)));
        QVERIFY(!queue.synchronizerJobsExist());
        QCOMPARE(AEvent::liveCount(), 0);
        QVERIFY(m_Database.start());
    }
};

QTEST_GUILESS_MAIN(tst_CGenerateEvent)
#include "tst_CGenerateEvent.moc"
