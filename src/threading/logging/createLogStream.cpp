#include "threading/logging/createLogStream.h"

#include <QDir>
#include <QThread>

#include "threading/threads/CBasicThread.h"

namespace
{
QString sourceFileName(const char* sourcePath)
{
    if (!sourcePath)
        return QString();
    const QString path = QString::fromLatin1(sourcePath);
    const QChar separator = QDir::separator();
    const int pos = path.lastIndexOf(separator);
    return pos < 0 ? path : path.mid(pos + 1);
}

QtMsgType toMsgType(int level)
{
    switch (level) {
    case eLogDebug:
        return QtDebugMsg;
    case eLogWarning:
        return QtWarningMsg;
    case eLogCritical:
        return QtCriticalMsg;
    default:
        return QtFatalMsg;
    }
}
} // namespace

QString logLinePrefix(const char* sourcePath, const char* functionName, unsigned int line)
{
    int threadId = -1;
    QString threadName = QStringLiteral("MainThread");
    if (const CBasicThread* thread = CBasicThread::currentBasicThread()) {
        threadId = thread->getThreadID();
        threadName = thread->getThreadName();
    }
    return QStringLiteral("[ %1 : %2 ] [ %3 : %4 : %5 ]")
        .arg(threadId)
        .arg(threadName)
        .arg(sourceFileName(sourcePath))
        .arg(line)
        .arg(QString::fromLatin1(functionName ? functionName : ""));
}

QDebug createLogStream(const char* sourcePath, const char* functionName, unsigned int line, int level)
{
    // The finished line goes through qt_message_output, that is to the
    // installed log writer; a fatal line then ends the process.
    QDebug stream(toMsgType(level));
    stream.noquote();
    stream << logLinePrefix(sourcePath, functionName, line).toLatin1().constData();
    return stream;
}

void logFatalMessage(const char* sourcePath, const char* functionName, int line, const char* message)
{
    int threadId = -1;
    QByteArray threadName("MainThread");
    if (const CBasicThread* thread = CBasicThread::currentBasicThread()) {
        threadId = thread->getThreadID();
        threadName = thread->getThreadName().toLatin1();
    }
    const QByteArray file = sourceFileName(sourcePath).toLatin1();
    qFatal("[ %i : %s ] [ %s : %i : %s ] %s", threadId, threadName.constData(), file.constData(), line,
           functionName ? functionName : "", message ? message : "");
}
