#include "threading/threads/CBasicThread.h"

#include <QEvent>
#include <cstdlib>

#include "threading/assertions/assertion.h"
#include "threading/exceptions/CCallStack.h"
#include "threading/exceptions/CException.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"

QAtomicInt CBasicThread::s_ThreadCounter(0);
QList<CBasicThread*> CBasicThread::s_Threads;
QMutex CBasicThread::s_ThreadsMutex;
QList<CBasicThread*> CBasicThread::s_Abandoned;
QAtomicInt CBasicThread::s_DeletionWaitMs{int(CBasicThread::kDeletionWaitMs)};
QAtomicInt CBasicThread::s_TerminateWaitMs{int(CBasicThread::kTerminateWaitMs)};

#define KL_THREAD_DEBUG(text)                                                                          \
    KL_DEBUG << "Thread (" << m_ThreadId << m_Name.c_str() << text << "[" << QThread::currentThread() << "]"

namespace
{
void globalTerminateHandler()
{
    if (CBasicThread* thread = CBasicThread::currentBasicThread()) {
        KL_CRITICAL << thread << thread->getName().c_str() << thread->getThreadID();
        CBasicThread::terminateHandler();
    }
    KL_CRITICAL << QThread::currentThread();
    const CCallStack callStack;
    KL_CRITICAL << callStack;
    std::exit(-1);
}

} // namespace

CBasicThread::CBasicThread(bool useEventLoop, QObject* parent, const char* name)
    : QThread(parent)
    , m_UseEventLoop(useEventLoop)
    , m_ThreadId(s_ThreadCounter.fetchAndAddOrdered(1) + 1)
    , m_ExitCode(0)
    , m_Impl(nullptr)
    , m_CreatorThread(thread())
    , m_Name(name ? name : "CBasicThread")
    , m_State(eCreated)
    , m_SuspendCount(0)
    , m_SuspendTimeout(kNoTimeout)
    , m_HardTerminated(0)
{
    construct();
}

CBasicThread::CBasicThread(const std::string& name, bool useEventLoop, QObject* parent)
    : CBasicThread(useEventLoop, parent, name.c_str())
{
}

void CBasicThread::construct()
{
    // finished() stands for both Qt 4 signals: a hard terminate is reported by
    // onFinish() through m_HardTerminated.
    bool connRes = static_cast<bool>(connect(this, &QThread::finished, this, &CBasicThread::threadFinished));
    KL_THROW_ASSERT(connRes);
    connRes = static_cast<bool>(connect(this, &CBasicThread::threadStarted, this, &CBasicThread::onStart));
    KL_THROW_ASSERT(connRes);
    connRes = static_cast<bool>(connect(this, &QThread::finished, this, &CBasicThread::onFinish));
    KL_THROW_ASSERT(connRes);

    // A thread its owner's deletion would destroy while it runs is detached
    // from the owner first.
    if (QObject* owner = parent())
        m_OwnerConnection = connect(owner, &QObject::destroyed, this, &CBasicThread::onOwnerDestroyed,
                                    Qt::DirectConnection);

    KL_THREAD_DEBUG(") registering ...");
    registerThread(this);
}

CBasicThread::~CBasicThread()
{
    QObject::disconnect(m_OwnerConnection);
    quit();
    if (!wait(ulong(s_DeletionWaitMs.loadAcquire()))) {
        killThread();
    }
    if (isRunning()) {
        // Destroying a running thread would end the process; a plain delete
        // cannot be refused, so it waits.
        KL_CRITICAL << "Thread (" << m_ThreadId << m_Name.c_str()
                    << ") deleted while it still runs: waiting for its end ...";
        wait();
    }
    KL_THREAD_DEBUG(") unregistering ...");
    unregisterThread(this);
    if (m_Impl) {
        if (m_UseEventLoop)
            m_Impl->disconnect();
        m_Impl = nullptr;
    }
    disconnect();
    s_ThreadCounter.fetchAndSubOrdered(1);
    m_CreatorThread = nullptr;
}

