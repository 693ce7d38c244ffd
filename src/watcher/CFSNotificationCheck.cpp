#include "watcher/CFSNotificationCheck.h"

#include <QStringList>

#include "misc/CSafePathComponent.h"
#include "watcher/CFSNotification.h"

namespace
{
bool isDirectoryType(qint32 type)
{
    return type >= CFSNotification::eCreateDirectory && type <= CFSNotification::eMoveAndRenameDirectory;
}

bool isRenameType(qint32 type)
{
    switch (type) {
    case CFSNotification::eRenameDirectory:
    case CFSNotification::eMoveAndRenameDirectory:
    case CFSNotification::eRenameFile:
    case CFSNotification::eMoveAndRenameFile:
        return true;
    default:
        return false;
    }
}

bool isMoveType(qint32 type)
{
    switch (type) {
    case CFSNotification::eMoveDirectory:
    case CFSNotification::eMoveAndRenameDirectory:
    case CFSNotification::eMoveFile:
    case CFSNotification::eMoveAndRenameFile:
        return true;
    default:
        return false;
    }
}
} // namespace

bool CFSNotificationCheck::isSpacePath(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')) || !path.endsWith(QLatin1Char('/')))
        return false;
    if (path.size() == 1)
        return true;
    const QStringList components = path.mid(1, path.size() - 2).split(QLatin1Char('/'));
    for (const QString& component : components) {
        if (!CSafePathComponent::isPlainName(component))
            return false;
    }
    return true;
}

bool CFSNotificationCheck::isEntryName(const QString& name)
{
    return CSafePathComponent::isPlainName(name);
}

bool CFSNotificationCheck::hasValidContent(const CFSNotification& notification)
{
    const qint32 type = notification.m_Type;
    if (type < CFSNotification::eCreateDirectory || type > CFSNotification::eMoveAndRenameFile)
        return false;
    if (!isSpacePath(notification.m_Path))
        return false;
    if (isDirectoryType(type)) {
        if (notification.m_Name.isEmpty()) {
            if (notification.m_Path == QLatin1String("/"))
                return false;
        } else if (!isEntryName(notification.m_Name)) {
            return false;
        }
    } else if (!isEntryName(notification.m_Name)) {
        return false;
    }
    if (isRenameType(type) && !isEntryName(notification.m_NewName))
        return false;
    if (isMoveType(type) && !isSpacePath(notification.m_NewPath))
        return false;
    return true;
}

bool CFSNotificationCheck::readPeerUnit(const QByteArray& unit, const QSet<quint32>& allowedSpaces,
                                        CFSNotification& notification)
{
    notification.deserialize(unit);
    // A unit read whole is exactly the binary form of what was read from it:
    // a short unit reads defaults that write more bytes, and trailing bytes are left over.
    QByteArray again;
    notification.serialize(&again);
    if (again != unit)
        return false;
    return hasValidContent(notification) && allowedSpaces.contains(notification.m_SpaceID);
}
