#include <QtTest>

#include "CHelperProcess.h"
#include "CMessageCapture.h"
#include "threading/exceptions/CException.h"
#include "threading/threads/CBasicThread.h"

namespace
{
class CImpl : public QObject
{
    Q_OBJECT
public:
    QThread* m_RanIn = nullptr;
public slots:
    void work() { m_RanIn = QThread::currentThread(); }
};

// A runMethod worker that stops only when told, whatever its state says.
class CStubbornThread : public CBasicThread
{
public:
    CStubbornThread()
        : CBasicThread(false, nullptr, "CStubbornThread")
    {
    }
    QAtomicInt m_Stop;
    QAtomicInt m_Started;

protected:
    int runMethod() override
    {
        m_Started.storeRelease(1);
        while (!m_Stop.loadAcquire())
            QThread::msleep(2); // a cancellation point, so a hard terminate can end it
        return 11;
    }
};

// A runMethod worker that polls its state, as every worker of the system does.
class CPollingThread : public CBasicThread
{
public:
    CPollingThread()
        : CBasicThread(false, nullptr, "CPollingThread")
    {
    }
    QAtomicInt m_Passes;

protected:
    int runMethod() override
    {
        while (isCurrentThreadRunning() || isCurrentThreadSuspended()) {
            checkSuspended();
            m_Passes.fetchAndAddOrdered(1);
            QThread::msleep(1);
        }
        return 4;
    }
};

// A worker that cannot be cancelled (as one blocked in a call that is no
// cancellation point): it ends only when released.
class CUncancellableThread : public CBasicThread
{
public:
    explicit CUncancellableThread(QObject* parent = nullptr)
        : CBasicThread(false, parent, "CUncancellableThread")
    {
    }
    QAtomicInt m_Release;
    QAtomicInt m_Started;

protected:
    int runMethod() override
    {
        QThread::setTerminationEnabled(false);
        m_Started.storeRelease(1);
        while (!m_Release.loadAcquire())
            QThread::msleep(2);
        QThread::setTerminationEnabled(true);
        return 0;
    }
};

class CThrowingThread : public CBasicThread
{
public:
    explicit CThrowingThread(int kind)
        : CBasicThread(false, nullptr, "CThrowingThread")
        , m_Kind(kind)
    {
    }

protected:
    int runMethod() override
    {
        switch (m_Kind) {
        case 0:
            KL_THROW(CException, "worker failed");
        case 1:
            throw std::runtime_error("std failure");
        case 2:
            throw 42;
        default:
            throw 3.5;
        }
    }

private:
    int m_Kind;
};
} // namespace

class tst_CBasicThread : public QObject
{
    Q_OBJECT

private slots:
    void constructionConnectsWithoutWarnings()
    {
        CMessageCapture capture;
        CBasicThread thread(true, nullptr, "CWatchDogThread");
        QVERIFY(capture.matching(QStringLiteral("No such signal")).isEmpty());
        QVERIFY(capture.contains(QStringLiteral("CWatchDogThread ) registering ...")));
        QVERIFY(thread.isThreadCreated());
        QCOMPARE(thread.getThreadName(), QStringLiteral("CWatchDogThread"));
    }

    void nullNameGetsDefault()
    {
        CBasicThread thread(true, nullptr, nullptr);
        QCOMPARE(thread.getThreadName(), QStringLiteral("CBasicThread"));
    }

    void idsAreCountedAndReused()
    {
        auto* first = new CBasicThread(true, nullptr, "a");
        CBasicThread second(true, nullptr, "b");
        QCOMPARE(second.getThreadID(), first->getThreadID() + 1);
        const int firstId = first->getThreadID();
        const int count = CBasicThread::threadCount();
        delete first;
        QCOMPARE(CBasicThread::threadCount(), count - 1);
        // The counter went down, so the next object may carry an id seen before.
        CBasicThread third(true, nullptr, "c");
        QCOMPARE(third.getThreadID(), second.getThreadID());
        QVERIFY(firstId != third.getThreadID());
    }

