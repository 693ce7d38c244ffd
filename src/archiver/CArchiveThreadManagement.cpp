#include "archiver/CArchiveThreadManagement.h"

#include <QTimerEvent>

#include "KL2Interfaces/IEventConsumer.h"
#include "KL2Interfaces/IGuiNotificationConsumer.h"
#include "KL2Interfaces/IHistoryEventConsumer.h"
#include "KL2Interfaces/IScanJobConsumer.h"
#include "archiver/CArchiver.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

namespace
{
constexpr unsigned long kStopWaitMs = 1000;
constexpr int kRestartMs = 1000;

bool running(const CBasicThread& thread)
{
    return thread.isThreadRunning() || thread.isStarting() || thread.isRunning();
}
} // namespace

CArchiveThreadManagement::CArchiveThreadManagement(CArchiver* archiver)
    : QObject(archiver)
    , m_Archiver(archiver)
    , m_DelayedJobArchiver(this, archiver, true)
    , m_FSJobArchiver(this, archiver, false)
    , m_DelayedArchiverThread(this)
    , m_FSJobArchiverThread(this)
    , m_ShuttingDown(false)
    , m_RestartTimerId(0)
    , m_Connected(false)
{
}

CArchiveThreadManagement::~CArchiveThreadManagement()
{
    m_ShuttingDown = true;
    if (m_RestartTimerId != 0) {
        killTimer(m_RestartTimerId);
        m_RestartTimerId = 0;
    }
    stopDelayedArchiver();
    stopFSArchiver();
    disconnect(&m_DelayedArchiverThread, nullptr, this, nullptr);
    disconnect(&m_FSJobArchiverThread, nullptr, this, nullptr);
}

bool CArchiveThreadManagement::startUp()
{
    m_ShuttingDown = false;
    if (m_Connected)
        return true;
    auto check = [](const QMetaObject::Connection& connection) {
        const bool connres = static_cast<bool>(connection);
        KL_THROW_ASSERT(connres);
    };
    check(connect(&m_DelayedArchiverThread, &CBasicThread::threadStarted, this,
                  &CArchiveThreadManagement::onDelayedArchiverThreadStarted));
    check(connect(&m_DelayedArchiverThread, &CBasicThread::threadFinished, this,
                  &CArchiveThreadManagement::onDelayedArchiverThreadFinished));
    check(connect(&m_DelayedArchiverThread, &CBasicThread::threadTerminated, this,
                  &CArchiveThreadManagement::onDelayedArchiverThreadTerminated));
    check(connect(&m_DelayedArchiverThread, &CBasicThread::threadStarted, &m_DelayedJobArchiver,
                  &CFSJobArchiver::startProcessing));
    check(connect(this, &CArchiveThreadManagement::doStartDelayedProcessing, &m_DelayedJobArchiver,
                  &CFSJobArchiver::startProcessing));
    check(connect(&m_DelayedArchiverThread, &CBasicThread::threadFinished, &m_DelayedJobArchiver,
                  &CFSJobArchiver::stopProcessing));
    check(connect(&m_DelayedArchiverThread, &CBasicThread::threadTerminated, &m_DelayedJobArchiver,
                  &CFSJobArchiver::stopProcessing));
    check(connect(this, &CArchiveThreadManagement::doStopDelayedProcessing, &m_DelayedJobArchiver,
                  &CFSJobArchiver::stopProcessing, Qt::BlockingQueuedConnection));
    check(connect(&m_FSJobArchiverThread, &CBasicThread::threadStarted, this,
                  &CArchiveThreadManagement::onFSArchiverThreadStarted));
    check(connect(&m_FSJobArchiverThread, &CBasicThread::threadFinished, this,
                  &CArchiveThreadManagement::onFSArchiverThreadFinished));
    check(connect(&m_FSJobArchiverThread, &CBasicThread::threadTerminated, this,
                  &CArchiveThreadManagement::onFSArchiverThreadTerminated));
    m_Connected = true;
    return true;
}

bool CArchiveThreadManagement::shutDown()
{
    m_ShuttingDown = true;
    stopDelayedArchiver();
    stopFSArchiver();
    return true;
}

bool CArchiveThreadManagement::startFSArchiver()
{
    if (m_ShuttingDown || running(m_FSJobArchiverThread))
        return false;
    KL_DEBUG << "starting archiver ...";
    m_FSJobArchiver.setParent(nullptr);
    return m_FSJobArchiverThread.startThread(&m_FSJobArchiver, CBasicThread::eInheritPriority);
}

bool CArchiveThreadManagement::startDelayedArchiver()
{
    if (m_ShuttingDown)
        return false;
    if (running(m_DelayedArchiverThread)) {
        emit doStartDelayedProcessing();
        return false;
    }
    KL_DEBUG << "starting delayed archiver ...";
    m_DelayedJobArchiver.setParent(nullptr);
    return m_DelayedArchiverThread.startThread(&m_DelayedJobArchiver, CBasicThread::eInheritPriority);
}

void CArchiveThreadManagement::stopFSArchiver()
{
    if (!running(m_FSJobArchiverThread))
        return;
    KL_DEBUG << "stopping archiver ...";
    m_FSJobArchiverThread.exitThread(0, kStopWaitMs, true);
    if (!m_FSJobArchiverThread.wait(kStopWaitMs))
        m_FSJobArchiverThread.terminateThread(-1, true);
}

