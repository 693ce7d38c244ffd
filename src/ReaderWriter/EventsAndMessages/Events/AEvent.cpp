#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"

#include <QMetaType>
#include <QMutexLocker>

#include "IniFile/CGlobalData.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "socketApi/CSerializeXmlFactory.h"
#include "threading/assertions/assertion.h"

namespace
{
// Registered before main: the signal sets otherwise register the name as a plain
// pointer alias, and a typed queued connection of AEvent* would then abort the process.
[[maybe_unused]] const int s_AEventPointerType = qRegisterMetaType<AEvent*>("AEvent*");

QString nonNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

const quint8 AEvent::s_BaseGroupCode = 0xFF;

AEvent::AEvent(QObject* parent)
    : QObject(parent)
    , m_EventTimeStamp(QDateTime::currentDateTimeUtc())
    , m_CreatorDeviceId(nonNull(CGlobalData::instance()->getGlobalDeviceID()))
    , m_SpaceId(QStringLiteral(""))
    , m_UserId(QStringLiteral(""))
{
}

AEvent::AEvent(const AEvent& other)
    : QObject(nullptr)
    , ISerializable(other)
    , IGuardedEmit(other)
    , m_FileInfo(other.m_FileInfo ? new CEventFileInfo(*other.m_FileInfo) : nullptr)
    , m_SpaceID(other.m_SpaceID)
    , m_EventID(other.m_EventID)
    , m_Platform(other.m_Platform)
    , m_EventTimeStamp(other.m_EventTimeStamp)
    , m_CreatorDeviceId(other.m_CreatorDeviceId)
    , m_SpaceId(other.m_SpaceId)
    , m_UserId(other.m_UserId)
    , m_CreatorType(other.m_CreatorType)
    , m_StreamVersion(other.m_StreamVersion)
{
}

AEvent::~AEvent()
{
    delete m_FileInfo;
}

QDataStream& AEvent::serializeObject(QDataStream& stream)
{
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeObject(stream, m_FileInfo);
    codec.writeValue(stream, QVariant(static_cast<uint>(m_SpaceID)));
    codec.writeValue(stream, QVariant(static_cast<uint>(m_EventID)));
    codec.writeValue(stream, QVariant(static_cast<int>(m_Platform)));
    codec.writeValue(stream, QVariant(m_EventTimeStamp));
    codec.writeValue(stream, QVariant(m_CreatorDeviceId));
    codec.writeValue(stream, QVariant(m_SpaceId));
    codec.writeValue(stream, QVariant(m_UserId));
    codec.writeValue(stream, QVariant(static_cast<int>(m_CreatorType)));
    return stream;
}

QDataStream& AEvent::deSerializeObject(QDataStream& stream, quint8 /*version*/)
{
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    ISerializable* nested = codec.getClassInstance(stream, ASerializeFactory::eFileInfoClass);
    if (nested) {
        delete m_FileInfo;
        m_FileInfo = static_cast<CEventFileInfo*>(nested);
    }
    m_SpaceID = codec.readValue(stream).toUInt();
    m_EventID = codec.readValue(stream).toUInt();
    m_Platform = codec.readValue(stream).toInt();
    m_EventTimeStamp = codec.readValue(stream).toDateTime();
    m_CreatorDeviceId = codec.readValue(stream).toString();
    m_SpaceId = codec.readValue(stream).toString();
    m_UserId = codec.readValue(stream).toString();
    m_CreatorType = static_cast<quint8>(codec.readValue(stream).toUInt() & 0xFF);
    return stream;
}

void AEvent::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    QMutexLocker locker(&m_Mutex);
    visitor->visitObject(m_FileInfo);
    visitor->writeValue(QStringLiteral("spaceID"), QVariant(static_cast<uint>(m_SpaceID)),
                        CSerializeXmlFactory::eLocalSpaceID, QString(), QString());
    visitor->writeValue(QStringLiteral("eventID"), QVariant(static_cast<uint>(m_EventID)),
                        CSerializeXmlFactory::eInternalValue, QString(), QString());
    visitor->writeValue(QStringLiteral("platform"), QVariant(static_cast<int>(m_Platform)),
                        CSerializeXmlFactory::eInternalValue, QString(), QString());
    visitor->writeValue(QStringLiteral("eventTimeStamp"), QVariant(m_EventTimeStamp), CSerializeXmlFactory::ePlainValue,
                        QString(), QString());
    visitor->writeValue(QStringLiteral("creatorDeviceId"), QVariant(m_CreatorDeviceId),
                        CSerializeXmlFactory::ePlainValue, QString(), QString());
    visitor->writeValue(QStringLiteral("spaceId"), QVariant(m_SpaceId), CSerializeXmlFactory::eGlobalSpaceID, QString(),
                        QString());
    visitor->writeValue(QStringLiteral("userId"), QVariant(m_UserId), CSerializeXmlFactory::ePlainValue, QString(),
                        QString());
    visitor->writeValue(QStringLiteral("creatorType"), QVariant(static_cast<int>(m_CreatorType)),
                        CSerializeXmlFactory::eInternalValue, QString(), QString());
}

