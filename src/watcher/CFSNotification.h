#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include "ReaderWriter/EventsAndMessages/Events/IGuardedEmit.h"

// One change in a space's folder tree as the watcher saw it: what happened,
// where (space-relative parent path and name, and the target for renames and
// moves), to which file-system object and when. It travels by pointer through
// queued signals and counts its holders (IGuardedEmit).
class CFSNotification : public IGuardedEmit
{
public:
    // The archive jobs use the same numbers for the same kinds of change.
    enum TNotificationType : qint32
    {
        eInvalid = 0,
        eCreateDirectory = 1,
        eCreateMovedDirectory = 2,
        eModifyDirectory = 3,
        eDeleteDirectory = 4,
        eRenameDirectory = 5,
        eMoveDirectory = 6,
        eMoveAndRenameDirectory = 7,
        eCreateFile = 8,
        eModifyFile = 9,
        eDeleteFile = 10,
        eRenameFile = 11,
        eMoveFile = 12,
        eMoveAndRenameFile = 13
    };

    CFSNotification();
    CFSNotification(const TNotificationType& type, const QString& path, const QString& name, quint32 spaceID,
                    qint64 fsID, const QDateTime& timeStamp);
    ~CFSNotification() override;

    CFSNotification* clone() const override;

    // "/" for a null or empty path.
    void setNewPath(const QString& newPath);
    QString toString() const;
    // The binary unit of the socket API (stream version 10). Both always answer true.
    bool serialize(QByteArray* data) const;
    bool deserialize(const QByteArray& data);

    // The name of a type value; "Unknown" outside 0 to 13.
    static QString typeName(qint32 type);
    // The notifications alive in the process.
    static int liveCount();

    QString m_Path;
    QString m_Name;
    QString m_NewPath;
    QString m_NewName;
    qint32 m_Type;
    QDateTime m_TimeStamp;
    quint32 m_SpaceID;
    qint64 m_FSID;
    qint64 m_NewFSID;

protected:
    CFSNotification(const CFSNotification& other);

private:
    static QAtomicInt s_Live;
};
