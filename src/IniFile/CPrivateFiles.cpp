#include "IniFile/CPrivateFiles.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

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

namespace
{
bool failWith(QString* errorText, const QString& text)
{
    if (errorText)
        *errorText = text;
    return false;
}

// A file of the user's alone: the temporary file is readable by its owner
// from the moment it exists (a file made with the usual mode and narrowed
// afterwards could be opened by another user in between), then takes the
// place of the target in one rename.
bool writePrivateFile(const QString& path, const QByteArray& data, QString* errorText)
{
    const QFileInfo target(path);
    // A link is followed, so that the file it names is replaced, not the link.
    const QString finalPath = target.isSymLink() ? target.symLinkTarget() : target.absoluteFilePath();
    const QFileInfo finalInfo(finalPath);
    QTemporaryFile file(finalInfo.absolutePath() + QStringLiteral("/.") + finalInfo.fileName() + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return failWith(errorText, file.errorString());
    file.setPermissions(kPrivateFile);
    // A short write (a full disk) must show before the rename: the buffered
    // bytes are flushed and the size that reached the file is checked.
    if (file.write(data) != data.size() || !file.flush() || file.size() != data.size())
        return failWith(errorText, file.errorString());
    if (::fsync(file.handle()) != 0)
        return failWith(errorText, QStringLiteral("cannot sync %1").arg(file.fileName()));
    const QString temporary = file.fileName();
    file.close();
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(finalPath).constData()) != 0)
        return failWith(errorText, QStringLiteral("cannot rename %1 to %2").arg(temporary, finalPath));
    file.setAutoRemove(false);
    return true;
}
} // namespace

bool CPrivateFiles::writeFile(const QString& path, const QByteArray& data, QString* errorText, bool privateFile)
{
    if (privateFile)
        return writePrivateFile(path, data, errorText);
    QSaveFile file(path);
    // Unbuffered: a short write (a full disk) shows in the result of write();
    // buffered bytes that fail to reach the disk at commit would not stop the
    // rename of a truncated file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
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
