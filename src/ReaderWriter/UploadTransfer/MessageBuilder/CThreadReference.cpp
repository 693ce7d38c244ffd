#include "ReaderWriter/UploadTransfer/MessageBuilder/CThreadReference.h"

#include <QMutexLocker>

#include "ReaderWriter/UploadTransfer/MessageBuilder/CMessageBuilder.h"
#include "ReaderWriter/UploadTransfer/MessageBuilder/CMessageBuilderThread.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

CThreadReference::CThreadReference(quint32 maxBlobKiB, quint32 maxPackageKiB, ITransferMessageListener* listener)
    : m_Thread(new CMessageBuilderThread())
    , m_Builder(new CMessageBuilder(maxBlobKiB, maxPackageKiB, listener, nullptr))
{
    const bool connectionResult = static_cast<bool>(
        connect(m_Thread, &CBasicThread::threadFinished, this, &CThreadReference::onThreadFinished));
    KL_THROW_ASSERT(connectionResult);
}

CThreadReference::~CThreadReference()
{
    disconnect(m_Thread, nullptr, this, nullptr);
    if (m_Thread->isRunning()) {
        m_Builder->setStopped();
        m_Thread->wait();
    }
    delete m_Thread;
    delete m_Builder;
}

void CThreadReference::startForSpace(quint32 spaceID)
{
    QMutexLocker lock(&m_Mutex);
    m_SpaceID = spaceID;
    m_Thread->setSpaceID(spaceID);
    m_Thread->startThread(m_Builder, CBasicThread::eInheritPriority);
}

bool CThreadReference::isBusy()
{
    QMutexLocker lock(&m_Mutex);
    return m_Thread->isStarting() || m_Thread->isThreadRunning();
}

bool CThreadReference::isThreadAlive()
{
    return m_Thread->isRunning();
}

quint32 CThreadReference::getSpaceID()
{
    QMutexLocker lock(&m_Mutex);
    return m_SpaceID;
}

void CThreadReference::onThreadFinished()
{
    // The thread's own bookkeeping of its end is queued behind this slot; the
    // next sweep must see the thread idle, so it comes after that.
    QMetaObject::invokeMethod(
        this,
        [this] {
            {
                QMutexLocker lock(&m_Mutex);
                KL_DEBUG << "MessagebuilderThread finished:" << m_SpaceID;
                m_SpaceID = 0;
            }
            emit threadFinished();
        },
        Qt::QueuedConnection);
}

void CThreadReference::onTerminate()
{
    m_Builder->setStopped();
    m_Thread->exitThread(0, kStopWaitMs, false);
    if (m_Thread->isRunning()) {
        KL_CRITICAL << "killing messagebuilder";
        m_Thread->terminateThread(1, true);
    }
}
