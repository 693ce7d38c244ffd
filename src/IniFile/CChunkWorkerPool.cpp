#include "IniFile/CChunkWorkerPool.h"

#include <QThread>
#include <pthread.h>

#include "threading/exceptions/exceptionFrame.h"
#include "threading/threads/CCancellationHold.h"

CChunkWorkerPool::CChunkWorkerPool(int maxThreads, int maxInFlight, TTransformFactory factory)
    : m_MaxThreads(qMax(1, maxThreads))
    , m_MaxInFlight(qMax(1, maxInFlight))
    , m_Factory(std::move(factory))
{
}

CChunkWorkerPool::~CChunkWorkerPool()
{
    CCancellationHold hold;
    {
        QMutexLocker lock(&m_Mutex);
        m_Stopping = true;
        m_Queued.clear();
        m_WorkQueued.wakeAll();
    }
    // A thread ends once the chunk it holds is done.
    for (const std::unique_ptr<QThread>& thread : m_Threads)
        thread->wait();
}

bool CChunkWorkerPool::isFull() const
{
    QMutexLocker lock(&m_Mutex);
    return int(m_InFlight.size()) >= m_MaxInFlight;
}

bool CChunkWorkerPool::isEmpty() const
{
    QMutexLocker lock(&m_Mutex);
    return m_InFlight.empty();
}

int CChunkWorkerPool::getThreadCount() const
{
    QMutexLocker lock(&m_Mutex);
    return int(m_Threads.size());
}

void CChunkWorkerPool::submit(QByteArray chunk)
{
    auto job = std::make_shared<TJob>();
    job->data = std::move(chunk);
    QMutexLocker lock(&m_Mutex);
    m_InFlight.push_back(job);
    m_Queued.push_back(job);
    m_WorkQueued.wakeOne();
    if (int(m_Queued.size()) > m_IdleThreads && int(m_Threads.size()) < m_MaxThreads) {
        m_Threads.emplace_back(QThread::create([this] { work(); }));
        m_Threads.back()->setObjectName(QString::fromLatin1(kThreadName));
        m_Threads.back()->start();
    }
}

CChunkWorkerPool::TResult CChunkWorkerPool::takeNext()
{
    std::shared_ptr<TJob> job;
    {
        CCancellationHold hold;
        QMutexLocker lock(&m_Mutex);
        Q_ASSERT(!m_InFlight.empty());
        job = m_InFlight.front();
        while (!job->done)
            m_JobDone.wait(&m_Mutex);
        m_InFlight.pop_front();
    }
    // A cancellation that came while waiting takes effect here, with no lock held.
    pthread_testcancel();
    if (job->failure)
        std::rethrow_exception(job->failure);
    return TResult{std::move(job->data), job->error};
}

void CChunkWorkerPool::work()
{
    TTransform transform;
    const std::exception_ptr setUpFailure = catchForLater([&] { transform = m_Factory(); });
    QMutexLocker lock(&m_Mutex);
    for (;;) {
        while (!m_Stopping && m_Queued.empty()) {
            ++m_IdleThreads;
            m_WorkQueued.wait(&m_Mutex);
            --m_IdleThreads;
        }
        if (m_Stopping)
            break;
        const std::shared_ptr<TJob> job = m_Queued.front();
        m_Queued.pop_front();
        lock.unlock();

        int error = 0;
        std::exception_ptr failure = setUpFailure;
        if (!failure)
            failure = catchForLater([&] { error = transform(job->data); });

        lock.relock();
        job->error = error;
        job->failure = failure;
        job->done = true;
        m_JobDone.wakeAll();
    }
    lock.unlock();
    // Ends in this thread, where it was built.
    transform = nullptr;
}
