// The process entry. Until the start-up sequence exists it brings up the
// runtime, writes its start and stop lines into the log folder and ends.

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "threading/logging/CLog.h"
#include "threading/logging/createLogStream.h"

namespace
{
QString logFolder()
{
    const QString dataFolder = QDir::homePath() + QStringLiteral("/.kl2/");
    const QString logs = dataFolder + QStringLiteral("logs/");
    QDir().mkpath(logs);
    QFile::setPermissions(dataFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return logs;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Korvalune"));

    CLog log(QStringLiteral("log.log"));
    if (!log.start(logFolder(), CLog::eDebug, CLog::eFileOnly, CLog::eTruncate, true)) {
        qCritical("failed to start logging");
        return 1;
    }
    KL_DEBUG << "Korvalune started";
    KL_DEBUG << "Korvalune stopped";
    log.stop();
    return 0;
}
