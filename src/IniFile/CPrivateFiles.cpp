#include "IniFile/CPrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace
{
constexpr QFileDevice::Permissions kPrivateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
} // namespace

bool CPrivateFiles::createFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    QString folder = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(folder).isDir())
        return true;

    // The components that do not exist yet, innermost last.
    QStringList missing;
    while (!folder.isEmpty() && !QFileInfo::exists(folder)) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString& component : qAsConst(missing)) {
        if (!QDir().mkdir(component) && !QFileInfo(component).isDir())
            return false;
        QFile::setPermissions(component, kPrivateFolder);
    }
    return QFileInfo(path).isDir();
}

bool CPrivateFiles::writeFile(const QString& path, const QByteArray& data, QString* errorText)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    // The temporary file takes over the mode of a file it replaces; secret
    // files are the user's alone whatever the earlier file allowed.
    file.setPermissions(kPrivateFile);
    if (file.write(data) != data.size()) {
        if (errorText)
            *errorText = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    return true;
}

bool CPrivateFiles::isSafePathComponent(const QString& text)
{
    return !text.isEmpty() && !text.contains(QLatin1Char('/')) && !text.contains(QLatin1String(".."));
}
