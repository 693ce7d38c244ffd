#include "system/linux/CFolderDecoration_Linux.h"

#include <QFile>
#include <QProcess>
#include <QUrl>

#include "IniFile/CGlobalData.h"
#include "system/CProcess.h"
#include "threading/logging/createLogStream.h"

namespace
{
const QString kGnomeAttribute = QStringLiteral("metadata::custom-icon");
} // namespace

QString CFolderDecorationLinux::withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString CFolderDecorationLinux::iconForKind(int kind)
{
    CGlobalData* data = CGlobalData::instance();
    switch (kind) {
    case 1:
    case 4:
        return data->getFolderIconFile();
    case 2:
        return data->getFolderIconReadOnlyFile();
    case 3:
        return data->getFolderIconMetaFile();
    default:
        return QString();
    }
}

bool CFolderDecorationLinux::setDecoration(const QString& folder, int kind)
{
    const QString path = withSlash(folder);
    const QString icon = iconForKind(kind);
    if (icon.isEmpty())
        return false;
    if (!QFile::exists(icon)) {
        KL_CRITICAL << "Space Icon does not exist -> cannot decorate";
        return false;
    }
    const bool kde = setKdeDecoration(path, icon);
    const bool gnome = setGnomeDecoration(path, icon);
    return kde && gnome;
}

bool CFolderDecorationLinux::setKdeDecoration(const QString& folder, const QString& icon)
{
    resetDecoration(folder);
    if (isDecorated(folder)) {
        KL_DEBUG << "decorated: " + folder;
        return true;
    }
    QFile file(folder + CGlobalData::getKdeDirectoryFileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        KL_WARNING << "Failed to open file for writing: " + file.fileName();
        return false;
    }
    file.write(QStringLiteral("[Desktop Entry]\nIcon=%1\n").arg(icon).toLocal8Bit());
    file.close();
    return true;
}

bool CFolderDecorationLinux::resetKdeDecoration(const QString& folder)
{
    if (isDecorated(folder)) {
        const QString name = withSlash(folder) + CGlobalData::getKdeDirectoryFileName();
        if (!QFile::remove(name)) {
            KL_WARNING << "failed to remove: " + name;
            return false;
        }
    } else {
        KL_DEBUG << "not decorated: " + folder;
    }
    return true;
}

bool CFolderDecorationLinux::resetDecoration(const QString& folder)
{
    const bool kde = resetKdeDecoration(folder);
    const bool gnome = resetGnomeDecoration(folder);
    return kde && gnome;
}

bool CFolderDecorationLinux::setGnomeDecoration(const QString& folder, const QString& icon)
{
    qint64 pid = 0;
    const bool started = CProcess::start(QStringLiteral("gvfs-set-attribute"),
                                         {folder, kGnomeAttribute, QUrl::fromLocalFile(icon).toString()}, QString(),
                                         pid);
    // A reset and the set that follows it must not reach the desktop's
    // metadata store in the other order: each call ends before the next.
    if (started && pid > 0)
        CProcess::waitForProcessStopped(pid, m_ProgramTimeout);
    return true;
}

bool CFolderDecorationLinux::resetGnomeDecoration(const QString& folder)
{
    return setGnomeDecoration(folder, QString());
}

bool CFolderDecorationLinux::hasGnomeDecoration(const QString& folder)
{
    QProcess process;
    process.start(QStringLiteral("gvfs-info"), {QStringLiteral("-a"), kGnomeAttribute, folder}, QIODevice::ReadOnly);
    if (!process.waitForFinished(m_ProgramTimeout)) {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
        return false;
    }
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput()).simplified();
    return output.isEmpty() || output.contains(kGnomeAttribute);
}

bool CFolderDecorationLinux::hasKdeDecoration(const QString& folder)
{
    return QFile::exists(withSlash(folder) + CGlobalData::getKdeDirectoryFileName());
}

bool CFolderDecorationLinux::isDecorated(const QString& folder)
{
    return hasGnomeDecoration(folder) && hasKdeDecoration(folder);
}