    void eventLoopThreadRunsImplAndExits()
    {
        CBasicThread thread(true, nullptr, "CLoopThread");
        CImpl impl;
        QSignalSpy started(&thread, &CBasicThread::threadStarted);
        QSignalSpy finished(&thread, &CBasicThread::threadFinished);
        QVERIFY(thread.startThread(&impl));
        QCOMPARE(started.count(), 1);
        QCOMPARE(impl.thread(), static_cast<QThread*>(&thread));
        QVERIFY(QMetaObject::invokeMethod(&impl, "work", Qt::QueuedConnection));
        QTRY_VERIFY_WITH_TIMEOUT(impl.m_RanIn == &thread, 10000);

        CMessageCapture capture;
        QVERIFY(!thread.startThread(&impl));
        QVERIFY(capture.contains(QStringLiteral("Attempt to start a starting up or already running thread ...")));

        thread.exitThread();
        QVERIFY(thread.isFinished());
        QCOMPARE(thread.getExitCode(), 0);
        QCOMPARE(thread.getState(), int(CBasicThread::eFinishing));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(thread.getState(), int(CBasicThread::eFinishing));
        // The implementation object returns to the thread that started the run.
        QCOMPARE(impl.thread(), QThread::currentThread());
    }

    void threadCanBeStartedAgain()
    {
        CPollingThread thread;
        QVERIFY(thread.startThread());
        QTRY_VERIFY_WITH_TIMEOUT(thread.m_Passes.loadAcquire() > 0, 10000);
        thread.exitThread();
        QCOMPARE(thread.getExitCode(), 4);
        thread.m_Passes.storeRelease(0);
        QVERIFY(thread.startThread());
        QTRY_VERIFY_WITH_TIMEOUT(thread.m_Passes.loadAcquire() > 0, 10000);
        thread.exitThread();
        QVERIFY(thread.isFinished());
    }

    void exitWithoutKillLeavesStubbornThreadRunning()
    {
        CStubbornThread thread;
        QVERIFY(thread.startThread());
        QTRY_VERIFY_WITH_TIMEOUT(thread.m_Started.loadAcquire(), 10000);
        CMessageCapture capture;
        thread.exitThread(3, 100, false);
        QVERIFY(capture.contains(QStringLiteral("thread not finished after  100  msecs , caller has to terminate thread !!!")));
        QCOMPARE(thread.getState(), int(CBasicThread::eRunning));
        QVERIFY(thread.isRunning());
        QCOMPARE(thread.getExitCode(), 3);
        thread.m_Stop.storeRelease(1);
        QVERIFY(thread.wait(10000));
    }

    void terminateEndsStubbornThreadHard()
    {
        CStubbornThread thread;
        QSignalSpy terminated(&thread, &CBasicThread::threadTerminated);
        QVERIFY(thread.startThread());
        QTRY_VERIFY_WITH_TIMEOUT(thread.m_Started.loadAcquire(), 10000);
        QElapsedTimer timer;
        timer.start();
        thread.terminateThread();
        QVERIFY(thread.isFinished());
        QVERIFY(timer.elapsed() < qint64(CBasicThread::kTerminateWaitMs) + 1000);
        QCOMPARE(thread.getExitCode(), -1);
        QTRY_COMPARE_WITH_TIMEOUT(terminated.count(), 1, 10000);
        QCOMPARE(thread.getState(), int(CBasicThread::eTerminating));
    }

    void exitWithKillTerminatesAfterWait()
    {
        CStubbornThread thread;
        QVERIFY(thread.startThread());
        QTRY_VERIFY_WITH_TIMEOUT(thread.m_Started.loadAcquire(), 10000);
        thread.exitThread(5, 50, true);
        QVERIFY(thread.isFinished());
        QCOMPARE(thread.getExitCode(), 5);
    }

    // The modules' deamon stop: a thread that ends by itself reports it, one
    // that does not is ended all the same, and a thread never started is no
    // failure.
    void stopWithinEndsEveryThread()
    {
        CPollingThread idle;
        QVERIFY(idle.stopWithin(50));
        CPollingThread polling;
        QVERIFY(polling.startThread());
        QTRY_VERIFY_WITH_TIMEOUT(polling.m_Passes.loadAcquire() > 0, 10000);
        QVERIFY(polling.stopWithin(1000));
        QVERIFY(polling.isFinished());
        CStubbornThread stubborn;
        QVERIFY(stubborn.startThread());
        QTRY_VERIFY_WITH_TIMEOUT(stubborn.m_Started.loadAcquire(), 10000);
        stubborn.stopWithin(50);
        QVERIFY(stubborn.isFinished());
    }

