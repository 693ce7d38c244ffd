#include "CMessageCapture.h"

#include <QMutexLocker>

namespace
{
// The live captures, newest last, and the handler below them. Worker threads
// of the object under test go on logging while a test function's capture
// ends: the handler appends under this lock, so that a capture is taken out
// of the list only between two appends, never during one.
struct TRegistry
{
    QMutex mutex;
    QVector<CMessageCapture*> captures;
    QtMessageHandler previous = nullptr;
};

TRegistry& registry()
{
    // Never destroyed: threads may still log while the process exits.
    static TRegistry* const instance = new TRegistry();
    return *instance;
}
} // namespace

CMessageCapture::CMessageCapture()
{
    TRegistry& all = registry();
    QMutexLocker lock(&all.mutex);
    if (all.captures.isEmpty())
        all.previous = qInstallMessageHandler(&CMessageCapture::handler);
    all.captures.append(this);
}

CMessageCapture::~CMessageCapture()
{
    TRegistry& all = registry();
    QMutexLocker lock(&all.mutex);
    all.captures.removeOne(this);
    if (all.captures.isEmpty())
        qInstallMessageHandler(all.previous);
}

void CMessageCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    TRegistry& all = registry();
    QtMessageHandler previous = nullptr;
    {
        QMutexLocker lock(&all.mutex);
        if (!all.captures.isEmpty()) {
            CMessageCapture* capture = all.captures.last();
            QMutexLocker captureLock(&capture->m_Mutex);
            capture->m_Messages.append(qMakePair(type, message));
            return;
        }
        previous = all.previous;
    }
    // A thread that entered just after the last capture ended: the message
    // goes where it would have gone without any capture.
    if (previous)
        previous(type, context, message);
}

QStringList CMessageCapture::messages() const
{
    QMutexLocker lock(&m_Mutex);
    QStringList result;
    for (const auto& entry : m_Messages)
        result << entry.second;
    return result;
}

QStringList CMessageCapture::messages(QtMsgType type) const
{
    QMutexLocker lock(&m_Mutex);
    QStringList result;
    for (const auto& entry : m_Messages)
        if (entry.first == type)
            result << entry.second;
    return result;
}

QStringList CMessageCapture::matching(const QString& text) const
{
    QMutexLocker lock(&m_Mutex);
    QStringList result;
    for (const auto& entry : m_Messages)
        if (entry.second.contains(text))
            result << entry.second;
    return result;
}

void CMessageCapture::clear()
{
    QMutexLocker lock(&m_Mutex);
    m_Messages.clear();
}