CBasicThread* CBasicThread::currentBasicThread()
{
    return qobject_cast<CBasicThread*>(QThread::currentThread());
}

bool CBasicThread::isCurrentThreadRunning()
{
    if (const CBasicThread* thread = currentBasicThread())
        return thread->getState() == eRunning;
    // Adopted threads, the GUI thread among them, report themselves running.
    const QThread* current = QThread::currentThread();
    return current && current->isRunning();
}

bool CBasicThread::isCurrentThreadFinishing()
{
    const CBasicThread* thread = currentBasicThread();
    return thread && thread->getState() == eFinishing;
}

bool CBasicThread::isCurrentThreadTerminating()
{
    const CBasicThread* thread = currentBasicThread();
    return thread && thread->getState() == eTerminating;
}

bool CBasicThread::isCurrentThreadSuspended()
{
    const CBasicThread* thread = currentBasicThread();
    return thread && thread->getState() == eSuspended;
}

bool CBasicThread::isCurrentThread(const QThread* thread)
{
    return thread == QThread::currentThread();
}

void CBasicThread::killThread()
{
    m_HardTerminated.storeRelease(1);
    QThread::terminate();
    const unsigned long waitMs = ulong(s_TerminateWaitMs.loadAcquire());
    if (!wait(waitMs)) {
        KL_CRITICAL << "Thread (" << m_ThreadId << m_Name.c_str()
                    << ") did not end after a hard terminate within" << waitMs << "msecs ...";
    }
}

void CBasicThread::setStopWaits(unsigned long deletionWaitMs, unsigned long terminateWaitMs)
{
    s_DeletionWaitMs.storeRelease(int(deletionWaitMs));
    s_TerminateWaitMs.storeRelease(int(terminateWaitMs));
}

bool CBasicThread::stopForDeletion()
{
    if (!isRunning())
        return true;
    if (m_Abandoned)
        return false;
    exitThread(m_ExitCode, ulong(s_DeletionWaitMs.loadAcquire()), true);
    if (!isRunning())
        return true;
    KL_CRITICAL << "Thread (" << m_ThreadId << m_Name.c_str()
                << ") does not end: it is detached and left to end with the process";
    m_Abandoned = true;
    QObject::disconnect(m_OwnerConnection);
    setParent(nullptr);
    QMutexLocker lock(&s_ThreadsMutex);
    s_Abandoned.append(this);
    return false;
}

bool CBasicThread::stopAndDelete(CBasicThread* thread)
{
    if (!thread)
        return true;
    if (!thread->stopForDeletion())
        return false;
    delete thread;
    return true;
}

int CBasicThread::abandonedThreadCount()
{
    QMutexLocker lock(&s_ThreadsMutex);
    return s_Abandoned.size();
}

void CBasicThread::onOwnerDestroyed(QObject* owner)
{
    // Deleted with its owner once it has ended; else it leaves the owner.
    if (owner == parent())
        stopForDeletion();
}

bool CBasicThread::event(QEvent* event)
{
    // A deleteLater of a thread that does not end leaves it alive.
    if (event->type() == QEvent::DeferredDelete && !stopForDeletion())
        return true;
    return QThread::event(event);
}

bool CBasicThread::startThread(QObject* impl, CBasicThread::TThreadPriority priority)
{
    QMutexLocker lock(&m_Mutex);
    const int state = getState();
    if (state == eStarting || state == eRunning) {
        KL_WARNING << "Attempt to start a starting up or already running thread ...";
        return false;
    }
    setState(eCreated);
    KL_THREAD_DEBUG(") starting ...");
    m_CreatorThread = thread();
    m_Impl = impl;
    m_HardTerminated.storeRelease(0);
    QThread::start(static_cast<QThread::Priority>(priority));
    if (getState() != eRunning)
        setState(eStarting);
    KL_THREAD_DEBUG(") starting up ...");
    if (m_Impl && m_Impl->thread() != this) {
        KL_THREAD_DEBUG(") moving impl ...");
        KL_CRITICAL_ASSERT(0 == m_Impl->parent());
        KL_CRITICAL_ASSERT(QThread::currentThread() == m_Impl->thread());
        m_Impl->moveToThread(this);
    }
    emit threadStarted();
    return true;
}

