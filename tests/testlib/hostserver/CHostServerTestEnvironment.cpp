#include "CHostServerTestEnvironment.h"

#include <QDir>
#include <QNetworkProxy>
#include <QSettings>

QString CHostServerTestEnvironment::preferencesFile(const QString& homeFolder)
{
    return homeFolder + QStringLiteral("/config/Korvalune/Korvalune.ini");
}

bool CHostServerTestEnvironment::prepare(const QString& homeFolder, quint64 timeoutMs,
                                         const QMap<QString, QVariant>& extra)
{
    qputenv("HOME", homeFolder.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (homeFolder + QStringLiteral("/config")).toLocal8Bit());
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    if (!QDir().mkpath(homeFolder + QStringLiteral("/config/Korvalune")))
        return false;
    {
        QSettings settings(preferencesFile(homeFolder), QSettings::IniFormat);
        settings.setValue(QStringLiteral("communication/timeout"), timeoutMs);
        settings.setValue(QStringLiteral("communication/userAgent"), QByteArrayLiteral("KorvaluneTest/1.0"));
        // A proxy of its own kind (no proxy), so that nothing is looked up.
        settings.setValue(QStringLiteral("ProxySettings/Type"), int(QNetworkProxy::NoProxy));
        for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
            settings.setValue(QStringLiteral("communication/") + it.key(), it.value());
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return false;
    }
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    return true;
}
