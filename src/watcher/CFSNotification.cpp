#include "watcher/CFSNotification.h"

#include <QDataStream>

namespace
{
constexpr int kStreamVersion = QDataStream::Qt_4_4;
static_assert(kStreamVersion == 10, "the socket API unit is written at stream version 10");
} // namespace

QAtomicInt CFSNotification::s_Live(0);

CFSNotification::CFSNotification()
    : m_Type(eInvalid)
    , m_TimeStamp(QDateTime::currentDateTime().toUTC())
    , m_SpaceID(0)
    , m_FSID(0)
    , m_NewFSID(0)
{
    s_Live.fetchAndAddOrdered(1);
}

CFSNotification::CFSNotification(const TNotificationType& type, const QString& path, const QString& name,
                                 quint32 spaceID, qint64 fsID, const QDateTime& timeStamp)
    : m_Path(path)
    , m_Name(name)
    , m_Type(type)
    , m_TimeStamp(timeStamp)
    , m_SpaceID(spaceID)
    , m_FSID(fsID)
    , m_NewFSID(0)
{
    s_Live.fetchAndAddOrdered(1);
}

CFSNotification::CFSNotification(const CFSNotification& other)
    : IGuardedEmit(other)
    , m_Path(other.m_Path)
    , m_Name(other.m_Name)
    , m_NewPath(other.m_NewPath)
    , m_NewName(other.m_NewName)
    , m_Type(other.m_Type)
    , m_TimeStamp(other.m_TimeStamp)
    , m_SpaceID(other.m_SpaceID)
    , m_FSID(other.m_FSID)
    , m_NewFSID(other.m_NewFSID)
{
    s_Live.fetchAndAddOrdered(1);
}

CFSNotification::~CFSNotification()
{
    s_Live.fetchAndSubOrdered(1);
}

int CFSNotification::liveCount()
{
    return s_Live.loadAcquire();
}

CFSNotification* CFSNotification::clone() const
{
    return new CFSNotification(*this);
}

void CFSNotification::setNewPath(const QString& newPath)
{
    m_NewPath = newPath.isEmpty() ? QStringLiteral("/") : newPath;
}

QString CFSNotification::typeName(qint32 type)
{
    static const char* const names[] = {"Invalid",
                                        "CreateDirectory",
                                        "CreateMovedDirectory",
                                        "ModifyDirectory",
                                        "DeleteDirectory",
                                        "RenameDirectory",
                                        "MoveDirectory",
                                        "MoveAndRenameDirectory",
                                        "CreateFile",
                                        "ModifyFile",
                                        "DeleteFile",
                                        "RenameFile",
                                        "MoveFile",
                                        "MoveAndRenameFile"};
    // A peer may send any type byte: only the table's own values have a name.
    if (type < eInvalid || type > eMoveAndRenameFile)
        return QStringLiteral("Unknown");
    return QLatin1String(names[type]);
}

QString CFSNotification::toString() const
{
    return QString::number(m_SpaceID) + QLatin1Char(' ') +
           m_TimeStamp.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss:zzz")) + QStringLiteral(" [ ") +
           typeName(m_Type) + QStringLiteral(" ] ") + m_Path + m_Name + QStringLiteral(" , ") + m_NewPath + m_NewName +
           QLatin1Char(' ') + QString::number(quint64(m_FSID)) + QLatin1Char(' ') +
           QString::number(quint64(m_NewFSID));
}

bool CFSNotification::serialize(QByteArray* data) const
{
    QDataStream stream(data, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    stream << qint8(m_Type) << qint32(m_SpaceID) << qint64(m_FSID) << qint64(m_NewFSID) << m_Path << m_Name
           << m_NewPath << m_NewName << m_TimeStamp;
    return true;
}

bool CFSNotification::deserialize(const QByteArray& data)
{
    QDataStream stream(data);
    stream.setVersion(kStreamVersion);
    qint8 type = 0;
    qint32 spaceID = 0;
    stream >> type >> spaceID >> m_FSID >> m_NewFSID >> m_Path >> m_Name >> m_NewPath >> m_NewName >> m_TimeStamp;
    m_Type = qint32(quint8(type));
    m_SpaceID = quint32(spaceID);
    return true;
}
