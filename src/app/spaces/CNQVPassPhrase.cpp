#include "app/spaces/CNQVPassPhrase.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cctype>

#include "IniFile/CGlobalData.h"
#include "IniFile/CPrivateFiles.h"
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
} // namespace

QString CNQVPassPhrase::keyFilePath()
{
    return CGlobalData::instance()->getUserDataPath() + QStringLiteral("nqv.key");
}

QString CNQVPassPhrase::previous()
{
    return CGlobalData::getSettingsFileKey();
}

QString CNQVPassPhrase::current(bool create)
{
    const QString path = keyFilePath();
    if (QFileInfo::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray key = file.readAll().trimmed();
            if (isKeyText(key))
                return QString::fromLatin1(key);
        }
        // A damaged key is never replaced: the files written under it could
        // no longer be read once another key took its place.
        KL_CRITICAL << "recovery file key is damaged:" << quoted(path);
        return QString();
    }
    if (!create)
        return QString();
    QByteArray random(32, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
    const QByteArray key = random.toHex();
    QString errorText;
    if (!CPrivateFiles::writeFile(path, key, &errorText)) {
        KL_CRITICAL << "failed to create the recovery file key:" << quoted(path) << errorText;
        return QString();
    }
    return QString::fromLatin1(key);
}
