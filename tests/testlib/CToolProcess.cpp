#include "CToolProcess.h"

#include <QFileInfo>
#include <QProcess>

CToolProcess::TResult CToolProcess::run(const QString& program, const QStringList& arguments, const QByteArray& input,
                                        int timeoutMs)
{
    TResult result;
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs))
        return result;
    // Large inputs go in pieces while the output is drained, so that neither
    // side blocks on a full pipe.
    qint64 written = 0;
    while (written < input.size()) {
        const qint64 n = process.write(input.constData() + written, qMin<qint64>(1 << 20, input.size() - written));
        if (n < 0)
            break;
        written += n;
        while (process.bytesToWrite() > 0 && process.waitForBytesWritten(timeoutMs)) {
            result.output += process.readAllStandardOutput();
            result.errors += process.readAllStandardError();
        }
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    result.output += process.readAllStandardOutput();
    result.errors += process.readAllStandardError();
    result.exitCode = process.exitCode();
    result.ok = process.exitStatus() == QProcess::NormalExit && result.exitCode == 0;
    return result;
}

CToolProcess::TResult CToolProcess::openssl(const QStringList& arguments, const QByteArray& input)
{
    return run(QStringLiteral("openssl"), arguments, input);
}

QString CToolProcess::pythonProgram()
{
    const QString system = QStringLiteral("/usr/bin/python3");
    return QFileInfo(system).isExecutable() ? system : QStringLiteral("python3");
}

CToolProcess::TResult CToolProcess::python(const QString& script, const QStringList& arguments, const QByteArray& input)
{
    return run(pythonProgram(), QStringList{testSourcePath(script)} + arguments, input);
}

CToolProcess::TResult CToolProcess::pythonCode(const QString& code, const QStringList& arguments,
                                               const QByteArray& input)
{
    return run(pythonProgram(), QStringList{QStringLiteral("-c"), code} + arguments, input);
}

QString CToolProcess::testSourcePath(const QString& relativePath)
{
    return QString::fromLocal8Bit(qgetenv("KL_SOURCE_DIR")) + QStringLiteral("/tests/") + relativePath;
}
