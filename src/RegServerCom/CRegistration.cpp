#include "RegServerCom/CRegistration.h"

#include <QMutex>
#include <QMutexLocker>

#include "threading/logging/createLogStream.h"

namespace {
QMutex g_OutcomeMutex;
CRegistration::TOutcomeListener g_OutcomeListener;
}

CRegistration::CRegistration() = default;

CRegistration::~CRegistration() = default;

void CRegistration::setRegServerURL(const QString& url)
{
    m_RegServerURL = url;
}

QString CRegistration::getDepot(int deviceId, const QString&, const QString& programVersion)
{
    KL_WARNING << "getrepository: no registration-server transport in this build; device" << deviceId << "version"
               << programVersion;
    reportOutcome(false);
    return QString();
}

int CRegistration::checkInternetConnection()
{
    KL_WARNING << "ping: no registration-server transport in this build";
    reportOutcome(false);
    return -1;
}

void CRegistration::setOutcomeListener(TOutcomeListener listener)
{
    QMutexLocker lock(&g_OutcomeMutex);
    g_OutcomeListener = std::move(listener);
}

void CRegistration::reportOutcome(bool reachable)
{
    TOutcomeListener listener;
    {
        QMutexLocker lock(&g_OutcomeMutex);
        listener = g_OutcomeListener;
    }
    if (listener)
        listener(reachable);
}
