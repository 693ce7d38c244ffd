#include "watcher/CFSNotification.h"

#include <QDataStream>

#include "archiver/CArchiveJob.h"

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

// A notification becomes an archive job of the same type: the two share
// their codes and so their names.
static_assert(int(CFSNotification::eInvalid) == int(CArchiveJob::eInvalid) &&
                  int(CFSNotification::eCreateFile) == int(CArchiveJob::eCreateFile) &&
                  int(CFSNotification::eMoveAndRenameFile) == int(CArchiveJob::eMoveAndRenameFile),
              "notification and job types");

QString CFSNotification::typeName(qint32 type)
{
    return CArchiveJob::typeText(type);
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
