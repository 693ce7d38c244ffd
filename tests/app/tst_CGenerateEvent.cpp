// The user's file actions as stored events: each waits in the incoming-event
// table as an action of this device's user interface and reaches the
// synchronizer's queue with its row id; one that cannot be stored goes
// nowhere.

#include <QtTest>

#include "CTestDatabase.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeletedLocally.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRecoveredFromTrash.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileUndeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionConflictIgnored.h"
#include "KL2DataModules/CExternalSpaceController.h"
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

    // Space 4 ("SPACE4"): /a lives, /a/b lies in the trash, /gone has no row
    // at all; each trashed file sits in one of these folders.
    void fillTrash()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "DELETE FROM kl2.tbl_eventin; DELETE FROM kl2.tbl_file; DELETE FROM kl2.tbl_version;"
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, GlobalID) VALUES "
            "(1, 4, '', '/', 1, 'R'), (2, 4, '/', 'a', 1, 'GA'), (3, 4, '/a/', 'b', 3, 'GB'),"
            "(10, 4, '/', 'r.txt', 2, 'F10'), (11, 4, '/a/', 'x.txt', 2, 'F11'),"
            "(12, 4, '/a/b/', 'y.txt', 2, 'F12'), (13, 4, '/gone/', 'z.txt', 2, 'F13');"
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags) VALUES "
            "(1, 4, 11, 'V2', 2, 0), (2, 4, 11, 'V1', 1, 0)")));
        CExternalSpaceController::TSpaceData space;
        space.globalID = QStringLiteral("SPACE4");
        CExternalSpaceController::instance()->setSpace(4, space);
    }

    // The events the synchronizer's queue got; each must name its stored
    // row, written with flags and status 1 and the event's id still 0.
    QList<AEvent*> takeQueued(CSynchronizer& queue)
    {
        QList<AEvent*> events;
        AEvent* event = nullptr;
        while (queue.getNextSynchronizerJob(&event)) {
            events.append(event);
            QString row;
            m_Database.runSql(
                QStringLiteral("SELECT Flags, EventStatus, HEX(Event) FROM kl2.tbl_eventin WHERE ID = %1")
                    .arg(event->getEventID()),
                &row);
            const QStringList fields = row.trimmed().split(QLatin1Char('\t'));
            if (fields.size() != 3 || fields.at(0) != QLatin1String("1") || fields.at(1) != QLatin1String("1")) {
                m_Problems.append(QStringLiteral("row %1: %2").arg(event->getEventID()).arg(row));
                continue;
            }
            auto* stored = dynamic_cast<AEvent*>(
                ASerializeFactory().deserializeFromByteArray(QByteArray::fromHex(fields.at(2).toLatin1())));
            if (!stored || stored->getEventID() != 0 || stored->getClassType() != event->getClassType())
                m_Problems.append(QStringLiteral("row %1 holds another event").arg(event->getEventID()));
            if (stored)
                IGuardedEmit::releaseConnection(stored);
        }
        return events;
    }

    QStringList m_Problems;

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }
    void init() { m_Problems.clear(); }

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

    void recoveryFromTrash_data()
    {
        QTest::addColumn<quint32>("fileID");
        QTest::addColumn<int>("classType");
        QTest::addColumn<quint32>("target");
        QTest::addColumn<QList<quint32>>("chain");
        QTest::newRow("file in the root: back into the root")
            << 10u << int(CEventFileUndeleted::kClassType) << 1u << QList<quint32>();
        QTest::newRow("folder lives: back into it")
            << 11u << int(CEventFileUndeleted::kClassType) << 2u << QList<quint32>();
        QTest::newRow("folder trashed: it comes back with the file, the root never")
            << 12u << int(CEventFileRecoveredFromTrash::kClassType) << 0u << QList<quint32>{3, 2};
        QTest::newRow("folder neither live nor trashed: nothing") << 13u << 0 << 0u << QList<quint32>();
        QTest::newRow("no such file: nothing") << 99u << 0 << 0u << QList<quint32>();
    }

    void recoveryFromTrash()
    {
        QFETCH(quint32, fileID);
        QFETCH(int, classType);
        QFETCH(quint32, target);
        QFETCH(QList<quint32>, chain);
        fillTrash();
        CGenerateEvent generator;
        CSynchronizer queue;
        queue.threadManagement().shutDown();
        QVERIFY(static_cast<IEventConsumer&>(queue).connectProducer(&generator));
        generator.onRecoverFileFromTrash(4, fileID);

        const QList<AEvent*> events = takeQueued(queue);
        QVERIFY2(m_Problems.isEmpty(), qPrintable(m_Problems.join(QLatin1Char('\n'))));
        QCOMPARE(events.size(), classType ? 1 : 0);
        if (classType) {
            QCOMPARE(int(events.first()->getClassType()), classType);
            QCOMPARE(int(events.first()->getCreatorType()), int(AEvent::eCreatorUserInterface));
            QCOMPARE(events.first()->getGlobalSpaceID(), QStringLiteral("SPACE4"));
            if (auto* undeleted = dynamic_cast<CEventFileUndeleted*>(events.first())) {
                QCOMPARE(undeleted->getTargetParentLocalID(), target);
                QCOMPARE(undeleted->getParentLocalID(), 0u);
                QCOMPARE(undeleted->getFileId(), QStringLiteral("F%1").arg(fileID));
                QCOMPARE(undeleted->getNewPath(), undeleted->getFileInfo()->getFilePath());
            }
            if (auto* recovered = dynamic_cast<CEventFileRecoveredFromTrash*>(events.first())) {
                QCOMPARE(recovered->getLocalFileIDs(), chain);
                QCOMPARE(recovered->getGlobalFileIDs(), (QStringList{"GB", "GA"}));
                QCOMPARE(recovered->getParentLocalID(), chain.first());
            }
            IGuardedEmit::releaseConnection(events.first());
        }
        QCOMPARE(AEvent::liveCount(), 0);
    }

    // Each file is an action of its own: a missing one stops nothing.
    void recoveryOfSeveralFiles()
    {
        fillTrash();
        CGenerateEvent generator;
        CSynchronizer queue;
        queue.threadManagement().shutDown();
        QVERIFY(static_cast<IEventConsumer&>(queue).connectProducer(&generator));
        generator.onRecoverFilesFromTrash(4, {10, 13, 12});
        const QList<AEvent*> events = takeQueued(queue);
        QVERIFY2(m_Problems.isEmpty(), qPrintable(m_Problems.join(QLatin1Char('\n'))));
        QCOMPARE(events.size(), 2);
        QCOMPARE(static_cast<CEventsFile*>(events.at(0))->getLocalID(), 10u);
        QCOMPARE(static_cast<CEventsFile*>(events.at(1))->getLocalID(), 12u);
        for (AEvent* event : events)
            IGuardedEmit::releaseConnection(event);
        QCOMPARE(AEvent::liveCount(), 0);
    }

    void untrashIntoChosenFolder_data()
    {
        QTest::addColumn<quint32>("target");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QString>("expectedPath");
        QTest::newRow("same name into /a") << 2u << QString() << "x.txt" << "/a/";
        QTest::newRow("new name into the root") << 1u << "renamed.txt" << "renamed.txt" << "/";
        QTest::newRow("target without row: nothing") << 77u << "n" << QString() << QString();
    }

    void untrashIntoChosenFolder()
    {
        QFETCH(quint32, target);
        QFETCH(QString, newName);
        QFETCH(QString, expectedName);
        QFETCH(QString, expectedPath);
        fillTrash();
        CGenerateEvent generator;
        CSynchronizer queue;
        queue.threadManagement().shutDown();
        QVERIFY(static_cast<IEventConsumer&>(queue).connectProducer(&generator));
        generator.onUntrashFile(4, 11, 2, target, newName);
        const QList<AEvent*> events = takeQueued(queue);
        QVERIFY2(m_Problems.isEmpty(), qPrintable(m_Problems.join(QLatin1Char('\n'))));
        QCOMPARE(events.size(), expectedName.isEmpty() ? 0 : 1);
        if (!events.isEmpty()) {
            auto* undeleted = dynamic_cast<CEventFileUndeleted*>(events.first());
            QVERIFY(undeleted);
            QCOMPARE(undeleted->getNewName(), expectedName);
            QCOMPARE(undeleted->getNewPath(), expectedPath);
            QCOMPARE(undeleted->getParentLocalID(), 2u);
            QCOMPARE(undeleted->getTargetParentLocalID(), target);
            QCOMPARE(undeleted->getFileInfo()->getFileName(), QStringLiteral("x.txt"));
            IGuardedEmit::releaseConnection(undeleted);
        }
        QCOMPARE(AEvent::liveCount(), 0);
    }

    void localDeletion_data()
    {
        QTest::addColumn<quint32>("spaceID");
        QTest::addColumn<quint32>("fileID");
        QTest::addColumn<QStringList>("versions");
        QTest::newRow("versions in order of their global ids") << 4u << 11u << QStringList{"V1", "V2"};
        QTest::newRow("file without versions") << 4u << 10u << QStringList();
        QTest::newRow("unknown file: nothing") << 4u << 99u << QStringList{"-"};
        QTest::newRow("space without global id: nothing") << 5u << 11u << QStringList{"-"};
    }

    void localDeletion()
    {
        QFETCH(quint32, spaceID);
        QFETCH(quint32, fileID);
        QFETCH(QStringList, versions);
        fillTrash();
        CGenerateEvent generator;
        CSynchronizer queue;
        queue.threadManagement().shutDown();
        QVERIFY(static_cast<IEventConsumer&>(queue).connectProducer(&generator));
        generator.onDeleteFileLocally(spaceID, fileID, 2);
        const QList<AEvent*> events = takeQueued(queue);
        QVERIFY2(m_Problems.isEmpty(), qPrintable(m_Problems.join(QLatin1Char('\n'))));
        const bool expected = versions != QStringList{"-"};
        QCOMPARE(events.size(), expected ? 1 : 0);
        if (expected) {
            auto* purge = dynamic_cast<CEventFileDeletedLocally*>(events.first());
            QVERIFY(purge);
            QCOMPARE(purge->getGlobalVersionIDs(), versions);
            QCOMPARE(purge->getParentLocalID(), 2u);
            QVERIFY(purge->getParentId().isEmpty());
            QVERIFY(purge->getDeleteTimeStamp().isValid());
            IGuardedEmit::releaseConnection(purge);
        }
        QString rows;
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventin"), &rows));
        QCOMPARE(rows.trimmed(), expected ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(AEvent::liveCount(), 0);
    }

    void unstorableActionGoesNowhere()
    {
        m_Database.stop();
        CGenerateEvent generator;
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
