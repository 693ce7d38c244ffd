// Prints what a log line costs: lines per second through the logging entry
// into per-thread files at Debug level, and the cost of a debug line that the
// writer's level filters out. Figures only; nothing here asserts on time.

#include <QtTest>

#include "CBenchSize.h"
#include "threading/logging/CLog.h"
#include "threading/logging/createLogStream.h"
#include "threading/threads/CBasicThread.h"

namespace
{
class CBenchLogger : public CBasicThread
{
public:
    CBenchLogger(const char* name, int lines)
        : CBasicThread(false, nullptr, name)
        , m_Lines(lines)
    {
    }

protected:
    int runMethod() override
    {
        for (int i = 0; i < m_Lines; ++i)
            KL_DEBUG << "benchmark line" << i << QStringLiteral("with some text");
        return 0;
    }

private:
    int m_Lines;
};

int linesFromEnvironment(int fallback)
{
    bool ok = false;
    const int lines = qEnvironmentVariableIntValue("KL_BENCH_LOG_LINES", &ok);
    return ok && lines > 0 ? lines : fallback;
}
} // namespace

class bench_CLog : public QObject
{
    Q_OBJECT

private slots:
    void linesPerSecond()
    {
        QTemporaryDir dir;
        CLog log(QStringLiteral("log.log"));
        QVERIFY(log.start(dir.path() + QLatin1Char('/'), CLog::eDebug, CLog::eFileOnly, CLog::eTruncate, true));
        const int perThread = linesFromEnvironment(int(CBenchSize::pick(20000, 500)));
        constexpr int kThreads = 8;
        static const char* const names[kThreads] = {"CBench0", "CBench1", "CBench2", "CBench3",
                                                    "CBench4", "CBench5", "CBench6", "CBench7"};
        QVector<CBenchLogger*> threads;
        for (const char* name : names)
            threads << new CBenchLogger(name, perThread);
        QElapsedTimer timer;
        timer.start();
        for (CBenchLogger* t : threads)
            QVERIFY(t->startThread());
        for (CBenchLogger* t : threads)
            QVERIFY(t->wait(600000));
        const double seconds = timer.nsecsElapsed() / 1e9;
        log.stop();
        qDeleteAll(threads);
        const double total = double(perThread) * kThreads;
        qInfo("log lines, 8 threads, per-thread files, Debug level: %.0f lines in %.3f s = %.0f lines/s", total,
              seconds, total / seconds);
    }

    void filteredDebugLine()
    {
        QTemporaryDir dir;
        CLog log(QStringLiteral("log.log"));
        QVERIFY(log.start(dir.path() + QLatin1Char('/'), CLog::eWarning, CLog::eFileOnly, CLog::eTruncate, true));
        const int lines = linesFromEnvironment(int(CBenchSize::pick(20000, 500))) * 50;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < lines; ++i)
            KL_DEBUG << "filtered line" << i << QStringLiteral("with some text");
        const double nanoseconds = double(timer.nsecsElapsed()) / lines;
        log.stop();
        qInfo("debug line filtered out at Warning level: %.1f ns per line", nanoseconds);
    }
};

QTEST_GUILESS_MAIN(bench_CLog)
#include "bench_CLog.moc"
