#include "ReaderWriter/EventsAndMessages/Events/CEventUserMarker.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventUserMarker::CEventUserMarker(QObject* parent)
    : CEventsUser(parent)
{
}

CEventUserMarker::CEventUserMarker(const CEventUserMarker& other)
    : CEventsUser(other)
    , m_MarkerGlobalID(other.m_MarkerGlobalID)
    , m_UserType(other.m_UserType)
{
}

CEventUserMarker* CEventUserMarker::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventUserMarker(*this);
}

QDataStream& CEventUserMarker::serializeObject(QDataStream& stream)
{
    CEventsUser::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_MarkerGlobalID));
    codec.writeValue(stream, QVariant(static_cast<int>(m_UserType)));
    return stream;
}

QDataStream& CEventUserMarker::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsUser::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_MarkerGlobalID = codec.readValue(stream).toString();
    m_UserType = static_cast<qint32>(codec.readValue(stream).toUInt());
    return stream;
}

void CEventUserMarker::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    visitor->beginObject(&s_BaseGroupCode);
    CEventsUser::serializeXml(visitor);
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    visitor->writeValue(QStringLiteral("markerGlobalID"), QVariant(m_MarkerGlobalID), CSerializeXmlFactory::ePlainValue,
                        QString(), QString());
    visitor->writeValue(QStringLiteral("userType"), QVariant(static_cast<int>(m_UserType)),
                        CSerializeXmlFactory::ePlainValue, QString(), QString());
}

QString CEventUserMarker::getMarkerGlobalID() const
{
    return m_MarkerGlobalID;
}

void CEventUserMarker::setMarkerGlobalID(const QString& markerGlobalID)
{
    m_MarkerGlobalID = markerGlobalID;
}

qint32 CEventUserMarker::getUserType() const
{
    return m_UserType;
}

void CEventUserMarker::setUserType(qint32 userType)
{
    m_UserType = userType;
}
