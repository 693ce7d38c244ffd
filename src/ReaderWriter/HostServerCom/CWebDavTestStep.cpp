#include "ReaderWriter/HostServerCom/CWebDavTestStep.h"

CWebDavTestStep::CWebDavTestStep(QSharedPointer<CWebDAVImpl> webDav, const QUrl& url, const QString& method,
                                 QState* parent)
    : CWebDavStep(std::move(webDav), parent)
    , m_Url(url)
{
    m_Result.m_Method = method;
}

void CWebDavTestStep::onEntry(QEvent* event)
{
    CWebDavStep::onEntry(event);
    m_Result.m_Status = -1;
    m_Result.m_Passed = false;
    m_Result.m_Results.clear();
    m_Result.m_Body.clear();
    emit progress(m_Number, objectName());
    request(m_Url);
}

void CWebDavTestStep::onFinished(bool error)
{
    const int status = m_WebDav->getHttpStatusCode();
    m_Result.m_NetworkError = m_WebDav->getNetworkError();
    if (status < 200 || status > 299)
        m_Result.m_Body = m_WebDav->getResponseData();
    m_Result.m_Passed = isExpected(error, status);
    m_Result.m_Status = status;
    if (m_Result.m_Passed)
        emit succeeded();
    else if (mayRetry())
        emit retry();
    else
        emit failed();
}

bool CWebDavTestStep::mayRetry()
{
    if (m_RetryCount == 2)
        return false;
    ++m_RetryCount;
    return true;
}
