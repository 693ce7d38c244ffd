#include "dbapi/CDBConnectionSettings.h"

#include <QMutex>
#include <QMutexLocker>

#include "IniFile/CGlobalData.h"

namespace
{
QMutex s_DefaultsMutex;
bool s_HasDefaults = false;
CDBConnectionSettings s_Defaults;
} // namespace

CDBConnectionSettings CDBConnectionSettings::fromGlobalData()
{
    CDBConnectionSettings settings;
    CGlobalData* global = CGlobalData::instance();
    if (!global)
        return settings;
    settings.m_ConnectionType = global->getDatabaseConnectionType();
    settings.m_HostName = global->getDatabaseHost();
    settings.m_DatabaseName = global->getDatabaseName();
    settings.m_UserName = global->getDatabaseUser();
    settings.m_Password = global->getDatabasePassword();
    settings.m_ConnectOptions = global->getDatabaseConnectOptions();
    settings.m_SocketPath = global->getDataPath() + QStringLiteral("mysql/data/") + global->getDatabaseSocketFileName();
    settings.m_Port = global->getDatabasePort();
    return settings;
}

CDBConnectionSettings CDBConnectionSettings::processDefaults()
{
    {
        QMutexLocker lock(&s_DefaultsMutex);
        if (s_HasDefaults)
            return s_Defaults;
    }
    return fromGlobalData();
}

void CDBConnectionSettings::setProcessDefaults(const CDBConnectionSettings& settings)
{
    QMutexLocker lock(&s_DefaultsMutex);
    s_Defaults = settings;
    s_HasDefaults = true;
}

void CDBConnectionSettings::resetProcessDefaults()
{
    QMutexLocker lock(&s_DefaultsMutex);
    s_Defaults = CDBConnectionSettings();
    s_HasDefaults = false;
}
