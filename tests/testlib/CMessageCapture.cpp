#include "CMessageCapture.h"

CMessageCapture* CMessageCapture::s_Current = nullptr;

CMessageCapture::CMessageCapture()
{
    s_Current = this;
    m_Previous = qInstallMessageHandler(&CMessageCapture::handler);
}

CMessageCapture::~CMessageCapture()
{
    qInstallMessageHandler(m_Previous);
    s_Current = nullptr;
}

void CMessageCapture::handler(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message)
{
    if (CMessageCapture* capture = s_Current) {
        QMutexLocker lock(&capture->m_Mutex);
        capture->m_Messages.append(qMakePair(type, message));
    }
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