void CArchiveThreadManagement::stopDelayedArchiver()
{
    if (!running(m_DelayedArchiverThread))
        return;
    KL_DEBUG << "stopping delayed archiver ...";
    if (m_DelayedArchiverThread.isThreadRunning() && QThread::currentThread() != &m_DelayedArchiverThread)
        emit doStopDelayedProcessing();
    m_DelayedArchiverThread.exitThread(0, kStopWaitMs, true);
    if (!m_DelayedArchiverThread.wait(kStopWaitMs))
        m_DelayedArchiverThread.terminateThread(-1, true);
}

void CArchiveThreadManagement::onFSArchiverThreadStarted()
{
    KL_DEBUG << "archiver started.";
}

void CArchiveThreadManagement::onFSArchiverThreadFinished()
{
    KL_DEBUG << "archiver finished.";
    if (m_ShuttingDown || !m_Archiver)
        return;
    if (m_Archiver->hasArchiveJobs()) {
        KL_WARNING << "restarting, unprocessed jobs in queue ...";
        if (!startFSArchiver() && m_RestartTimerId == 0)
            m_RestartTimerId = startTimer(kRestartMs);
    }
}

void CArchiveThreadManagement::onFSArchiverThreadTerminated()
{
    KL_DEBUG << "archiver terminated.";
    if (m_ShuttingDown || !m_Archiver)
        return;
    if (m_Archiver->hasArchiveJobs()) {
        KL_WARNING << "restarting, unprocessed jobs in queue ...";
        startFSArchiver();
    }
}

void CArchiveThreadManagement::onDelayedArchiverThreadStarted()
{
    KL_DEBUG << "delayed archiver started.";
}

void CArchiveThreadManagement::onDelayedArchiverThreadFinished()
{
    KL_DEBUG << "delayed archiver finished.";
    if (!m_ShuttingDown && m_Archiver && m_Archiver->hasDelayedArchiveJobs()) {
        KL_WARNING << "restarting, unprocessed jobs in queue ...";
        startDelayedArchiver();
    }
}

void CArchiveThreadManagement::onDelayedArchiverThreadTerminated()
{
    KL_DEBUG << "delayed archiver terminated.";
    if (!m_ShuttingDown && m_Archiver && m_Archiver->hasDelayedArchiveJobs()) {
        KL_WARNING << "restarting, unprocessed jobs in queue ...";
        startDelayedArchiver();
    }
}

void CArchiveThreadManagement::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_RestartTimerId)
        return;
    killTimer(m_RestartTimerId);
    m_RestartTimerId = 0;
    startFSArchiver();
}

bool CArchiveThreadManagement::registerEventConsumer(IEventConsumer* consumer)
{
    KL_DEBUG;
    return m_DelayedJobArchiver.IEventProducer::connectConsumer(consumer) &&
           m_FSJobArchiver.IEventProducer::connectConsumer(consumer);
}

bool CArchiveThreadManagement::unregisterEventConsumer(IEventConsumer* consumer)
{
    KL_DEBUG;
    return m_DelayedJobArchiver.IEventProducer::disconnectConsumer(consumer) &&
           m_FSJobArchiver.IEventProducer::disconnectConsumer(consumer);
}

bool CArchiveThreadManagement::registerGuiNotificationConsumer(IGuiNotificationConsumer* consumer)
{
    KL_DEBUG;
    return m_DelayedJobArchiver.IGuiNotificationProducer::connectConsumer(consumer) &&
           m_FSJobArchiver.IGuiNotificationProducer::connectConsumer(consumer);
}

bool CArchiveThreadManagement::unregisterGuiNotificationConsumer(IGuiNotificationConsumer* consumer)
{
    KL_DEBUG;
    return m_DelayedJobArchiver.IGuiNotificationProducer::disconnectConsumer(consumer) &&
           m_FSJobArchiver.IGuiNotificationProducer::disconnectConsumer(consumer);
}

bool CArchiveThreadManagement::registerHistoryEventConsumer(IHistoryEventConsumer* consumer)
{
    KL_DEBUG;
    return m_DelayedJobArchiver.IHistoryEventProducer::connectConsumer(consumer) &&
           m_FSJobArchiver.IHistoryEventProducer::connectConsumer(consumer);
}

bool CArchiveThreadManagement::unregisterHistoryEventConsumer(IHistoryEventConsumer* consumer)
{
    KL_DEBUG;
    return m_DelayedJobArchiver.IHistoryEventProducer::disconnectConsumer(consumer) &&
           m_FSJobArchiver.IHistoryEventProducer::disconnectConsumer(consumer);
}

bool CArchiveThreadManagement::registerScanJobConsumer(IScanJobConsumer* consumer)
{
    KL_DEBUG;
    return m_DelayedJobArchiver.IScanJobProducer::connectConsumer(consumer) &&
           m_FSJobArchiver.IScanJobProducer::connectConsumer(consumer);
}

bool CArchiveThreadManagement::unregisterScanJobConsumer(IScanJobConsumer* consumer)
{
    KL_DEBUG;
    return m_DelayedJobArchiver.IScanJobProducer::disconnectConsumer(consumer) &&
           m_FSJobArchiver.IScanJobProducer::disconnectConsumer(consumer);
}
