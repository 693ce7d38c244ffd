// Throughput of the queue and the dispatcher: no-op events spread over 100
// spaces, each taken under its space's lock, checked at entry and handed to
// a handler that only ends it. KL_BENCH_SYNC_EVENTS sets the number of
// events (100000 when unset).

#include <QtTest>

#include <QElapsedTimer>

#include "CBenchSize.h"
#include "CStubJobSynchronizer.h"
#include "CSyncTestEvents.h"
#include "CSyncTestFixture.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"
#include "synchronizer/CSynchronizer.h"
#include "threading/logging/CLogLevelGate.h"

class bench_CSynchronizer : public QObject
{
    Q_OBJECT

private:
    CSyncTestFixture m_Fixture;

private slots:
    void initTestCase() { QVERIFY2(m_Fixture.start(), qPrintable(m_Fixture.lastError())); }
    void cleanupTestCase() { m_Fixture.stop(); }

    void noOpEventsOverHundredSpaces()
    {
        const int count = qEnvironmentVariableIsSet("KL_BENCH_SYNC_EVENTS")
                              ? qEnvironmentVariableIntValue("KL_BENCH_SYNC_EVENTS")
                              : int(CBenchSize::pick(100000, 2000));
        constexpr quint32 kSpaces = 100;
        QList<quint32> spaces;
        for (quint32 id = 1; id <= kSpaces; ++id)
            spaces << id;
        QVERIFY(m_Fixture.setUpSpaces(spaces));
        // Only warnings and worse, as a user's log would be kept.
        CLogLevelGate::setWriterLevel(3);

        auto queue = std::make_unique<CSynchronizer>(
            [](CSynchronizer* synchronizer) { return new CStubJobSynchronizer(synchronizer); });
        auto* job = static_cast<CStubJobSynchronizer*>(queue->threadManagement().jobSynchronizer());
        job->setCountOnly(true);
        queue->startUp();

        QElapsedTimer timer;
        timer.start();
        for (int index = 0; index < count; ++index)
            queue->onNewEvent(CSyncTestEvents::fileDeleted(index % kSpaces + 1, index + 1, QStringLiteral("f")));
        const qint64 queuedMs = timer.elapsed();
        QTRY_COMPARE_WITH_TIMEOUT(job->handledCount(), count, 600000);
        const qint64 totalMs = qMax<qint64>(1, timer.elapsed());
        qInfo().noquote() << QStringLiteral("%1 events over %2 spaces: queued in %3 ms, applied in %4 ms, %5 events/s")
                                 .arg(count)
                                 .arg(kSpaces)
                                 .arg(queuedMs)
                                 .arg(totalMs)
                                 .arg(qint64(count) * 1000 / totalMs);
        queue.reset();
        CLogLevelGate::reset();
        QTRY_COMPARE_WITH_TIMEOUT(AEvent::liveCount(), 0, 15000);
    }
};

QTEST_GUILESS_MAIN(bench_CSynchronizer)
#include "bench_CSynchronizer.moc"
