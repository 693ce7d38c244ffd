// Ends itself in the ways the runtime must handle, so that tests can watch the
// exit status and the log lines from outside.
//   klDeathHelper <mode>
//   noexcept-in-worker  an exception leaves a noexcept function in a worker thread
//   fatal-stream        a fatal line through the logging entry
//   fatal-message       logFatalMessage
//   fatal-assert        fatalAssert

#include <QCoreApplication>
#include <cstdio>
#include <stdexcept>

#include "threading/assertions/assertion.h"
#include "threading/logging/CLog.h"
#include "threading/logging/createLogStream.h"
#include "threading/threads/CBasicThread.h"

namespace
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wterminate"
void throwsThrough() noexcept
{
    // The throw cannot leave a noexcept function: the runtime calls terminate.
    throw std::runtime_error("escaped");
}
#pragma GCC diagnostic pop

class CThrowingThread : public CBasicThread
{
public:
    CThrowingThread()
        : CBasicThread(false, nullptr, "CThrowingThread")
    {
    }

protected:
    int runMethod() override
    {
        throwsThrough();
        return 0;
    }
};
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();

    CLog log(QStringLiteral("log.log"));
    log.start(QString(), CLog::eDebug, CLog::eStdErr, CLog::eTruncate, false);

    if (mode == QLatin1String("noexcept-in-worker")) {
        CThrowingThread thread;
        thread.startThread();
        thread.wait();
        return 3;
    }
    if (mode == QLatin1String("fatal-stream")) {
        createLogStream(__FILE__, "main", __LINE__, eLogFatal) << "the end";
        std::puts("still running");
        return 3;
    }
    if (mode == QLatin1String("fatal-message")) {
        logFatalMessage(__FILE__, "main", __LINE__, "the end");
    }
    if (mode == QLatin1String("fatal-assert")) {
        fatalAssert("ok", __FILE__, __LINE__);
    }
    return 2;
}
