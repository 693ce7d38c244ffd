// The synchronizer module as the supervisor drives it: its status reports,
// events arriving from an attached producer and applied in the module's own
// threads, consumers attached once however often they register, and spaces
// deactivated through the module.

#include <QtTest>

#include "CStubJobSynchronizer.h"
#include "CSyncRecorder.h"
#include "CSyncTestEvents.h"
#include "CSyncTestFixture.h"
#include "KL2Interfaces/CModuleTypes.h"
#include "KL2Interfaces/IEventProducer.h"
#include "KL2Interfaces/IHistoryEventConsumer.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"
#include "synchronizer/CFileSystemSynchronizer.h"

namespace
{
constexpr int kWait = 15000;

class CTestModule : public CFileSystemSynchronizer
{
public:
    CTestModule()
        : CFileSystemSynchronizer([](CSynchronizer* queue) { return new CStubJobSynchronizer(queue); })
    {
    }
    CStubJobSynchronizer* job()
    {
        return static_cast<CStubJobSynchronizer*>(synchronizer().threadManagement().jobSynchronizer());
    }
};

// The reader/writer's side as the module sees it: stored events handed on.
class CTestProducer : public QObject, public IEventProducer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
    void hand(AEvent* event)
    {
        event->addConnections(receivers(SIGNAL(newEvent(AEvent*))) - 1);
        emit newEvent(event);
    }
signals:
    void doActivateSpace(const quint32 spaceID);
    void newEvent(AEvent* event);
    void doDeleteFileFinally(const quint32 spaceID, const QString globalVersionID);
    void doReDownloadBlob(const quint32 spaceID, const QString globalVersionID, const QString fileName);
};

class CTestHistory : public QObject, public IHistoryEventConsumer
{
    Q_OBJECT
public:
    QObject* getQObject() override { return this; }
    int m_Count = 0;
public slots:
    void onNewHistoryEvent(AEvent* event) override
    {
        ++m_Count;
        IGuardedEmit::releaseConnection(event);
    }
};
} // namespace

class tst_CFileSystemSynchronizer : public QObject
{
    Q_OBJECT

private:
    CSyncTestFixture m_Fixture;

private slots:
    void initTestCase() { QVERIFY2(m_Fixture.start(), qPrintable(m_Fixture.lastError())); }
    void init() { QVERIFY(m_Fixture.setUpSpaces({1, 2})); }
    void cleanup() { QTRY_COMPARE_WITH_TIMEOUT(AEvent::liveCount(), 0, kWait); }
    void cleanupTestCase() { m_Fixture.stop(); }

    void startAndStopAreReported()
    {
        CTestModule module;
        CSyncRecorder recorder;
        recorder.attach(&module.synchronizer(), module.job());
        QVERIFY(module.shutDown());
        QVERIFY(module.startUp());
        QVERIFY(!module.startUp());
        QTRY_COMPARE_WITH_TIMEOUT(recorder.entries().size(), 2, kWait);
        QVERIFY(module.shutDown());
        QTRY_COMPARE_WITH_TIMEOUT(recorder.entries().size(), 4, kWait);
        const quint32 type = CModuleTypes::eSynchronizer;
        QCOMPARE(recorder.entries(), (QStringList{QStringLiteral("startingUp:%1:0").arg(type),
                                                  QStringLiteral("started:%1:0").arg(type),
                                                  QStringLiteral("shuttingDown:%1:0").arg(type),
                                                  QStringLiteral("shutDown:%1:0").arg(type)}));
    }

    void producerEventsAreApplied()
    {
        CTestModule module;
        CTestProducer producer;
        QVERIFY(module.registerEventProducer(&producer));
        QVERIFY(module.startUp());
        for (const char* name : {"one", "two"}) {
            AEvent* event = CSyncTestEvents::fileDeleted(1, 0, QLatin1String(name));
            m_Fixture.storeRow(event);
            producer.hand(event);
        }
        QTRY_COMPARE_WITH_TIMEOUT(module.job()->handled(), (QStringList{"1:one", "1:two"}), kWait);
        QVERIFY(module.unregisterEventProducer(&producer));
        QVERIFY(module.shutDown());
    }

    // The worker's job object goes with the queue into the module's thread,
    // from which each worker run takes it over: its handlers run in the
    // thread the object belongs to.
    void jobObjectWorksInTheWorkerThread()
    {
        CTestModule module;
        CTestProducer producer;
        QVERIFY(module.registerEventProducer(&producer));
        QVERIFY(module.startUp());
        for (const char* name : {"one", "two"}) {
            AEvent* event = CSyncTestEvents::fileDeleted(1, 0, QLatin1String(name));
            m_Fixture.storeRow(event);
            producer.hand(event);
        }
        QTRY_COMPARE_WITH_TIMEOUT(module.job()->handled(), (QStringList{"1:one", "1:two"}), kWait);
        QCOMPARE(module.job()->handledAway(), 0);
        QVERIFY(module.unregisterEventProducer(&producer));
        QVERIFY(module.shutDown());
    }

    void consumerAttachedOnce()
    {
        CTestModule module;
        CTestHistory history;
        QVERIFY(module.registerHistoryEventConsumer(&history));
        QVERIFY(module.registerHistoryEventConsumer(&history));
        QVERIFY(!module.registerHistoryEventConsumer(nullptr));
        AEvent* event = CSyncTestEvents::fileDeleted(1, 0, QStringLiteral("gone"));
        module.job()->createSkippedErrorEvent(event);
        IGuardedEmit::releaseConnection(event);
        QTRY_COMPARE_WITH_TIMEOUT(history.m_Count, 1, kWait);
        QTest::qWait(50);
        QCOMPARE(history.m_Count, 1);
        QVERIFY(module.unregisterHistoryEventConsumer(&history));
        QVERIFY(module.unregisterHistoryEventConsumer(&history));
    }

    void deactivatedSpaceDropsItsQueue()
    {
        CTestModule module;
        module.synchronizer().threadManagement().shutDown();
        module.synchronizer().onNewEvent(CSyncTestEvents::fileDeleted(1, 11, QStringLiteral("a")));
        module.synchronizer().onNewEvent(CSyncTestEvents::fileDeleted(2, 12, QStringLiteral("b")));
        module.deactivateSpace(1);
        QCOMPARE(AEvent::liveCount(), 1);
        QCOMPARE(module.synchronizer().getSynchronizerJobSpaceCount(), 1u);
        module.activateSpace(1);
        QVERIFY(!module.synchronizer().isSpaceDeactivated(1));
    }
};

QTEST_GUILESS_MAIN(tst_CFileSystemSynchronizer)
#include "tst_CFileSystemSynchronizer.moc"
