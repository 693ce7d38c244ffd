#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QtGlobal>

class CFSNotification;

// The checks of a notification that did not come from this process's own
// watcher (a socket API peer sends them), so that no path it names can
// leave its space: pure functions over the notification's fields.
class CFSNotificationCheck
{
public:
    CFSNotificationCheck() = delete;

    // A space-relative folder path as the watcher writes it: it begins and
    // ends with "/", and no component between the slashes is empty, "." or "..".
    static bool isSpacePath(const QString& path);
    // One entry of a folder: not empty, not "." or "..", and without "/".
    static bool isEntryName(const QString& name);
    // A known type (1 to 13) whose paths and names have the forms above: the
    // name of a file, the new name of a rename and the new path of a move are
    // required; a directory without a name must not be the space folder itself.
    static bool hasValidContent(const CFSNotification& notification);
    // Reads one unit a peer sent into the notification: true only when the
    // whole unit was read, its content is valid and its space is one of the
    // allowed spaces.
    static bool readPeerUnit(const QByteArray& unit, const QSet<quint32>& allowedSpaces,
                             CFSNotification& notification);
};
