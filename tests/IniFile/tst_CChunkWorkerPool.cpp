#include <QtTest>

#include "IniFile/CChunkWorkerPool.h"

#include <atomic>
#include <stdexcept>

namespace
{
// The chunk workers alive in this process.
int workerThreads()
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == CChunkWorkerPool::kThreadName)
            ++count;
    }
    return count;
}

QByteArray chunkName(int i)
{
    return QByteArray::number(i);
}

// Upper-cases, with no state of its own.
CChunkWorkerPool::TTransformFactory upperCase()
{
    return [] {
        return [](QByteArray& data) {
            data = data.toUpper();
            return 0;
        };
    };
}
} // namespace

class tst_CChunkWorkerPool : public QObject
{
    Q_OBJECT

private slots:
    // The first chunk finishes last, yet comes back first.
    void resultsInStreamOrder()
    {
        QSemaphore lastDone;
        CChunkWorkerPool pool(4, 6, [&lastDone] {
            return [&lastDone](QByteArray& data) {
                const QByteArray chunk = data;
                if (chunk == "0")
                    lastDone.acquire();
                data = "r" + chunk;
                if (chunk == "3")
                    lastDone.release();
                return chunk == "2" ? 7 : 0;
            };
        });
        for (int i = 0; i < 4; ++i)
            pool.submit(chunkName(i));
        for (int i = 0; i < 4; ++i) {
            const CChunkWorkerPool::TResult result = pool.takeNext();
            QCOMPARE(result.data, "r" + chunkName(i));
            QCOMPARE(result.error, i == 2 ? 7 : 0);
        }
        QVERIFY(pool.isEmpty());
    }

    // No more than the limit is in flight, and threads start only as work needs them.
    void boundedInFlight()
    {
        CChunkWorkerPool pool(3, 2, upperCase());
        QVERIFY(pool.isEmpty());
        QCOMPARE(pool.getThreadCount(), 0);
        pool.submit("a");
        QCOMPARE(pool.getThreadCount(), 1);
        QVERIFY(!pool.isFull());
        pool.submit("b");
        QVERIFY(pool.isFull());
        QCOMPARE(pool.takeNext().data, QByteArray("A"));
        QVERIFY(!pool.isFull());
        pool.submit("c");
        QCOMPARE(pool.takeNext().data, QByteArray("B"));
        QCOMPARE(pool.takeNext().data, QByteArray("C"));
        QVERIFY(pool.getThreadCount() <= 3);
    }

    // A transformation that throws fails its own chunk, in the owner's thread.
    void exceptionReachesOwner()
    {
        {
            CChunkWorkerPool pool(2, 4, [] {
                return [](QByteArray& data) {
                    if (data == "bad")
                        throw std::runtime_error("broken chunk");
                    return 0;
                };
            });
            pool.submit("good");
            pool.submit("bad");
            pool.submit("later");
            QCOMPARE(pool.takeNext().data, QByteArray("good"));
            QVERIFY_EXCEPTION_THROWN(pool.takeNext(), std::runtime_error);
        }
        QTRY_COMPARE(workerThreads(), 0);
    }

    // Each thread's transformation is built and dropped in that thread.
    void transformationLivesInItsThread()
    {
        std::atomic<int> built{0};
        std::atomic<int> foreign{0};
        QThread* const owner = QThread::currentThread();
        int threads = 0;
        {
            CChunkWorkerPool pool(2, 4, [&] {
                ++built;
                if (QThread::currentThread() == owner)
                    ++foreign;
                return [](QByteArray&) { return 0; };
            });
            for (int i = 0; i < 4; ++i)
                pool.submit(chunkName(i));
            for (int i = 0; i < 4; ++i)
                pool.takeNext();
            threads = pool.getThreadCount();
        }
        QCOMPARE(built.load(), threads);
        QCOMPARE(foreign.load(), 0);
    }

    // The owner's thread is cancelled while it waits for a chunk: it ends
    // once the chunk is done, and takes every worker with it.
    void cancelledOwnerJoinsWorkers()
    {
        QSemaphore gate;
        QSemaphore waiting;
        std::atomic<bool> returned{false};
        std::unique_ptr<QThread> owner(QThread::create([&] {
            CChunkWorkerPool pool(2, 4, [&gate] {
                return [&gate](QByteArray&) {
                    gate.acquire();
                    return 0;
                };
            });
            pool.submit("a");
            pool.submit("b");
            waiting.release();
            pool.takeNext();
            returned = true;
        }));
        owner->start();
        QVERIFY(waiting.tryAcquire(1, 10000));
        QTRY_COMPARE(workerThreads(), 2);
        owner->terminate();
        gate.release(2);
        QVERIFY(owner->wait(10000));
        QVERIFY(!returned.load());
        QTRY_COMPARE(workerThreads(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_CChunkWorkerPool)
#include "tst_CChunkWorkerPool.moc"
