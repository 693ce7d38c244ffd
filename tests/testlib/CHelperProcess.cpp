#include "CHelperProcess.h"

CHelperProcess::TResult CHelperProcess::runDeathHelper(const QStringList& arguments, int timeoutMs)
{
    return run(QStringLiteral(KL_DEATH_HELPER_PATH), arguments, timeoutMs);
}

CHelperProcess::TResult CHelperProcess::run(const QString& program, const QStringList& arguments, int timeoutMs)
{
    TResult result;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    result.started = process.waitForStarted(timeoutMs);
    if (!result.started)
        return result;
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(1000);
    }
    result.exitStatus = process.exitStatus();
    result.exitCode = process.exitCode();
    result.output = QString::fromLocal8Bit(process.readAll());
    return result;
}
