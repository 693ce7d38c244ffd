#include <QtTest>

#include <QAtomicInt>
#include <QThread>

#include "CMessageCapture.h"
#include "ReaderWriter/HostServerCom/CSlotManager.h"

// The process-wide connection limit: capacity = connections - 1, the log
// poller's id 0 beyond it, double takes and releases only logged.
class tst_CSlotManager : public QObject
{
    Q_OBJECT

private:
    CSlotManager* m_Slots = CSlotManager::instance();

private slots:
    void init()
    {
        m_Slots->clear();
        m_Slots->setMaxSlots(3);
    }

    void pollerAndOneTransferFillTheDefault()
    {
        m_Slots->getSlot(0);
        QVERIFY(m_Slots->getSlotIfFree(11));
        QVERIFY(!m_Slots->getSlotIfFree(12));
        QCOMPARE(m_Slots->getFreeSlotCount(), 0);
        QCOMPARE(m_Slots->getActiveSlotCount(), 1);
        QCOMPARE(m_Slots->getActiveIDs(), (QSet<quint64> {0, 11}));
    }

    void takingBeyondTheCapacity()
    {
        m_Slots->getSlot(1);
        m_Slots->getSlot(2);
        m_Slots->getSlot(0);
        QCOMPARE(m_Slots->getFreeSlotCount(), -1);
        QVERIFY(!m_Slots->getSlotIfFree(0));
        m_Slots->setMaxSlots(1);
        m_Slots->clear();
        QVERIFY(!m_Slots->getSlotIfFree(5));
        m_Slots->getSlot(5);
        QCOMPARE(m_Slots->getActiveSlotCount(), 1);
    }

    void doubleTakesAndReleasesAreLogged()
    {
        CMessageCapture capture;
        m_Slots->getSlot(0);
        m_Slots->getSlot(0);
        QVERIFY(capture.matching(QStringLiteral("already exists")).isEmpty());
        m_Slots->getSlot(7);
        m_Slots->getSlot(7);
        QCOMPARE(capture.matching(QStringLiteral(" already exists: ")).size(), 1);
        QVERIFY(capture.matching(QStringLiteral(" already exists: ")).first().contains(QLatin1String(" 7 ")));
        QCOMPARE(m_Slots->getActiveIDs().size(), 2);
        QSignalSpy released(m_Slots, &CSlotManager::activeSlotCountChanged);
        m_Slots->releaseSlot(8);
        QCOMPARE(capture.matching(QStringLiteral(" does not exists: ")).size(), 1);
        QVERIFY(capture.matching(QStringLiteral(" does not exists: ")).first().contains(QLatin1String(" 8 ")));
        QCOMPARE(released.count(), 0);
        m_Slots->releaseSlot(7);
        QCOMPARE(released.count(), 1);
        m_Slots->clear();
        QCOMPARE(released.count(), 1);
        QVERIFY(m_Slots->getActiveIDs().isEmpty());
    }

    // Many threads taking and giving back slots: never more holders than the
    // capacity at any moment, and the set empty at the end.
    void limitHoldsUnderConcurrentTakers()
    {
        m_Slots->setMaxSlots(4);
        QAtomicInt holders;
        QAtomicInt peak;
        QAtomicInt over;
        QList<QThread*> threads;
        for (int t = 0; t < 8; ++t) {
            threads.append(QThread::create([&, t] {
                for (int i = 0; i < 5000; ++i) {
                    const quint64 id = quint64(t) * 100000 + quint64(i) + 1;
                    if (!m_Slots->getSlotIfFree(id))
                        continue;
                    const int now = holders.fetchAndAddOrdered(1) + 1;
                    if (now > 3)
                        over.fetchAndAddOrdered(1);
                    int seen = peak.loadAcquire();
                    while (now > seen && !peak.testAndSetOrdered(seen, now))
                        seen = peak.loadAcquire();
                    holders.fetchAndAddOrdered(-1);
                    m_Slots->releaseSlot(id);
                }
            }));
        }
        for (QThread* thread : threads)
            thread->start();
        for (QThread* thread : threads) {
            QVERIFY(thread->wait(60000));
            delete thread;
        }
        QCOMPARE(over.loadAcquire(), 0);
        QVERIFY(peak.loadAcquire() >= 1);
        QVERIFY(m_Slots->getActiveIDs().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_CSlotManager)
#include "tst_CSlotManager.moc"
