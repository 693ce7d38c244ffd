#include "ReaderWriter/UploadTransfer/MessageBuilder/CUploadEventListener.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/IGuardedEmit.h"
#include "ReaderWriter/UploadTransfer/MessageBuilder/CMessageBuilderDeamon.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

CLocalEventListener::CLocalEventListener(int threadCount, quint32 maxBlobKiB, quint32 maxPackageKiB,
                                         ITransferMessageListener* listener)
    : QObject(nullptr)
    , m_Listener(listener)
    , m_ThreadCount(threadCount)
    , m_MaxPackageKiB(maxPackageKiB)
    , m_MaxBlobKiB(maxBlobKiB)
{
}

CLocalEventListener::~CLocalEventListener()
{
    onTermination();
}

void CLocalEventListener::startListening()
{
    QMutexLocker lock(&m_Mutex);
    if (m_Pool)
        return;
    m_Pool = new CMessageBuilderDeamon(m_MaxPackageKiB, m_MaxBlobKiB, m_Listener, m_ThreadCount, nullptr);
    const bool connectionResult = static_cast<bool>(
        connect(this, &CLocalEventListener::doStartMessages, m_Pool, &CMessageBuilderDeamon::startCreatingMessages));
    KL_THROW_ASSERT(connectionResult);
    m_Stopped.storeRelease(0);
}

void CLocalEventListener::onNewEvent(AEvent* event)
{
    QMutexLocker lock(&m_Mutex);
    IGuardedEmit::releaseConnection(event);
    emit doStartMessages();
}

void CLocalEventListener::onTermination()
{
    QMutexLocker lock(&m_Mutex);
    if (m_Pool) {
        disconnect(m_Pool, nullptr, nullptr, nullptr);
        disconnect(this, nullptr, m_Pool, nullptr);
        m_Listener = nullptr;
        m_Pool->onTermination();
        delete m_Pool;
        m_Pool = nullptr;
    }
    m_Stopped.storeRelease(1);
}
