// Events converted into what has to happen here, each written over its own
// row: a move onto a taken name becomes a move-and-rename, a restore a move,
// rename or both, a first version of an unknown file its creation. Also: a move
// onto a taken name becomes a move-and-rename written over the move's
// own row: same row id, the new class, the new name, waiting again; a row
// that cannot be rewritten gives no event and stays as it was.

#include <QtTest>

#include "CSyncTestEvents.h"
#include "CSyncTestFixture.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRecoveredFromTrash.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileUndeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFirstFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"
#include "dbapi/CDBEventInEntry.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "synchronizer/CFSJobSynchronizer.h"
#include "synchronizer/CSynchronizer.h"
#include "threading/exceptions/CException.h"

class tst_CFSJobSynchronizerConversions : public QObject
{
    Q_OBJECT

private:
    CSyncTestFixture m_Fixture;

    template <class TEvent>
    static TEvent* prepared(TEvent* event)
    {
        auto* info = new CEventFileInfo();
        info->setFilePath(QStringLiteral("/from/"));
        info->setFileName(QStringLiteral("report.doc"));
        event->setFileInfo(info);
        event->setSpaceID(1);
        event->setFileId(QStringLiteral("F1"));
        event->setNewPath(QStringLiteral("/to/"));
        event->setTargetParentFileId(QStringLiteral("P2"));
        event->setCreatorDeviceId(QLatin1String(CSyncTestEvents::kMemberDevice));
        return event;
    }

    // The event stored in the row, read back.
    AEvent* readRow(quint32 rowID)
    {
        CDBFileSystemAPI api(QStringLiteral("conversion_reader"));
        QList<CDBEventInEntry> rows;
        api.getEventsInBySpaceAndStatus(1, rows);
        for (const CDBEventInEntry& row : rows) {
            if (row.m_ID.toUInt() == rowID) {
                ISerializable* object = ASerializeFactory().deserializeFromByteArray(row.m_Event.toByteArray());
                return dynamic_cast<AEvent*>(object);
            }
        }
        return nullptr;
    }

private slots:
    void initTestCase() { QVERIFY2(m_Fixture.start(), qPrintable(m_Fixture.lastError())); }
    void init() { QVERIFY(m_Fixture.setUpSpaces({1})); }
    void cleanup() { QCOMPARE(AEvent::liveCount(), 0); }
    void cleanupTestCase() { m_Fixture.stop(); }

    void fileMoveBecomesMoveAndRename()
    {
        CSynchronizer queue;
        queue.threadManagement().shutDown();
        CFSJobSynchronizer job(nullptr, &queue);
        auto* move = prepared(new CEventFileMoved());
        const quint32 row = m_Fixture.storeRow(move);
        CEventFileMovedAndRenamed* converted = job.createFileMovedAndRenamedEvent(move, QStringLiteral("report(x).doc"));
        QVERIFY(converted);
        QCOMPARE(converted->getEventID(), row);
        QCOMPARE(converted->getNewName(), QStringLiteral("report(x).doc"));
        QCOMPARE(converted->getNewPath(), QStringLiteral("/to/"));
        QCOMPARE(converted->getFileInfo()->getFileName(), QStringLiteral("report.doc"));
        IGuardedEmit::releaseConnection(converted);
        IGuardedEmit::releaseConnection(move);

        AEvent* stored = readRow(row);
        QVERIFY(stored);
        QCOMPARE(int(stored->getClassType()), 7);
        QCOMPARE(dynamic_cast<CEventFileMovedAndRenamed*>(stored)->getNewName(), QStringLiteral("report(x).doc"));
        IGuardedEmit::releaseConnection(stored);
        QCOMPARE(m_Fixture.rowStatus(row), 1);
    }

    void folderMoveKeepsItsContentIDs()
    {
        CSynchronizer queue;
        queue.threadManagement().shutDown();
        CFSJobSynchronizer job(nullptr, &queue);
        auto* move = prepared(new CEventFolderMoved());
        move->getGlobalFileIDs() << QStringLiteral("C1") << QStringLiteral("C2");
        const quint32 row = m_Fixture.storeRow(move);
        CEventFolderMovedAndRenamed* converted = job.createFolderMovedAndRenamedEvent(move, QStringLiteral("docs2"));
        QVERIFY(converted);
        QCOMPARE(converted->getGlobalFileIDs(), (QStringList{"C1", "C2"}));
        IGuardedEmit::releaseConnection(converted);
        IGuardedEmit::releaseConnection(move);
        AEvent* stored = readRow(row);
        QVERIFY(stored);
        QCOMPARE(int(stored->getClassType()), 12);
        IGuardedEmit::releaseConnection(stored);
    }

    void restoresBecomeMovesAndRenames_data()
    {
        QTest::addColumn<bool>("recovery");
        QTest::addColumn<int>("target"); // class code made
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("parent");
        QTest::newRow("recovery to move-and-rename") << true << 7 << "a.txt" << "/back/" << "D1";
        QTest::newRow("recovery to rename") << true << 4 << "a.txt" << "" << "D1";
        QTest::newRow("recovery to move") << true << 6 << "" << "/back/" << "D1";
        QTest::newRow("undelete to move-and-rename") << false << 7 << "b.txt" << "/there/" << "T1";
        QTest::newRow("undelete to rename") << false << 4 << "b.txt" << "" << "T1";
        QTest::newRow("undelete to move") << false << 6 << "" << "/there/" << "OWN";
    }

