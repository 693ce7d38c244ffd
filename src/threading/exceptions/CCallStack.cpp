#include "threading/exceptions/CCallStack.h"

#include <cstdlib>
#include <execinfo.h>

#include "threading/threads/CBasicThread.h"

CCallStack::CCallStack()
    : m_Frames{}
    , m_Count(0)
{
    m_Count = ::backtrace(m_Frames, kMaxFrames);
    if (m_Count < 0)
        m_Count = 0;
}

QStringList CCallStack::toStringList() const
{
    QStringList lines;
    if (m_Count <= 0)
        return lines;
    char** symbols = ::backtrace_symbols(m_Frames, m_Count);
    if (!symbols)
        return lines;
    lines.reserve(m_Count);
    for (int i = 0; i < m_Count; ++i)
        lines << QStringLiteral("[bt] %1 %2").arg(i, 3, 10, QLatin1Char(' ')).arg(QString::fromLatin1(symbols[i]));
    std::free(symbols);
    return lines;
}

QString CCallStack::toString() const
{
    int threadId = -1;
    QString threadName = QStringLiteral("MainThread");
    if (const CBasicThread* thread = CBasicThread::currentBasicThread()) {
        threadId = thread->getThreadID();
        threadName = thread->getThreadName();
    }
    return QStringLiteral("Callstack for \"%1\"(%2):\n%3")
        .arg(threadName)
        .arg(threadId)
        .arg(toStringList().join(QLatin1Char('\n')));
}

std::ostream& operator<<(std::ostream& stream, const CCallStack& callStack)
{
    return stream << callStack.toString().toLocal8Bit().constData();
}

QDebug operator<<(QDebug stream, const CCallStack& callStack)
{
    // Written like a quoted string item, but unescaped, whatever the stream's
    // quoting mode, so that the frames stay readable in the log.
    {
        QDebugStateSaver saver(stream);
        stream.noquote() << QString(QLatin1Char('"') + callStack.toString() + QLatin1Char('"'));
    }
    return stream;
}
