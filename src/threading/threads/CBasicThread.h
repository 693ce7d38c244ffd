#pragma once

#include <QAtomicInt>
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <climits>
#include <exception>
#include <string>

// The base of every worker thread: an id and a name that every log line shows,
// a state the worker polls to stop early, and start, exit, terminate, suspend
// and resume operations with fixed waiting times.
class CBasicThread : public QThread
{
    Q_OBJECT

public:
    enum TThreadPriority
    {
        eIdlePriority = 0,
        eLowestPriority = 1,
        eLowPriority = 2,
        eNormalPriority = 3,
        eHighPriority = 4,
        eHighestPriority = 5,
        eTimeCriticalPriority = 6,
        eInheritPriority = 7
    };
    Q_ENUM(TThreadPriority)

    enum TThreadState
    {
        eCreated = 0,
        eStarting = 1,
        eRunning = 2,
        eSuspended = 3,
        eTerminating = 4,
        eFinishing = 5
    };

    static constexpr unsigned long kNoTimeout = ULONG_MAX;
    // How long a caller waits for a thread after a hard terminate before it
    // logs the failure and goes on, so that shut-down never hangs on one thread.
    static constexpr unsigned long kTerminateWaitMs = 5000;
    // How long a thread about to be deleted is given to end by itself before
    // it is ended hard.
    static constexpr unsigned long kDeletionWaitMs = 1000;
    // The two waits above; tests shorten them.
    static void setStopWaits(unsigned long deletionWaitMs, unsigned long terminateWaitMs);

    CBasicThread(bool useEventLoop, QObject* parent, const char* name);
    CBasicThread(const std::string& name, bool useEventLoop, QObject* parent);
    ~CBasicThread() override;

    int getThreadID() const { return m_ThreadId; }
    const std::string& getName() const { return m_Name; }
    QString getThreadName() const { return QString::fromLatin1(m_Name.c_str()); }
    int getExitCode() const { return m_ExitCode; }
    int getState() const { return m_State.loadAcquire(); }
    bool usesEventLoop() const { return m_UseEventLoop; }

    bool isThreadCreated() const { return getState() == eCreated; }
    bool isStarting() const { return getState() == eStarting; }
    bool isThreadRunning() const { return getState() == eRunning; }
    bool isThreadSuspended() const { return getState() == eSuspended; }
    bool isThreadTerminating() const { return getState() == eTerminating; }
    bool isThreadFinishing() const { return getState() == eFinishing; }

    // The calling thread as a CBasicThread, or null for any other thread.
    static CBasicThread* currentBasicThread();
    static bool isCurrentThreadRunning();
    static bool isCurrentThreadFinishing();
    static bool isCurrentThreadTerminating();
    static bool isCurrentThreadSuspended();
    static bool isCurrentThread(const QThread* thread);
    // The suspension point a worker calls from its own loop.
    static void checkSuspended();

    static void registerThread(CBasicThread* thread);
    static void unregisterThread(CBasicThread* thread);
    // For the GUI thread only; a registered thread must not call these.
    static void exitAllThreads(int exitCode, bool wait);
    static void waitForAllThreads();
    static int threadCount();

    // Stops the thread (asked to end, then ended hard, each with its bounded
    // wait) and deletes it once it has ended. A thread that does not end even
    // then is never destroyed while it runs: it is detached from its owner,
    // left to end with the process and logged as critical; the result is
    // then false. The same happens when its owner is deleted or when it is
    // deleted later (deleteLater). Only a plain delete of a running thread
    // cannot be turned down: it waits for the thread's end.
    static bool stopAndDelete(CBasicThread* thread);
    // The threads that were left to end with the process.
    static int abandonedThreadCount();

    // The end of a module's deamon thread: asked to exit, waited for, and
    // terminated when it did not end in time. True when it ended by itself
    // (or was not running).
    bool stopWithin(unsigned long waitTime);

    static std::terminate_handler installGlobalHandlers();
    [[noreturn]] static void terminateHandler();
    [[noreturn]] static void unexpectedHandler();

public slots:
    bool startThread(QObject* impl = nullptr, CBasicThread::TThreadPriority priority = eInheritPriority);
    void exitThread(int exitCode = 0, unsigned long waitTime = 1000, bool kill = true);
    void terminateThread(int exitCode = -1, bool wait = true);
    void suspendThread(unsigned long milliseconds = kNoTimeout);
    void resumeThread(CBasicThread::TThreadPriority priority = eInheritPriority);

signals:
    void threadStarted();
    void threadResumed();
    void threadSuspended();
    void threadFinished();
    void threadTerminated();

protected:
    void run() override;
    bool event(QEvent* event) override;
    virtual int runMethod();
    // The implementation object handed to startThread, for a runMethod that
    // works on it; null when none was given.
    QObject* getImplementation() const { return m_Impl; }

private slots:
    void onTermination();
    void onFinish();
    void onStart();
    void onOwnerDestroyed(QObject* owner);

private:
    // Ends the thread for its deletion; false when it still runs, and it is
    // then left to end with the process.
    bool stopForDeletion();
    void construct();
    void setState(int state) { m_State.storeRelease(state); }
    void moveImplBack();
    // Ends the thread hard and waits a bounded time for it.
    void killThread();

    bool m_UseEventLoop;
    int m_ThreadId;
    int m_ExitCode;
    QObject* m_Impl;
    QThread* m_CreatorThread;
    std::string m_Name;
    QAtomicInt m_State;
    QMutex m_Mutex;
    QMutex m_SuspendMutex;
    QWaitCondition m_SuspendCondition;
    int m_SuspendCount;
    unsigned long m_SuspendTimeout;
    // Qt 5 has no terminated() signal: a hard terminate is remembered here and
    // reported after finished().
    QAtomicInt m_HardTerminated;
    QMetaObject::Connection m_OwnerConnection;
    bool m_Abandoned = false;

    static QAtomicInt s_ThreadCounter;
    static QList<CBasicThread*> s_Threads;
    static QMutex s_ThreadsMutex;
    static QList<CBasicThread*> s_Abandoned;
    static QAtomicInt s_DeletionWaitMs;
    static QAtomicInt s_TerminateWaitMs;
};

Q_DECLARE_METATYPE(CBasicThread::TThreadPriority)