    void restoresBecomeMovesAndRenames()
    {
        QFETCH(bool, recovery);
        QFETCH(int, target);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(QString, parent);
        CSynchronizer queue;
        queue.threadManagement().shutDown();
        CFSJobSynchronizer job(nullptr, &queue);
        CEventsFile* source = nullptr;
        if (recovery) {
            auto* e = new CEventFileRecoveredFromTrash();
            e->getLocalFileIDs() << 11 << 12;
            e->getGlobalFileIDs() << QStringLiteral("D1") << QStringLiteral("D2");
            source = e;
        } else {
            auto* e = new CEventFileUndeleted();
            e->setParentId(QStringLiteral("OWN"));
            e->setTargetParentFileId(QStringLiteral("T1"));
            e->setTargetParentLocalID(21);
            e->setNewName(QStringLiteral("b.txt"));
            e->setNewPath(QStringLiteral("/there/"));
            source = e;
        }
        auto* info = new CEventFileInfo();
        info->setFilePath(QStringLiteral("/back/"));
        info->setFileName(QStringLiteral("a.txt"));
        source->setFileInfo(info);
        source->setSpaceID(1);
        source->setFileId(QStringLiteral("F1"));
        source->setLocalID(5);
        const quint32 row = m_Fixture.storeRow(source);

        CEventsFile* converted = nullptr;
        auto* asRecovery = dynamic_cast<CEventFileRecoveredFromTrash*>(source);
        auto* asUndelete = dynamic_cast<CEventFileUndeleted*>(source);
        if (target == 7)
            converted = asRecovery ? job.createFileMovedAndRenamedEvent(asRecovery)
                                   : job.createFileMovedAndRenamedEvent(asUndelete);
        else if (target == 4)
            converted = asRecovery ? static_cast<CEventsFile*>(job.createFileRenamedEvent(asRecovery))
                                   : job.createFileRenamedEvent(asUndelete);
        else
            converted = asRecovery ? job.createFileMovedEvent(asRecovery) : job.createFileMovedEvent(asUndelete);
        QVERIFY(converted);
        QCOMPARE(int(converted->getClassType()), target);
        QCOMPARE(converted->getEventID(), row);
        QCOMPARE(converted->getLocalID(), 5u);
        QCOMPARE(converted->getParentId(), parent);
        if (auto* e = dynamic_cast<CEventFileMovedAndRenamed*>(converted)) {
            QCOMPARE(e->getNewName(), name);
            QCOMPARE(e->getNewPath(), path);
        } else if (auto* e = dynamic_cast<CEventFileRenamed*>(converted)) {
            QCOMPARE(e->getNewFileName(), name);
        } else if (auto* e = dynamic_cast<CEventFileMoved*>(converted)) {
            QCOMPARE(e->getNewPath(), path);
        }
        IGuardedEmit::releaseConnection(converted);
        IGuardedEmit::releaseConnection(source);
        AEvent* stored = readRow(row);
        QVERIFY(stored);
        QCOMPARE(int(stored->getClassType()), target);
        IGuardedEmit::releaseConnection(stored);
    }

    void firstVersionBecomesFileCreation_data()
    {
        QTest::addColumn<QString>("parentID");
        QTest::addColumn<bool>("folderKnown");
        QTest::addColumn<QString>("expectedParent"); // empty: no event
        QTest::newRow("sound parent") << "P1" << false << "P1";
        QTest::newRow("parent id of the file itself, folder known") << "V1" << true << "DOCS";
        QTest::newRow("parent id of the file itself, folder unknown") << "V1" << false << "";
    }

    void firstVersionBecomesFileCreation()
    {
        QFETCH(QString, parentID);
        QFETCH(bool, folderKnown);
        QFETCH(QString, expectedParent);
        if (folderKnown) {
            QVERIFY(m_Fixture.database().runSql(QStringLiteral(
                "INSERT INTO kl2.tbl_file (SpaceID, Name, Path, GlobalID, Flags) VALUES (1, 'docs', '/', 'DOCS', 1)")));
        }
        CSynchronizer queue;
        queue.threadManagement().shutDown();
        CFSJobSynchronizer job(nullptr, &queue);
        auto* version = new CEventVersionCreated();
        auto* info = new CEventFileInfo();
        info->setFilePath(QStringLiteral("/docs/"));
        info->setFileName(QStringLiteral("a.txt"));
        version->setFileInfo(info);
        version->setSpaceID(1);
        version->setFileId(QStringLiteral("V1"));
        version->setParentId(parentID);
        version->setFileGlobalID(QStringLiteral("F1"));
        const quint32 row = m_Fixture.storeRow(version);
        CEventFirstFileCreated* converted = job.createFirstFileCreatedEvent(version);
        QCOMPARE(converted != nullptr, !expectedParent.isEmpty());
        AEvent* stored = readRow(row);
        QVERIFY(stored);
        if (converted) {
            QCOMPARE(converted->getParentId(), expectedParent);
            QCOMPARE(converted->getFileGlobalID(), QStringLiteral("F1"));
            QCOMPARE(int(stored->getClassType()), 23);
        } else {
            QCOMPARE(int(stored->getClassType()), 20);
        }
        IGuardedEmit::releaseConnection(stored);
        IGuardedEmit::releaseConnection(converted);
        IGuardedEmit::releaseConnection(version);
    }

    void rowGoneGivesNoEvent()
    {
        CSynchronizer queue;
        queue.threadManagement().shutDown();
        CFSJobSynchronizer job(nullptr, &queue);
        auto* move = prepared(new CEventFileMoved());
        move->setEventID(999999);
        bool thrown = false;
        try {
            QVERIFY(!job.createFileMovedAndRenamedEvent(move, QStringLiteral("x")));
        } catch (CException* exception) {
            thrown = true;
            delete exception;
        }
        QVERIFY(thrown);
        IGuardedEmit::releaseConnection(move);
    }
};

QTEST_GUILESS_MAIN(tst_CFSJobSynchronizerConversions)
#include "tst_CFSJobSynchronizerConversions.moc"
