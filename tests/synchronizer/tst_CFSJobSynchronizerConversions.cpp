// A move onto a taken name becomes a move-and-rename written over the move's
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
