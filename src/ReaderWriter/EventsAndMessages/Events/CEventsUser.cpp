#include "ReaderWriter/EventsAndMessages/Events/CEventsUser.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventsUser::CEventsUser(QObject* parent)
    : AEvent(parent)
{
}

CEventsUser::CEventsUser(const CEventsUser& other)
    : AEvent(other)
    , m_LocalUserID(other.m_LocalUserID)
    , m_UserName(other.m_UserName)
    , m_RegServerName(other.m_RegServerName)
    , m_GlobalUserId(other.m_GlobalUserId)
    , m_GlobalDeviceId(other.m_GlobalDeviceId)
    , m_RegServerUserId(other.m_RegServerUserId)
    , m_RegServerDeviceId(other.m_RegServerDeviceId)
{
}

quint8 CEventsUser::getClassType() const
{
    throw "groupclass! instantiate subclass!";
}

QDataStream& CEventsUser::serializeObject(QDataStream& stream)
{
    AEvent::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(static_cast<int>(m_LocalUserID)));
    codec.writeValue(stream, QVariant(m_UserName));
    codec.writeValue(stream, QVariant(m_RegServerName));
    codec.writeValue(stream, QVariant(m_GlobalUserId));
    codec.writeValue(stream, QVariant(m_GlobalDeviceId));
    codec.writeValue(stream, QVariant(static_cast<int>(m_RegServerUserId)));
    codec.writeValue(stream, QVariant(static_cast<int>(m_RegServerDeviceId)));
    return stream;
}

QDataStream& CEventsUser::deSerializeObject(QDataStream& stream, quint8 version)
{
    AEvent::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_LocalUserID = codec.readValue(stream).toInt();
    m_UserName = codec.readValue(stream).toString();
    m_RegServerName = codec.readValue(stream).toString();
    m_GlobalUserId = codec.readValue(stream).toString();
    m_GlobalDeviceId = codec.readValue(stream).toString();
    m_RegServerUserId = codec.readValue(stream).toInt();
    m_RegServerDeviceId = codec.readValue(stream).toInt();
    return stream;
}

void CEventsUser::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    visitor->beginObject(&s_BaseGroupCode);
    AEvent::serializeXml(visitor);
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    visitor->writeValue(QStringLiteral("localUserID"), QVariant(static_cast<int>(m_LocalUserID)),
                        CSerializeXmlFactory::eInternalValue, QString(), QString());
    visitor->writeValue(QStringLiteral("userName"), QVariant(m_UserName), CSerializeXmlFactory::ePlainValue, QString(),
                        QString());
    visitor->writeValue(QStringLiteral("regServerName"), QVariant(m_RegServerName), CSerializeXmlFactory::ePlainValue,
                        QString(), QString());
    visitor->writeValue(QStringLiteral("globalUserId"), QVariant(m_GlobalUserId), CSerializeXmlFactory::ePlainValue,
                        QString(), QString());
    visitor->writeValue(QStringLiteral("globalDeviceId"), QVariant(m_GlobalDeviceId), CSerializeXmlFactory::ePlainValue,
                        QString(), QString());
    visitor->writeValue(QStringLiteral("regServerUserId"), QVariant(static_cast<int>(m_RegServerUserId)),
                        CSerializeXmlFactory::ePlainValue, QString(), QString());
    visitor->writeValue(QStringLiteral("regServerDeviceId"), QVariant(static_cast<int>(m_RegServerDeviceId)),
                        CSerializeXmlFactory::ePlainValue, QString(), QString());
}

void CEventsUser::clearLocalIDs()
{
    AEvent::clearLocalIDs();
    QMutexLocker locker(&m_Mutex);
    m_LocalUserID = 0;
}

qint32 CEventsUser::getLocalUserID() const
{
    QMutexLocker locker(&m_Mutex);
    return m_LocalUserID;
}

void CEventsUser::setLocalUserID(qint32 localUserID)
{
    QMutexLocker locker(&m_Mutex);
    m_LocalUserID = localUserID;
}

QString CEventsUser::getUserName() const
{
    QMutexLocker locker(&m_Mutex);
    return m_UserName;
}

void CEventsUser::setUserName(const QString& userName)
{
    QMutexLocker locker(&m_Mutex);
    m_UserName = userName;
}

QString CEventsUser::getRegServerName() const
{
    QMutexLocker locker(&m_Mutex);
    return m_RegServerName;
}

void CEventsUser::setRegServerName(const QString& regServerName)
{
    QMutexLocker locker(&m_Mutex);
    m_RegServerName = regServerName;
}

QString CEventsUser::getGlobalUserId() const
{
    QMutexLocker locker(&m_Mutex);
    return m_GlobalUserId;
}

void CEventsUser::setGlobalUserId(const QString& globalUserId)
{
    QMutexLocker locker(&m_Mutex);
    m_GlobalUserId = globalUserId;
}

QString CEventsUser::getGlobalDeviceId() const
{
    QMutexLocker locker(&m_Mutex);
    return m_GlobalDeviceId;
}

void CEventsUser::setGlobalDeviceId(const QString& globalDeviceId)
{
    QMutexLocker locker(&m_Mutex);
    m_GlobalDeviceId = globalDeviceId;
}

qint32 CEventsUser::getRegServerUserId() const
{
    QMutexLocker locker(&m_Mutex);
    return m_RegServerUserId;
}

void CEventsUser::setRegServerUserId(qint32 regServerUserId)
{
    QMutexLocker locker(&m_Mutex);
    m_RegServerUserId = regServerUserId;
}

qint32 CEventsUser::getRegServerDeviceId() const
{
    QMutexLocker locker(&m_Mutex);
    return m_RegServerDeviceId;
}

void CEventsUser::setRegServerDeviceId(qint32 regServerDeviceId)
{
    QMutexLocker locker(&m_Mutex);
    m_RegServerDeviceId = regServerDeviceId;
}
