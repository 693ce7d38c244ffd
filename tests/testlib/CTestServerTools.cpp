#include "CTestServerTools.h"

#include <QDir>
#include <QFile>
#include <QProcess>

QString CTestServerTools::buildProgramFolder()
{
    return qEnvironmentVariable("KL_TEST_BINARY_DIR") + QStringLiteral("/bin/");
}

bool CTestServerTools::isAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    return !status.readAll().contains("State:\tZ");
}

QList<QByteArray> CTestServerTools::argumentsOf(qint64 pid)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> arguments = cmdline.readAll().split('\0');
    if (!arguments.isEmpty() && arguments.last().isEmpty())
        arguments.removeLast();
    return arguments;
}

QList<qint64> CTestServerTools::processesNaming(const QByteArray& text)
{
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (ok && isAlive(pid) && argumentsOf(pid).join(' ').contains(text))
            pids << pid;
    }
    return pids;
}

bool CTestServerTools::runTool(const QString& program, const QStringList& arguments, QString* output, int timeoutMs,
                               const QByteArray& input, QString* error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs)) {
        if (error)
            *error = program + QStringLiteral(" did not start");
        return false;
    }
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(timeoutMs);
    const QString text = QString::fromUtf8(process.readAll());
    if (output)
        *output = text;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = program + QStringLiteral(": ") + text;
        return false;
    }
    return true;
}

bool CTestServerTools::runSql(const QString& socket, const QString& sql, QString* output, QString* error,
                              const QString& database)
{
    QStringList arguments{QStringLiteral("--socket=%1").arg(socket), QStringLiteral("-uroot"),
                          QStringLiteral("--default-character-set=utf8mb4"), QStringLiteral("-N"),
                          QStringLiteral("-B")};
    if (!database.isEmpty())
        arguments << database;
    // The statements go through standard input: a command-line argument is
    // limited to 128 KiB, a batch of statements is not.
    return runTool(QStringLiteral("mysql"), arguments, output, 60000, sql.toUtf8(), error);
}

bool CTestServerTools::ping(const QString& socket)
{
    return runTool(QStringLiteral("mysqladmin"),
                   {QStringLiteral("--socket=%1").arg(socket), QStringLiteral("-uroot"), QStringLiteral("ping")},
                   nullptr, 5000);
}

bool CTestServerTools::shutDown(const QString& socket, int timeoutMs, QString* error)
{
    return runTool(QStringLiteral("mysqladmin"),
                   {QStringLiteral("--socket=%1").arg(socket), QStringLiteral("-uroot"), QStringLiteral("shutdown")},
                   nullptr, timeoutMs, QByteArray(), error);
}
