#include "scanner/CScanThreadManagement.h"

#include <QTimerEvent>

#include "KL2Interfaces/IArchiveJobProducer.h"
#include "scanner/CScanner.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

namespace
{
constexpr unsigned long kStopWaitMs = 1000;
constexpr int kRetryMs = 1000;
} // namespace

CScanThreadManagement::CScanThreadManagement(QObject* parent, CScanner* scanner)
    : QObject(parent)
    , m_Worker(this, scanner)
    , m_WorkerThread(this)
    , m_Scanner(scanner)
    // No worker runs before the module is started: its end could not be
    // noticed, so jobs left in the queue would wait for the next one.
    , m_Stopping(true)
    , m_RetryTimerID(0)
{
}

CScanThreadManagement::~CScanThreadManagement()
{
    m_Stopping = true;
    if (m_RetryTimerID != 0) {
        killTimer(m_RetryTimerID);
        m_RetryTimerID = 0;
    }
    stopScanner();
    disconnect(&m_WorkerThread, nullptr, this, nullptr);
}

bool CScanThreadManagement::startScanner()
{
    if (m_Stopping)
        return false;
    if (m_WorkerThread.isThreadRunning() || m_WorkerThread.isStarting() || m_WorkerThread.isRunning())
        return false;
    KL_DEBUG << "starting scanner ...";
    m_Worker.setParent(nullptr);
    return m_WorkerThread.startThread(&m_Worker, CBasicThread::eInheritPriority);
}

void CScanThreadManagement::stopScanner()
{
    if (!m_WorkerThread.isRunning())
        return;
    KL_DEBUG << "stopping scanner ...";
    m_WorkerThread.exitThread(0, kStopWaitMs, true);
    if (!m_WorkerThread.wait(kStopWaitMs))
        m_WorkerThread.terminateThread(-1, true);
}

bool CScanThreadManagement::startUp()
{
    bool connres = static_cast<bool>(connect(&m_WorkerThread, &CBasicThread::threadStarted, this,
                                             &CScanThreadManagement::onScannerThreadStarted, Qt::UniqueConnection));
    KL_THROW_ASSERT(connres);
    connres = static_cast<bool>(connect(&m_WorkerThread, &CBasicThread::threadFinished, this,
                                        &CScanThreadManagement::onScannerThreadFinished, Qt::UniqueConnection));
    KL_THROW_ASSERT(connres);
    connres = static_cast<bool>(connect(&m_WorkerThread, &CBasicThread::threadTerminated, this,
                                        &CScanThreadManagement::onScannerThreadTerminated, Qt::UniqueConnection));
    KL_THROW_ASSERT(connres);
    connres = static_cast<bool>(connect(&m_Worker, &CScanJobWorker::jobFinished, this,
                                        &CScanThreadManagement::jobFinished, Qt::UniqueConnection));
    KL_THROW_ASSERT(connres);
    m_Stopping = false;
    // Jobs that arrived while the module was down are worked on now.
    if (m_Scanner && m_Scanner->scanJobsExists())
        startScanner();
    return true;
}

bool CScanThreadManagement::shutDown()
{
    m_Stopping = true;
    return true;
}

bool CScanThreadManagement::registerArchiveJobConsumer(IArchiveJobConsumer* consumer)
{
    return static_cast<IArchiveJobProducer&>(m_Worker).connectConsumer(consumer);
}

bool CScanThreadManagement::unregisterArchiveJobConsumer(IArchiveJobConsumer* consumer)
{
    return static_cast<IArchiveJobProducer&>(m_Worker).disconnectConsumer(consumer);
}

void CScanThreadManagement::onScannerThreadStarted()
{
    KL_DEBUG << "scanner started.";
}

void CScanThreadManagement::onScannerThreadFinished()
{
    KL_DEBUG << "scanner finished.";
    restartWhileJobsWait(true);
}

void CScanThreadManagement::onScannerThreadTerminated()
{
    KL_DEBUG << "scanner terminated.";
    restartWhileJobsWait(false);
}

void CScanThreadManagement::restartWhileJobsWait(bool retryLater)
{
    if (m_Stopping || !m_Scanner || !m_Scanner->scanJobsExists())
        return;
    KL_WARNING << "restarting, unprocessed jobs in queue ...";
    // The finished notification may arrive while the thread still winds
    // down; the retry covers a job that would otherwise wait for the next one.
    if (!startScanner() && retryLater && m_RetryTimerID == 0)
        m_RetryTimerID = startTimer(kRetryMs);
}

void CScanThreadManagement::timerEvent(QTimerEvent* event)
{
    if (!event || event->timerId() != m_RetryTimerID || m_RetryTimerID == 0)
        return;
    killTimer(m_RetryTimerID);
    m_RetryTimerID = 0;
    startScanner();
}
