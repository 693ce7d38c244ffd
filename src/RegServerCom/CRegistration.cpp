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

QByteArray CRegistration::encrypt(const QString&, const QString& keyName, int& errorCode)
{
    errorCode = kNoSuchKey;
    KL_CRITICAL << "ERROR" << errorCode << "no key in the key store for" << keyName;
    return QByteArray();
}

QString CRegistration::decrypt(const QString&)
{
    KL_CRITICAL << "ERROR" << kNoSuchKey << "no device key in the key store";
    return QString();
}

QString CRegistration::getMyPublicKeyBlock(int deviceId)
{
    KL_WARNING << "no device key in the key store for device" << deviceId;
    return QString();
}

void CRegistration::storeHostServerKey(const QString& hostAndPort)
{
    KL_WARNING << "no key store in this build: the key of" << hostAndPort << "is not fetched";
}

QString CRegistration::armourBeginLine()
{
    return QStringLiteral("-----BEGIN VXPG MESSAGE-----");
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