void CBasicThread::moveImplBack()
{
    if (m_Impl && m_Impl->thread() != m_CreatorThread) {
        KL_THREAD_DEBUG(") moving back impl ...");
        KL_CRITICAL_ASSERT(0 == m_Impl->parent());
        KL_CRITICAL_ASSERT(QThread::currentThread() == m_Impl->thread());
        m_Impl->moveToThread(m_CreatorThread);
    }
    m_Impl = nullptr;
}

void CBasicThread::run()
{
    {
        QMutexLocker lock(&m_Mutex);
        const int state = getState();
        if (state == eTerminating || state == eFinishing) {
            KL_WARNING << "Thread was requested to finish or terminate before started to run ..." << state;
            moveImplBack();
            return;
        }
    }
    installGlobalHandlers();
    KL_THREAD_DEBUG(") setting running flag ...");
    setState(eRunning);

    const char* operation = m_UseEventLoop ? "exec failed." : "runMethod failed.";
    const bool ran = catchAndLog(CFailureLog(operation).describedBelow().withUnmarkedUnknown(), [&] {
        if (m_UseEventLoop) {
            KL_DEBUG << m_Name.c_str() << "running ...";
            m_ExitCode = exec();
        } else {
            m_ExitCode = runMethod();
        }
    });
    if (!ran)
        setState(eFinishing);
    moveImplBack();
}

int CBasicThread::runMethod()
{
    KL_DEBUG << " default runMethod called ...";
    return 0;
}

void CBasicThread::exitThread(int exitCode, unsigned long waitTime, bool kill)
{
    QMutexLocker lock(&m_Mutex);
    m_ExitCode = exitCode;
    QThread::exit(exitCode);
    KL_THREAD_DEBUG(") setting finished flag ...");
    setState(eFinishing);
    if (isRunning()) {
        QThread::exit(exitCode);
        // run() takes the mutex before its work: a thread that has only just
        // started must be able to see the request and end while we wait.
        lock.unlock();
        wait(waitTime);
        lock.relock();
    }
    if (isRunning()) {
        if (kill) {
            setState(eTerminating);
            lock.unlock();
            killThread();
            lock.relock();
        } else {
            KL_WARNING << "thread not finished after " << waitTime << " msecs , caller has to terminate thread !!!";
            setState(eRunning);
        }
    }
    m_Impl = nullptr;
}

bool CBasicThread::stopWithin(unsigned long waitTime)
{
    if (!isRunning())
        return true;
    exitThread(0, waitTime, true);
    if (wait(waitTime))
        return true;
    KL_WARNING << "thread did not end in time, terminated:" << getThreadName();
    terminateThread(-1, true);
    return false;
}

void CBasicThread::terminateThread(int exitCode, bool waitForThread)
{
    QMutexLocker lock(&m_Mutex);
    m_ExitCode = exitCode;
    if (waitForThread) {
        QThread::exit(exitCode);
        KL_THREAD_DEBUG(") setting terminated flag ...");
        setState(eTerminating);
        lock.unlock();
        if (!wait(1000))
            killThread();
    } else {
        m_HardTerminated.storeRelease(1);
        QThread::terminate();
    }
}

void CBasicThread::suspendThread(unsigned long milliseconds)
{
    KL_THREAD_DEBUG(") aquire suspension ...");
    QMutexLocker lock(&m_SuspendMutex);
    ++m_SuspendCount;
    m_SuspendTimeout = milliseconds;
}

