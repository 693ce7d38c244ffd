// Creates the runtime data in the current folder and environment it was
// started with and prints what it found, one "name=value" line each, so that
// tests can watch a first start from outside.

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"

namespace
{
void print(const char* name, const QString& value)
{
    std::printf("%s=%s\n", name, value.toUtf8().constData());
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // Log lines go to standard error, the findings to standard output.
    CGlobalData* data = CGlobalData::instance();
    print("dataPath", data->getDataPath());
    print("userDataPath", data->getUserDataPath());
    print("portable", data->isPortable() ? QStringLiteral("true") : QStringLiteral("false"));
    print("portableApps", data->isPortableApps() ? QStringLiteral("true") : QStringLiteral("false"));
    print("apiFolders", QString::number(data->getApiFolders().size()));
    print("logPath", data->getLogPath(true));
    print("mediaPath", data->getMediaPath(true));
    print("distributor", data->getDistributor());
    print("userName", data->getUserName());
    print("deviceId", QString::number(data->getDeviceId()));
    print("qualifiedUserName", data->getQualifiedUserName());
    print("startupLoaded", data->isStartupSettingsLoaded() ? QStringLiteral("true") : QStringLiteral("false"));
    print("defaultKeyFile", data->getDefaultServerAccessKeyFile());
    print("language", data->getLanguage());
    QStringList languages;
    const QMap<QString, QString> map = CGlobalData::getTranslationMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        languages << it.key() + QLatin1Char(':') + it.value();
    print("languages", languages.join(QLatin1Char(',')));
    print("iniFile", CIniFileSettings::instance()->getFileName());
    print("systemUserName", data->getSystemUserName());
    std::fflush(stdout);
    return 0;
}
