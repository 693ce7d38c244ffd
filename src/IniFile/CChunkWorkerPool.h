#pragma once

#include <QByteArray>
#include <QMutex>
#include <QWaitCondition>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QThread;

// Runs one transformation over the chunks of a stream on a few threads of its
// own and hands the results back in the order in which the chunks came in.
// At most a fixed number of chunks is in flight (handed in and not yet taken
// back), so that memory stays bounded whatever the length of the stream.
// Threads are started as chunks arrive, up to the limit. The destructor drops
// what is left and joins every thread, also while the owner's thread unwinds
// for a cancellation: no thread outlives the pool.
//
// Used by its owner's thread only.
class CChunkWorkerPool
{
public:
    // Turns a chunk into its result, in place; 0 for success, otherwise an
    // error code of the transformation's own.
    using TTransform = std::function<int(QByteArray& data)>;
    // Builds one thread's own transformation, in that thread, so that what is
    // bound to a thread (a cipher with its library's initialisation) lives and
    // ends in it.
    using TTransformFactory = std::function<TTransform()>;

    // The buffer that came in with the chunk, holding the result.
    struct TResult
    {
        QByteArray data;
        int error = 0;
    };

    // What the threads are called in the system's thread lists.
    static constexpr const char* kThreadName = "ChunkWorker";

    CChunkWorkerPool(int maxThreads, int maxInFlight, TTransformFactory factory);
    ~CChunkWorkerPool();
    CChunkWorkerPool(const CChunkWorkerPool&) = delete;
    CChunkWorkerPool& operator=(const CChunkWorkerPool&) = delete;

    bool isFull() const;
    bool isEmpty() const;
    void submit(QByteArray chunk);
    // Waits for the oldest chunk in flight and takes its result; an exception
    // its transformation threw is thrown here.
    TResult takeNext();
    int getThreadCount() const;

private:
    struct TJob
    {
        QByteArray data;
        int error = 0;
        std::exception_ptr failure;
        bool done = false;
    };

    void work();

    const int m_MaxThreads;
    const int m_MaxInFlight;
    const TTransformFactory m_Factory;
    mutable QMutex m_Mutex;
    QWaitCondition m_WorkQueued;
    QWaitCondition m_JobDone;
    // Every job in flight in stream order, and those no thread has taken up.
    std::deque<std::shared_ptr<TJob>> m_InFlight;
    std::deque<std::shared_ptr<TJob>> m_Queued;
    std::vector<std::unique_ptr<QThread>> m_Threads;
    int m_IdleThreads = 0;
    bool m_Stopping = false;
};