    void exceptionsEndTheRunLogged_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("second");
        QTest::newRow("CException") << 0 << QStringLiteral("CException:\tThis is a CxException");
        QTest::newRow("std::exception") << 1 << QStringLiteral("std failure");
        QTest::newRow("int") << 2 << QStringLiteral("catched int: 42");
        QTest::newRow("other") << 3 << QString();
    }

    void exceptionsEndTheRunLogged()
    {
        QFETCH(int, kind);
        QFETCH(QString, second);
        CMessageCapture capture;
        CThrowingThread thread(kind);
        CImpl impl;
        QVERIFY(thread.startThread(&impl));
        QVERIFY(thread.wait(10000));
        const QStringList critical = capture.messages(QtCriticalMsg);
        if (second.isEmpty()) {
            QCOMPARE(critical.size(), 1);
            QVERIFY(critical.first().endsWith(QStringLiteral("Failed to  runMethod failed. Unkown exception.")));
        } else {
            QCOMPARE(critical.size(), 2);
            QVERIFY(critical.at(0).endsWith(QStringLiteral("Failed to  runMethod failed.")));
            QVERIFY2(critical.at(1).contains(second), qPrintable(critical.at(1)));
        }
        QCOMPARE(thread.getState(), int(CBasicThread::eFinishing));
        QCOMPARE(impl.thread(), QThread::currentThread());
    }

    void exitRightAfterStartEndsQuickly_data()
    {
        QTest::addColumn<bool>("eventLoop");
        QTest::newRow("event loop") << true;
        QTest::newRow("runMethod") << false;
    }

    void exitRightAfterStartEndsQuickly()
    {
        // The new thread waits for the start to finish; an exit that held the
        // lock while waiting would only end it by a hard terminate.
        QFETCH(bool, eventLoop);
        CMessageCapture capture;
        for (int i = 0; i < 20; ++i) {
            CBasicThread thread(eventLoop, nullptr, "CShortThread");
            QVERIFY(thread.startThread());
            QElapsedTimer timer;
            timer.start();
            thread.exitThread(0, 5000, true);
            QVERIFY(thread.isFinished());
            QVERIFY(timer.elapsed() < 4000);
        }
        QVERIFY(capture.messages(QtCriticalMsg).isEmpty());
    }

    void implWithParentIsRefused()
    {
        CBasicThread thread(true, nullptr, "CParentThread");
        QObject parent;
        auto* impl = new CImpl;
        impl->setParent(&parent);
        CMessageCapture capture;
        QVERIFY(thread.startThread(impl));
        QVERIFY(capture.contains(QStringLiteral("ASSERT: \"0 == m_Impl->parent()\"")));
        thread.exitThread();
    }

    void suspensionNeedsAsManyResumes()
    {
        CPollingThread thread;
        QSignalSpy suspended(&thread, &CBasicThread::threadSuspended);
        QSignalSpy resumed(&thread, &CBasicThread::threadResumed);
        QVERIFY(thread.startThread());
        thread.suspendThread();
        thread.suspendThread();
        QTRY_COMPARE_WITH_TIMEOUT(thread.getState(), int(CBasicThread::eSuspended), 10000);
        const int passes = thread.m_Passes.loadAcquire();
        thread.resumeThread();
        QCOMPARE(thread.getState(), int(CBasicThread::eSuspended));
        QCOMPARE(resumed.count(), 0);
        QCOMPARE(thread.m_Passes.loadAcquire(), passes);
        thread.resumeThread();
        QCOMPARE(resumed.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(thread.m_Passes.loadAcquire() > passes, 10000);
        QCOMPARE(suspended.count(), 1);
        thread.exitThread();
    }

    void resumeWithoutSuspensionOnlySetsPriority()
    {
        CPollingThread thread;
        QSignalSpy resumed(&thread, &CBasicThread::threadResumed);
        QVERIFY(thread.startThread());
        QTRY_VERIFY_WITH_TIMEOUT(thread.m_Passes.loadAcquire() > 0, 10000);
        thread.resumeThread(CBasicThread::eLowPriority);
        QCOMPARE(thread.priority(), QThread::LowPriority);
        QCOMPARE(resumed.count(), 0);
        QCOMPARE(thread.getState(), int(CBasicThread::eRunning));
        thread.exitThread();
    }

    void checkSuspendedOutsideWorkerWarns()
    {
        CMessageCapture capture;
        CBasicThread::checkSuspended();
        QVERIFY(capture.contains(QStringLiteral("CBasicThread::checkSuspended() called from a non suspendable Thread!")));
    }

    void queriesInTheGuiThread()
    {
        QVERIFY(CBasicThread::isCurrentThreadRunning());
        QVERIFY(!CBasicThread::isCurrentThreadFinishing());
        QVERIFY(!CBasicThread::isCurrentThreadTerminating());
        QVERIFY(!CBasicThread::isCurrentThreadSuspended());
        QVERIFY(CBasicThread::isCurrentThread(QThread::currentThread()));
    }

    void destroyingTerminatesAStubbornThread()
    {
        auto* thread = new CStubbornThread;
        QVERIFY(thread->startThread());
        QTRY_VERIFY_WITH_TIMEOUT(thread->m_Started.loadAcquire(), 10000);
        QElapsedTimer timer;
        timer.start();
        delete thread;
        QVERIFY(timer.elapsed() >= 900);
    }

    // A thread that ends neither when asked nor when ended hard is never
    // destroyed while it runs (that would end the process): its owner's
    // deletion, a deferred delete and the stop-and-delete all leave it alive,
    // detached from its owner.
    void threadThatCannotBeStoppedIsLeftToEndWithTheProcess_data()
    {
        QTest::addColumn<QString>("deletion");
        QTest::newRow("owner deleted") << QStringLiteral("owner");
        QTest::newRow("deleted later") << QStringLiteral("later");
        QTest::newRow("stopped and deleted") << QStringLiteral("stopAndDelete");
    }

    void threadThatCannotBeStoppedIsLeftToEndWithTheProcess()
    {
        QFETCH(QString, deletion);
        CBasicThread::setStopWaits(100, 300);
        auto* owner = new QObject;
        QPointer<CUncancellableThread> thread = new CUncancellableThread(owner);
        QVERIFY(thread->startThread());
        QTRY_VERIFY_WITH_TIMEOUT(thread->m_Started.loadAcquire(), 10000);
        const int abandoned = CBasicThread::abandonedThreadCount();
        {
            CMessageCapture capture;
            if (deletion == QLatin1String("owner")) {
                delete owner;
                owner = nullptr;
            } else if (deletion == QLatin1String("later")) {
                thread->deleteLater();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            } else {
                QVERIFY(!CBasicThread::stopAndDelete(thread));
            }
            QVERIFY2(capture.contains(QStringLiteral("does not end: it is detached and left to end with the process")),
                     qPrintable(capture.messages().join(QLatin1Char('\n'))));
        }
        QVERIFY(!thread.isNull());
        QVERIFY(thread->isRunning());
        QCOMPARE(thread->parent(), nullptr);
        QCOMPARE(CBasicThread::abandonedThreadCount(), abandoned + 1);
        // Once it has ended after all, it can go.
        thread->m_Release.storeRelease(1);
        QVERIFY(thread->wait(10000));
        QVERIFY(CBasicThread::stopAndDelete(thread));
        QVERIFY(thread.isNull());
        QCOMPARE(CBasicThread::abandonedThreadCount(), abandoned);
        delete owner;
        CBasicThread::setStopWaits(CBasicThread::kDeletionWaitMs, CBasicThread::kTerminateWaitMs);
    }

    // A thread that ends when asked is deleted with its owner as before.
    void ownerDeletesAThreadThatEnds()
    {
        auto* owner = new QObject;
        QPointer<CBasicThread> thread = new CBasicThread(true, owner, "CEventLoopThread");
        QVERIFY(thread->startThread());
        QTRY_VERIFY_WITH_TIMEOUT(thread->isThreadRunning(), 10000);
        delete owner;
        QVERIFY(thread.isNull());
    }

    void exceptionLeavingNoexceptEndsProcess()
    {
        const CHelperProcess::TResult result = CHelperProcess::runDeathHelper({QStringLiteral("noexcept-in-worker")});
        QVERIFY(result.finished);
        QCOMPARE(result.exitStatus, QProcess::NormalExit);
        QCOMPARE(result.exitCode, 255);
        QVERIFY2(result.output.contains(QStringLiteral("CThrowingThread")), qPrintable(result.output));
        QVERIFY(result.output.contains(QStringLiteral(" [Critical]  ")));
        QVERIFY(result.output.contains(QStringLiteral("Callstack for \"CThrowingThread\"(")));
        QVERIFY(result.output.contains(QStringLiteral("[bt]   0 ")));
    }
};

QTEST_GUILESS_MAIN(tst_CBasicThread)
#include "tst_CBasicThread.moc"
