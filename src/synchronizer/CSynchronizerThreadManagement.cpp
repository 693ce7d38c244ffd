#include "synchronizer/CSynchronizerThreadManagement.h"

#include <QTimerEvent>

#include "synchronizer/CFSJobSynchronizer.h"
#include "synchronizer/CSynchronizer.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

CSynchronizerThreadManagement::CSynchronizerThreadManagement(CSynchronizer* synchronizer, TJobFactory factory)
    : QObject(synchronizer)
    , m_Synchronizer(synchronizer)
    , m_JobSynchronizer(factory ? factory(synchronizer) : new CFSJobSynchronizer(nullptr, synchronizer))
    , m_Thread(this)
    , m_Stopping(false)
    , m_Connected(false)
    , m_RestartTimerId(0)
{
    // As a child it goes with the queue into the module's thread, the one
    // thread from which each worker run may take it over.
    m_JobSynchronizer->setParent(this);
}

CSynchronizerThreadManagement::~CSynchronizerThreadManagement()
{
    if (m_RestartTimerId != 0) {
        killTimer(m_RestartTimerId);
        m_RestartTimerId = 0;
    }
    m_Stopping = true;
    stopFSSynchronizer();
    // The job object must outlive the thread that may still run it.
    m_Thread.wait();
}

bool CSynchronizerThreadManagement::startUp()
{
    m_Stopping = false;
    if (m_Connected)
        return true;
    bool connres = static_cast<bool>(connect(&m_Thread, &CBasicThread::threadStarted, this,
                                             &CSynchronizerThreadManagement::onFSSynchronizerThreadStarted));
    KL_THROW_ASSERT(connres);
    connres = static_cast<bool>(connect(&m_Thread, &CBasicThread::threadFinished, this,
                                        &CSynchronizerThreadManagement::onFSSynchronizerThreadFinished));
    KL_THROW_ASSERT(connres);
    connres = static_cast<bool>(connect(&m_Thread, &CBasicThread::threadTerminated, this,
                                        &CSynchronizerThreadManagement::onFSSynchronizerThreadTerminated));
    KL_THROW_ASSERT(connres);
    m_Connected = true;
    return true;
}

bool CSynchronizerThreadManagement::shutDown()
{
    m_Stopping = true;
    stopFSSynchronizer();
    return true;
}

bool CSynchronizerThreadManagement::startFSSynchronizer()
{
    if (m_Thread.isThreadRunning())
        return true;
    if (m_Stopping)
        return false;
    KL_DEBUG << "starting synchronizer ...";
    m_JobSynchronizer->setParent(nullptr);
    return m_Thread.startThread(m_JobSynchronizer.get(), CBasicThread::eInheritPriority);
}

void CSynchronizerThreadManagement::stopFSSynchronizer()
{
    if (!m_Thread.isThreadRunning() && !m_Thread.isStarting())
        return;
    KL_DEBUG << "stopping synchronizer ...";
    m_Thread.exitThread(0, 1000, true);
    if (!m_Thread.wait(1000))
        m_Thread.terminateThread(-1, true);
}

void CSynchronizerThreadManagement::onFSSynchronizerThreadStarted()
{
    KL_DEBUG << "synchronizer started.";
}

bool CSynchronizerThreadManagement::restartWhenJobsRemain()
{
    if (m_Stopping || !m_Synchronizer || !m_Synchronizer->synchronizerJobsExist())
        return true;
    KL_WARNING << "restarting, unprocessed jobs in queue ...";
    return startFSSynchronizer();
}

void CSynchronizerThreadManagement::onFSSynchronizerThreadFinished()
{
    KL_DEBUG << "synchronizer finished.";
    // The thread counts as running until its own end report, queued behind
    // this one, has been handled: restart after it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!restartWhenJobsRemain() && m_RestartTimerId == 0)
                m_RestartTimerId = startTimer(kRestartRetryMs);
        },
        Qt::QueuedConnection);
}

void CSynchronizerThreadManagement::onFSSynchronizerThreadTerminated()
{
    KL_DEBUG << "synchronizer terminated.";
    QMetaObject::invokeMethod(this, [this] { restartWhenJobsRemain(); }, Qt::QueuedConnection);
}

void CSynchronizerThreadManagement::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_RestartTimerId)
        return;
    killTimer(m_RestartTimerId);
    m_RestartTimerId = 0;
    restartWhenJobsRemain();
}
