#include "IniFile/CPrivateFiles.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include "IniFile/CEncryptedXMLWriter.h"
#include "threading/logging/createLogStream.h"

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

bool CPrivateFiles::writeFile(const QString& path, const QByteArray& data, QString* errorText, bool privateFile)
{
    QSaveFile file(path);
    // Unbuffered: a short write (a full disk) shows in the result of write();
    // buffered bytes that fail to reach the disk at commit would not stop the
    // rename of a truncated file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    // The temporary file takes over the mode of a file it replaces; secret
    // files are the user's alone whatever the earlier file allowed.
    if (privateFile)
        file.setPermissions(kPrivateFile);
    if (file.write(data) != data.size() || file.size() != data.size()) {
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

bool CPrivateFiles::writeEncryptedXML(const QString& path, CEncryptedXMLWriter& writer, IEncryption* crypter,
                                      bool privateFile)
{
    QByteArray encrypted;
    if (!crypter || !writer.writeEncrypted(&encrypted, crypter))
        return false;
    QByteArray framed;
    QDataStream stream(&framed, QIODevice::WriteOnly);
    stream << encrypted;
    QString errorText;
    if (!writeFile(path, framed, &errorText, privateFile)) {
        KL_CRITICAL << "failed to write" << QStringLiteral("\"%1\"").arg(path) << errorText;
        return false;
    }
    return true;
}

bool CPrivateFiles::isSafePathComponent(const QString& text)
{
    return !text.isEmpty() && !text.contains(QLatin1Char('/')) && !text.contains(QLatin1String(".."));
}