int AEvent::setStreamVersion(int streamVersion)
{
    QMutexLocker locker(&m_Mutex);
    m_StreamVersion = static_cast<quint32>(streamVersion);
    return ASerializeFactory::versionDistance(getVersion(), streamVersion);
}

quint8 AEvent::getClassType() const
{
    return 0xFF;
}

int AEvent::getVersion() const
{
    // Only concrete event classes have a format version.
    criticalAssert("false", "src/ReaderWriter/EventsAndMessages/Events/AEvent", __LINE__);
    return 0;
}

void AEvent::clearLocalIDs()
{
    QMutexLocker locker(&m_Mutex);
    if (m_FileInfo)
        m_FileInfo->clearLocalIDs();
}

unsigned int AEvent::getSpaceID() const
{
    QMutexLocker locker(&m_Mutex);
    return m_SpaceID;
}

CEventFileInfo* AEvent::getFileInfo() const
{
    QMutexLocker locker(&m_Mutex);
    return m_FileInfo;
}

void AEvent::setFileInfo(CEventFileInfo* fileInfo)
{
    QMutexLocker locker(&m_Mutex);
    if (m_FileInfo != fileInfo)
        delete m_FileInfo;
    m_FileInfo = fileInfo;
}

void AEvent::setSpaceID(quint32 spaceID)
{
    QMutexLocker locker(&m_Mutex);
    m_SpaceID = spaceID;
}

quint32 AEvent::getEventID() const
{
    QMutexLocker locker(&m_Mutex);
    return m_EventID;
}

void AEvent::setEventID(quint32 eventID)
{
    QMutexLocker locker(&m_Mutex);
    m_EventID = eventID;
}

qint32 AEvent::getPlatform() const
{
    QMutexLocker locker(&m_Mutex);
    return m_Platform;
}

void AEvent::setPlatform(qint32 platform)
{
    QMutexLocker locker(&m_Mutex);
    m_Platform = platform;
}

QDateTime AEvent::getEventTimeStamp() const
{
    QMutexLocker locker(&m_Mutex);
    return m_EventTimeStamp;
}

void AEvent::setEventTimeStamp(const QDateTime& eventTimeStamp)
{
    QMutexLocker locker(&m_Mutex);
    m_EventTimeStamp = eventTimeStamp;
}

QString AEvent::getCreatorDeviceId() const
{
    QMutexLocker locker(&m_Mutex);
    return m_CreatorDeviceId;
}

void AEvent::setCreatorDeviceId(const QString& creatorDeviceId)
{
    QMutexLocker locker(&m_Mutex);
    m_CreatorDeviceId = creatorDeviceId;
}

QString AEvent::getGlobalSpaceID() const
{
    QMutexLocker locker(&m_Mutex);
    return m_SpaceId;
}

void AEvent::setGlobalSpaceID(const QString& globalSpaceID)
{
    QMutexLocker locker(&m_Mutex);
    m_SpaceId = globalSpaceID;
}

QString AEvent::getUserId() const
{
    QMutexLocker locker(&m_Mutex);
    return m_UserId;
}

void AEvent::setUserId(const QString& userId)
{
    QMutexLocker locker(&m_Mutex);
    m_UserId = userId;
}

quint8 AEvent::getCreatorType() const
{
    QMutexLocker locker(&m_Mutex);
    return m_CreatorType;
}

void AEvent::setCreatorType(quint8 creatorType)
{
    QMutexLocker locker(&m_Mutex);
    m_CreatorType = creatorType;
}

quint32 AEvent::getStreamVersion() const
{
    QMutexLocker locker(&m_Mutex);
    return m_StreamVersion;
}
