#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"

#include <QMetaType>

#include "IniFile/CGlobalData.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventLevel.h"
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

namespace
{
QAtomicInt s_LiveEvents;
} // namespace

int AEvent::liveCount()
{
    return s_LiveEvents.loadAcquire();
}

AEvent::AEvent(QObject* parent)
    : QObject(parent)
    , m_EventTimeStamp(QDateTime::currentDateTimeUtc())
    , m_CreatorDeviceId(nonNull(CGlobalData::instance()->getGlobalDeviceID()))
    , m_SpaceId(QStringLiteral(""))
    , m_UserId(QStringLiteral(""))
{
    s_LiveEvents.ref();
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
    s_LiveEvents.ref();
}

AEvent::~AEvent()
{
    s_LiveEvents.deref();
    delete m_FileInfo;
}

const CEventLevel& AEvent::fieldLevel()
{
    // The file information record comes first, as a nested object (writeLevel, readLevel).
    static const CEventLevel level(nullptr, s_BaseGroupCode,
                                   {
                                       {&AEvent::m_SpaceID, "spaceID", CSerializeXmlFactory::eLocalSpaceID},
                                       {&AEvent::m_EventID, "eventID", CSerializeXmlFactory::eInternalValue},
                                       {&AEvent::m_Platform, "platform", CSerializeXmlFactory::eInternalValue},
                                       {&AEvent::m_EventTimeStamp, "eventTimeStamp"},
                                       {&AEvent::m_CreatorDeviceId, "creatorDeviceId"},
                                       {&AEvent::m_SpaceId, "spaceId", CSerializeXmlFactory::eGlobalSpaceID},
                                       {&AEvent::m_UserId, "userId"},
                                       {&AEvent::m_CreatorType, "creatorType", CSerializeXmlFactory::eInternalValue},
                                   });
    return level;
}

const CEventLevel& AEvent::level() const
{
    return fieldLevel();
}

QDataStream& AEvent::serializeObject(QDataStream& stream)
{
    writeLevel(stream, level());
    return stream;
}

QDataStream& AEvent::deSerializeObject(QDataStream& stream, quint8 /*version*/)
{
    readLevel(stream, level());
    return stream;
}

void AEvent::serializeXml(CSerializeXmlFactory* visitor)
{
    if (visitor)
        handOverLevel(visitor, level());
}

void AEvent::writeLevel(QDataStream& stream, const CEventLevel& level)
{
    if (level.base())
        writeLevel(stream, *level.base());
    QMutexLocker locker(&m_Mutex);
    if (!level.base())
        ASerializeFactory().writeObject(stream, m_FileInfo);
    level.fields().write(stream, *this);
}

void AEvent::readLevel(QDataStream& stream, const CEventLevel& level)
{
    if (level.base())
        readLevel(stream, *level.base());
    QMutexLocker locker(&m_Mutex);
    if (!level.base()) {
        ISerializable* nested = ASerializeFactory().getClassInstance(stream, ASerializeFactory::eFileInfoClass);
        if (nested) {
            delete m_FileInfo;
            m_FileInfo = static_cast<CEventFileInfo*>(nested);
        }
    }
    level.fields().read(stream, *this, m_StreamVersion);
    if (level.olderForm() && m_StreamVersion < level.fields().newestVersion())
        level.olderForm()(*this);
}

void AEvent::handOverLevel(CSerializeXmlFactory* visitor, const CEventLevel& level)
{
    if (level.handOver()) {
        level.handOver()(*this, visitor);
        return;
    }
    if (!level.base()) {
        QMutexLocker locker(&m_Mutex);
        visitor->visitObject(m_FileInfo);
        level.fields().handOver(visitor, *this, m_SpaceId);
        return;
    }
    if (level.xmlForm() == CEventLevel::eBaseForm) {
        handOverLevel(visitor, *level.base());
        return;
    }
    visitor->beginObject(level.base()->groupCode());
    handOverLevel(visitor, *level.base());
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    level.fields().handOver(visitor, *this, m_SpaceId);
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

quint8 AEvent::refuseGroupClass()
{
    throw "groupclass! instantiate subclass!";
}

void AEvent::clearLocalIDs()
{
    QMutexLocker locker(&m_Mutex);
    if (m_FileInfo)
        m_FileInfo->clearLocalIDs();
}

unsigned int AEvent::getSpaceID() const
{
    return locked(m_SpaceID);
}

CEventFileInfo* AEvent::getFileInfo() const
{
    return locked(m_FileInfo);
}

void AEvent::setFileInfo(CEventFileInfo* fileInfo)
{
    QMutexLocker locker(&m_Mutex);
    if (m_FileInfo != fileInfo)
        delete m_FileInfo;
    m_FileInfo = fileInfo;
}
