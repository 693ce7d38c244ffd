#include "app/spaces/CNQVPassPhrase.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <cctype>

#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
bool isKeyText(const QByteArray& key)
{
    if (key.size() != 64)
        return false;
    for (const char c : key) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

QString installationKey()
{
    const QString path = CNQVPassPhrase::keyFilePath();
    if (!QFileInfo::exists(path))
        return QString();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray key = file.readAll().trimmed();
        if (isKeyText(key))
            return QString::fromLatin1(key);
    }
    KL_CRITICAL << "recovery file key is damaged:" << quoted(path);
    return QString();
}
} // namespace

QString CNQVPassPhrase::keyFilePath()
{
    return CGlobalData::instance()->getUserDataPath() + QStringLiteral("nqv.key");
}

QString CNQVPassPhrase::current()
{
    return CIniFileSettings::instance()->getRecoveryFileKey();
}

QStringList CNQVPassPhrase::former()
{
    const QString now = current();
    QStringList keys;
    for (const QString& key : {installationKey(), CGlobalData::getSettingsFileKey()}) {
        if (!key.isEmpty() && key != now && !keys.contains(key))
            keys << key;
    }
    return keys;
}

bool CNQVPassPhrase::removeInstallationKey()
{
    const QString path = keyFilePath();
    if (!QFileInfo::exists(path))
        return true;
    if (!QFile::remove(path)) {
        KL_CRITICAL << "could not delete the former recovery file key" << quoted(path);
        return false;
    }
    KL_DEBUG << "former recovery file key deleted" << quoted(path);
    return true;
}
