#include "RegServerCom/CRegistration.h"

#include "threading/logging/createLogStream.h"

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
    return QString();
}
