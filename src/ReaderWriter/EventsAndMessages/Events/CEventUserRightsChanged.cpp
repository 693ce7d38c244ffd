#include "ReaderWriter/EventsAndMessages/Events/CEventUserRightsChanged.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventUserRightsChanged::CEventUserRightsChanged(QObject* parent)
    : CEventsUser(parent)
{
}

CEventUserRightsChanged::CEventUserRightsChanged(const CEventUserRightsChanged& other)
    : CEventsUser(other)
    , m_NewRights(other.m_NewRights)
    , m_TargetUserId(other.m_TargetUserId)
    , m_GlobalTargetUserId(other.m_GlobalTargetUserId)
{
}

CEventUserRightsChanged* CEventUserRightsChanged::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventUserRightsChanged(*this);
}

QDataStream& CEventUserRightsChanged::serializeObject(QDataStream& stream)
{
    CEventsUser::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(static_cast<int>(m_NewRights)));
    codec.writeValue(stream, QVariant(static_cast<uint>(m_TargetUserId)));
    codec.writeValue(stream, QVariant(m_GlobalTargetUserId));
    return stream;
}

QDataStream& CEventUserRightsChanged::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsUser::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_NewRights = static_cast<qint32>(codec.readValue(stream).toUInt());
    m_TargetUserId = codec.readValue(stream).toUInt();
    m_GlobalTargetUserId = codec.readValue(stream).toString();
    return stream;
}

void CEventUserRightsChanged::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    visitor->beginObject(&s_BaseGroupCode);
    CEventsUser::serializeXml(visitor);
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    visitor->writeValue(QStringLiteral("newRights"), QVariant(static_cast<int>(m_NewRights)),
                        CSerializeXmlFactory::ePlainValue, QString(), QString());
    visitor->writeValue(QStringLiteral("targetUserId"), QVariant(static_cast<uint>(m_TargetUserId)),
                        CSerializeXmlFactory::eInternalValue, QString(), QString());
    visitor->writeValue(QStringLiteral("globalTargetUserId"), QVariant(m_GlobalTargetUserId),
                        CSerializeXmlFactory::ePlainValue, QString(), QString());
}

qint32 CEventUserRightsChanged::getNewRights() const
{
    return m_NewRights;
}

void CEventUserRightsChanged::setNewRights(qint32 newRights)
{
    m_NewRights = newRights;
}

quint32 CEventUserRightsChanged::getTargetUserId() const
{
    return m_TargetUserId;
}

void CEventUserRightsChanged::setTargetUserId(quint32 targetUserId)
{
    m_TargetUserId = targetUserId;
}

QString CEventUserRightsChanged::getGlobalTargetUserId() const
{
    return m_GlobalTargetUserId;
}

void CEventUserRightsChanged::setGlobalTargetUserId(const QString& globalTargetUserId)
{
    m_GlobalTargetUserId = globalTargetUserId;
}