void CBasicThread::checkSuspended()
{
    CBasicThread* self = currentBasicThread();
    if (!self) {
        KL_WARNING << "CBasicThread::checkSuspended() called from a non suspendable Thread!";
        return;
    }
    QMutexLocker lock(&self->m_SuspendMutex);
    if (self->m_SuspendCount == 0)
        return;
    KL_DEBUG << "Thread (" << self->m_ThreadId << ") suspending ..." << "[" << self << "]";
    emit self->threadSuspended();
    KL_DEBUG << "Thread (" << self->m_ThreadId << ") setting suspended flag ..." << "[" << self << "]";
    self->setState(eSuspended);
    while (self->m_SuspendCount != 0)
        self->m_SuspendCondition.wait(&self->m_SuspendMutex, self->m_SuspendTimeout);
}

void CBasicThread::resumeThread(CBasicThread::TThreadPriority priority)
{
    QMutexLocker lock(&m_SuspendMutex);
    if (isRunning())
        setPriority(static_cast<QThread::Priority>(priority));
    if (m_SuspendCount > 0) {
        --m_SuspendCount;
        if (m_SuspendCount == 0) {
            m_SuspendCondition.wakeAll();
            emit threadResumed();
            KL_THREAD_DEBUG(") setting running flag ...");
            setState(eRunning);
        }
    }
}

void CBasicThread::onTermination()
{
    KL_THREAD_DEBUG(") setting terminated flag ...");
    setState(eTerminating);
}

void CBasicThread::onFinish()
{
    // Queued from an earlier run: a run started since owns the state now.
    if (isRunning())
        return;
    KL_THREAD_DEBUG(") setting finished flag ...");
    setState(eFinishing);
    if (m_HardTerminated.fetchAndStoreOrdered(0)) {
        emit threadTerminated();
        onTermination();
    }
}

void CBasicThread::onStart()
{
    KL_THREAD_DEBUG(") setting running flag ...");
    setState(eRunning);
}

void CBasicThread::registerThread(CBasicThread* thread)
{
    QMutexLocker lock(&s_ThreadsMutex);
    s_Threads.append(thread);
}

void CBasicThread::unregisterThread(CBasicThread* thread)
{
    QMutexLocker lock(&s_ThreadsMutex);
    s_Threads.removeAll(thread);
    s_Abandoned.removeAll(thread);
}

int CBasicThread::threadCount()
{
    QMutexLocker lock(&s_ThreadsMutex);
    return s_Threads.size();
}

void CBasicThread::exitAllThreads(int exitCode, bool waitForThreads)
{
    QList<CBasicThread*> threads;
    {
        QMutexLocker lock(&s_ThreadsMutex);
        threads = s_Threads;
    }
    for (CBasicThread* thread : threads) {
        thread->QThread::exit(exitCode);
        if (!thread->m_UseEventLoop)
            thread->setState(eTerminating);
        thread->m_ExitCode = exitCode;
    }
    if (!waitForThreads)
        return;
    for (CBasicThread* thread : threads) {
        if (!thread->wait(1000)) {
            if (!thread->m_UseEventLoop)
                thread->setState(eTerminating);
            thread->killThread();
        }
    }
}

void CBasicThread::waitForAllThreads()
{
    QList<CBasicThread*> threads;
    {
        QMutexLocker lock(&s_ThreadsMutex);
        threads = s_Threads;
    }
    for (CBasicThread* thread : threads)
        thread->wait();
}

std::terminate_handler CBasicThread::installGlobalHandlers()
{
    // C++17 has no unexpected handler: a function declared not to throw goes
    // straight to terminate, which logs the thread and the call stack.
    return std::set_terminate(&globalTerminateHandler);
}

void CBasicThread::terminateHandler()
{
    const CCallStack callStack;
    KL_CRITICAL << callStack;
    std::exit(-1);
}

void CBasicThread::unexpectedHandler()
{
    std::terminate();
}
