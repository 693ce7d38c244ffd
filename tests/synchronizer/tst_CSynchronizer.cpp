// The per-space queue on its own: the order in which spaces are served, the
// user's actions before the others, repeats, put-back events, and that every
// dropped event's hold ends.

#include <QtTest>

#include "CSyncTestEvents.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "synchronizer/CSynchronizer.h"

namespace
{
QString nameOf(AEvent* event)
{
    return event->getFileInfo()->getFileName();
}
} // namespace

class tst_CSynchronizer : public QObject
{
    Q_OBJECT

private:
    // A queue whose worker never starts: the test takes the events itself.
    std::unique_ptr<CSynchronizer> m_Queue;
    quint32 m_NextID = 1;

    void queue(quint32 space, const QString& name, quint8 creatorType = 0)
    {
        m_Queue->onNewEvent(CSyncTestEvents::fileDeleted(space, m_NextID++, name, creatorType));
    }

    QStringList drain()
    {
        QStringList order;
        AEvent* event = nullptr;
        while (m_Queue->getNextSynchronizerJob(&event)) {
            order << nameOf(event);
            m_Queue->removeEventIDFromList(event->getEventID());
            IGuardedEmit::releaseConnection(event);
        }
        return order;
    }

private slots:
    void init()
    {
        m_Queue = std::make_unique<CSynchronizer>();
        m_Queue->threadManagement().shutDown();
        m_NextID = 1;
    }

    void cleanup()
    {
        m_Queue.reset();
        QCOMPARE(AEvent::liveCount(), 0);
    }

    void roundRobin_data()
    {
        QTest::addColumn<QStringList>("queued");
        QTest::addColumn<QStringList>("served");
        // Events are named <space><number>; spaces are opened in the order named.
        QTest::newRow("three spaces, two each") << QStringList{"A1", "A2", "B1", "B2", "C1", "C2"}
                                                << QStringList{"B1", "C1", "A1", "B2", "A2", "C2"};
        QTest::newRow("three spaces, one each") << QStringList{"A1", "B1", "C1"} << QStringList{"B1", "A1", "C1"};
        QTest::newRow("two spaces, three each") << QStringList{"A1", "A2", "A3", "B1", "B2", "B3"}
                                                << QStringList{"B1", "A1", "B2", "A2", "B3", "A3"};
        QTest::newRow("one space keeps its order") << QStringList{"A1", "A2", "A3"}
                                                   << QStringList{"A1", "A2", "A3"};
    }

    void roundRobin()
    {
        QFETCH(QStringList, queued);
        QFETCH(QStringList, served);
        for (const QString& name : queued)
            queue(name.at(0).unicode(), name);
        QCOMPARE(drain(), served);
        QVERIFY(!m_Queue->synchronizerJobsExist());
    }

    void userActionsFirstInTheirOwnOrder()
    {
        queue(1, "other1");
        queue(1, "other2");
        queue(1, "createFolder", AEvent::eCreatorUserInterface);
        queue(1, "moveIntoFolder", AEvent::eCreatorUserInterface);
        QCOMPARE(drain(), (QStringList{"createFolder", "moveIntoFolder", "other1", "other2"}));
    }

    void repeatWhileQueuedIsDroppedOnce()
    {
        auto* first = CSyncTestEvents::fileDeleted(1, 77, "first");
        auto* repeat = CSyncTestEvents::fileDeleted(1, 77, "repeat");
        int destroyed = 0;
        connect(repeat, &QObject::destroyed, this, [&destroyed] { ++destroyed; });
        m_Queue->onNewEvent(first);
        m_Queue->onNewEvent(repeat);
        QCOMPARE(destroyed, 1);
        QCOMPARE(drain(), QStringList{"first"});
    }

    void cleanedIDIsKnownForFiveMinutes()
    {
        uint now = 1000000;
        m_Queue->setClock([&now] { return now; });
        m_Queue->onNewEvent(CSyncTestEvents::fileDeleted(1, 5, "applied"));
        QCOMPARE(drain(), QStringList{"applied"});

        now += CSynchronizer::kKnownIDSeconds;
        m_Queue->onNewEvent(CSyncTestEvents::fileDeleted(1, 5, "tooSoon"));
        QVERIFY(!m_Queue->synchronizerJobsExist());

        now += 1;
        m_Queue->onNewEvent(CSyncTestEvents::fileDeleted(1, 5, "later"));
        QCOMPARE(drain(), QStringList{"later"});
    }

    void delayedEventComesBackInTheSameRun()
    {
        m_Queue->onNewEvent(CSyncTestEvents::fileDeleted(1, 9, "delayed"));
        AEvent* event = nullptr;
        QVERIFY(m_Queue->getNextSynchronizerJob(&event));
        // What the delay step does with an event whose row stays.
        m_Queue->forgetEventID(event->getEventID());
        IGuardedEmit::releaseConnection(event);

        m_Queue->onNewEvent(CSyncTestEvents::fileDeleted(1, 9, "retried"));
        QCOMPARE(drain(), QStringList{"retried"});
    }

    void droppedEventsComeBackAfterActivation()
    {
        queue(1, "a");
        queue(1, "b");
        queue(2, "c");
        m_Queue->deactivateSpace(1);
        QVERIFY(m_Queue->isSpaceDeactivated(1));
        QCOMPARE(m_Queue->getSynchronizerJobSpaceCount(), 1u);
        m_Queue->activateSpace(1);
        // The retry hands the rows over again with their own ids.
        m_Queue->onNewEvent(CSyncTestEvents::fileDeleted(1, 1, "a"));
        QCOMPARE(drain(), (QStringList{"a", "c"}));
    }

    void putBackEventIsServedFirst()
    {
        queue(1, "first");
        queue(1, "second");
        AEvent* event = nullptr;
        QVERIFY(m_Queue->getNextSynchronizerJob(&event));
        m_Queue->onReinsertSynchronizerJob(event);
        QCOMPARE(drain(), (QStringList{"first", "second"}));
    }

    void destructionReleasesQueuedEvents()
    {
        queue(1, "a");
        queue(2, "b");
        QCOMPARE(AEvent::liveCount(), 2);
    }

    void emptyQueueGivesNothing()
    {
        AEvent* event = reinterpret_cast<AEvent*>(1);
        QVERIFY(!m_Queue->getNextSynchronizerJob(&event));
        QCOMPARE(event, nullptr);
    }
};

QTEST_GUILESS_MAIN(tst_CSynchronizer)
#include "tst_CSynchronizer.moc"
