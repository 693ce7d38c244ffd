#include <QtTest>

#include "CDBTestHelpers.h"
#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBEventInEntry.h"
#include "dbapi/CDBEventOutEntry.h"
#include "threading/exceptions/CException.h"

namespace
{
QList<quint32> ids(const QList<CDBEventOutEntry>& events)
{
    QList<quint32> result;
    for (const CDBEventOutEntry& event : events)
        result.append(event.m_ID.toUInt());
    return result;
}
} // namespace

// The event queues between the pipeline stages: incoming events for the
// synchronizer, outgoing events for the message builder, written and taken
// by different threads, each on its own connection.
class tst_CDBAPIEventQueues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }
    void init() { QVERIFY(m_Database.clearTables()); }

    void insertedEventsGetIncreasingIDsAndKeepTheirBytes()
    {
        CDBAPI api(QStringLiteral("archiver"), QString());
        // Serialized events hold every byte value, zero bytes included.
        QByteArray event;
        for (int value = 0; value < 256; ++value)
            event.append(char(value));
        quint32 first = 0;
        quint32 second = 0;
        QVERIFY(api.insertEventIn(7, event, first, 2, QByteArray("DEVICE"), 1));
        QVERIFY(api.insertEventIn(7, event, second, 0, QByteArray(), 1));
        QVERIFY(first > 0);
        QVERIFY(second > first);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CONCAT(SpaceID, ',', EventStatus, ',', Flags, ',', CreatorID, "
                                                   "',', LENGTH(Event)) FROM kl2.tbl_eventin WHERE ID = %1")
                                        .arg(first)),
                 QStringLiteral("7,1,2,DEVICE,256"));
        QList<CDBEventInEntry> waiting;
        QVERIFY(api.getEventsInByStatus(waiting, 1));
        QCOMPARE(waiting.size(), 2);
        QCOMPARE(waiting.at(0).m_Event.toByteArray(), event);

        quint32 outFirst = 0;
        quint32 outSecond = 0;
        QVERIFY(api.insertEventOut(7, event, outFirst, 1));
        QVERIFY(api.insertEventOut(8, QByteArray("x"), outSecond, 1));
        QVERIFY(outSecond > outFirst);
    }

    void outgoingBatchTakesTheOldest500OfOneSpace()
    {
        // 501 waiting events of space 1 and some of space 2, one of space 1 already taken.
        QString sql = QStringLiteral("INSERT INTO kl2.tbl_eventout (SpaceID, EventStatus, Event) VALUES (1, 2, 'old')");
        for (int index = 0; index < 501; ++index)
            sql += QStringLiteral(", (1, 1, 'e%1')").arg(index);
        sql += QStringLiteral(", (2, 1, 'a'), (2, 1, 'b')");
        QVERIFY(m_Database.runSql(sql));
        const quint32 firstWaiting =
            single(m_Database, QStringLiteral("SELECT MIN(ID) FROM kl2.tbl_eventout WHERE EventStatus = 1")).toUInt();

        CDBAPI builder(QStringLiteral("MessageBuilder"), QString());
        QVERIFY(builder.updateEventStatusOut(1, 2));
        QList<CDBEventOutEntry> batch;
        QVERIFY(builder.getNewEventsOut(batch, 1));
        // The unfinished earlier batch is read again with the new one.
        QCOMPARE(batch.size(), 501);
        QList<quint32> sorted = ids(batch);
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(ids(batch), sorted);
        QCOMPARE(batch.at(1).m_ID.toUInt(), firstWaiting);
        QCOMPARE(batch.last().m_ID.toUInt(), firstWaiting + 499);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(CONCAT(SpaceID, ':', ID - %1) ORDER BY ID) FROM "
                                                   "kl2.tbl_eventout WHERE EventStatus = 1")
                                        .arg(firstWaiting)),
                 QStringLiteral("1:500,2:501,2:502"));

        // A space without taken events: false and the caller's list as it was.
        QList<CDBEventOutEntry> none;
        QVERIFY(!builder.getNewEventsOut(none, 3));
        none.append(CDBEventOutEntry());
        QVERIFY(builder.getNewEventsOut(none, 3));
        QCOMPARE(none.size(), 1);

        // A package that could not be made returns its events and those behind
        // them, of its own space only.
        QVERIFY(builder.resetEventsOutFrom(1, firstWaiting + 498));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(CONCAT(SpaceID, ':', ID - %1) ORDER BY ID) FROM "
                                                   "kl2.tbl_eventout WHERE EventStatus = 1")
                                        .arg(firstWaiting)),
                 QStringLiteral("1:498,1:499,1:500,2:501,2:502"));

        // A new builder returns every event to the queue.
        QVERIFY(builder.updateEventStatusAllOut());
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventout WHERE EventStatus != 1")),
                 QStringLiteral("0"));
    }

    void writersAndTheBuilderOnTheirOwnConnections()
    {
        // The archiver and the synchronizer queue events while the message
        // builder takes a batch: the batch holds the events queued before it,
        // in queue order; the later ones wait in state 1.
        CDBAPI archiver(QStringLiteral("Archiver"), QString());
        CDBAPI synchronizer(QStringLiteral("Synchronizer"), QString());
        CDBAPI builder(QStringLiteral("MessageBuilder"), QString());
        QList<quint32> queued;
        for (int index = 0; index < 6; ++index) {
            quint32 id = 0;
            CDBAPI& writer = index % 2 ? synchronizer : archiver;
            QVERIFY(writer.insertEventOut(1, QByteArray::number(index), id, 1));
            queued.append(id);
        }
        QVERIFY(builder.updateEventStatusOut(1, 2));
        quint32 late = 0;
        QVERIFY(archiver.insertEventOut(1, QByteArray("late"), late, 1));
        QList<CDBEventOutEntry> batch;
        QVERIFY(builder.getNewEventsOut(batch, 1));
        QCOMPARE(ids(batch), queued);
        for (int index = 0; index < batch.size(); ++index)
            QCOMPARE(batch.at(index).m_Event.toByteArray(), QByteArray::number(index));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT EventStatus FROM kl2.tbl_eventout WHERE ID = %1").arg(late)),
                 QStringLiteral("1"));

        // A batch marked inside a transaction that is not committed yet is
        // not seen by the other connections.
        builder.getConnection().beginTransaction();
        QVERIFY(builder.updateEventStatusOut(1, 2));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT EventStatus FROM kl2.tbl_eventout WHERE ID = %1").arg(late)),
                 QStringLiteral("1"));
        builder.getConnection().rollbackTransaction();
        QCOMPARE(single(m_Database, QStringLiteral("SELECT EventStatus FROM kl2.tbl_eventout WHERE ID = %1").arg(late)),
                 QStringLiteral("1"));
    }

    void listenerAndSynchronizerOnTheirOwnConnections()
    {
        // The download listener stores events while the synchronizer puts the
        // space's events off and later takes them back, all in queue order.
        CDBAPI listener(QStringLiteral("DownLoadMessageListener"), QString());
        CDBAPI synchronizer(QStringLiteral("Synchronizer"), QString());
        QList<quint32> queued;
        for (int index = 0; index < 3; ++index) {
            quint32 id = 0;
            QVERIFY(listener.insertEventIn(1, QByteArray::number(index), id, 0, QByteArray("PEER"), 1));
            queued.append(id);
        }
        QVERIFY(synchronizer.updateEventStatusIn(1, 7));
        quint32 later = 0;
        QVERIFY(listener.insertEventIn(1, QByteArray("later"), later, 0, QByteArray("PEER"), 1));
        QList<CDBEventInEntry> skipped;
        QVERIFY(synchronizer.getEventsInByStatus(skipped, 7));
        QCOMPARE(skipped.size(), 3);
        for (int index = 0; index < skipped.size(); ++index)
            QCOMPARE(skipped.at(index).m_ID.toUInt(), queued.at(index));
        QVERIFY(synchronizer.updateEventInStatusBySpace(1, 1, 7));
        queued.append(later);
        QList<CDBEventInEntry> waiting;
        QVERIFY(listener.getEventsInByStatus(waiting, 1));
        QCOMPARE(waiting.size(), 4);
        for (int index = 0; index < waiting.size(); ++index)
            QCOMPARE(waiting.at(index).m_ID.toUInt(), queued.at(index));
    }

    void spacesWithWaitingEventsByPriority()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_space (ID, Priority) VALUES (1, 5), (2, 9), (3, 7), (4, 1);"
            "INSERT INTO kl2.tbl_eventout (SpaceID, EventStatus) VALUES (1, 1), (1, 1), (2, 1), (3, 2), (4, 1)")));
        CDBAPI builder(QStringLiteral("MessageBuilder"), QString());
        QSqlQuery* query = builder.getPreparedGetSpaceEventListOut();
        QVERIFY(builder.executeQuery(query));
        QStringList order;
        while (query->next())
            order << query->value(0).toString();
        // Space 3 has only a taken event and is not served.
        QCOMPARE(order, QStringList({"2", "1", "4"}));

        QSqlQuery* pending = builder.getPreparedPendingEventOutCountQuery();
        pending->bindValue(QStringLiteral(":eoutSpaceID"), 1u);
        QVERIFY(builder.executeQuery(pending));
        QVERIFY(pending->next());
        QCOMPARE(pending->value(0).toInt(), 2);
    }

    void incomingStatusesMoveOnlyForTheirSpace()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_eventin (ID, SpaceID, EventStatus) VALUES (1, 1, 7), (2, 1, 6), (3, 1, 7), (4, 2, 7), "
            "(5, 1, 5)")));
        CDBAPI api(QStringLiteral("ReaderWriter"), QString());
        QList<CDBEventInEntry> skipped;
        QVERIFY(api.getEventsInByStatus(skipped, 7));
        QCOMPARE(skipped.size(), 3);
        QCOMPARE(skipped.at(2).m_ID.toUInt(), 4u);
        QVERIFY(api.updateEventInStatusBySpace(1, 1, 7));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(EventStatus ORDER BY ID) FROM kl2.tbl_eventin")),
                 QStringLiteral("1,6,1,7,5"));
        // Nothing to move is no failure.
        QVERIFY(api.updateEventInStatusBySpace(1, 1, 7));
        QList<CDBEventInEntry> none;
        QVERIFY(!api.getEventsInByStatus(none, 3));
        QVERIFY(none.isEmpty());
    }

    void foundRowsCountUnchangedRows()
    {
        // The guarded state update counts a row in the wrong state as no row;
        // the plain update counts a row that already holds its value.
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_eventin (ID, SpaceID, EventStatus, Event) VALUES (1, 1, 5, 'e')")));
        CDBAPI api(QStringLiteral("Synchronizer"), QString());
        QSqlQuery* state = api.getPreparedUpdateEventInStateQuery();
        state->bindValue(QStringLiteral(":einSpaceID"), 1u);
        state->bindValue(QStringLiteral(":einID"), 1u);
        state->bindValue(QStringLiteral(":einEventStatus"), 5u);
        state->bindValue(QStringLiteral(":einEventStatus_1"), 5u);
        QVERIFY(api.executeQuery(state));
        QCOMPARE(api.getConnection().numRowsAffected(*state), 0);
        QSqlQuery* update = api.getPreparedUpdateEventIn();
        update->bindValue(QStringLiteral(":einSpaceID"), 1u);
        update->bindValue(QStringLiteral(":einID"), 1u);
        update->bindValue(QStringLiteral(":einEventStatus"), 5u);
        update->bindValue(QStringLiteral(":einEvent"), QByteArray("e"));
        QVERIFY(api.executeQuery(update));
        QCOMPARE(api.getConnection().numRowsAffected(*update), 1);
    }

    void accessorsPrepareOnce()
    {
        CDBAPI api(QStringLiteral("accessors"), QString());
        QSqlQuery* first = api.getPreparedInsertEventIn();
        const QString text = first->lastQuery();
        QCOMPARE(text, QStringLiteral("INSERT INTO tbl_eventin (ID, SpaceID, EventStatus, Flags, CreatorID, Event) VALUES "
                                      "(:einID, :einSpaceID, :einEventStatus, :einFlags, :einCreatorID, :einEvent)"));
        QCOMPARE(api.getPreparedInsertEventIn(), first);
        QCOMPARE(api.getPreparedUpdateEventStatusOut()->lastQuery(),
                 QStringLiteral("UPDATE tbl_eventout SET EventStatus = :eoutEventStatus WHERE SpaceID = :eoutSpaceID AND "
                                "EventStatus = 1 ORDER BY ID LIMIT 500 "));
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBAPIEventQueues)
#include "tst_CDBAPIEventQueues.moc"
