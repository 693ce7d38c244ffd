#include "ReaderWriter/EventsAndMessages/Events/CEventUserMetaData.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventUserMetaData::CEventUserMetaData(QObject* parent)
    : CEventsUser(parent)
{
}

CEventUserMetaData::CEventUserMetaData(const CEventUserMetaData& other)
    : CEventsUser(other)
    , m_GlobalSpaceID(other.m_GlobalSpaceID)
    , m_Type(other.m_Type)
    , m_Name(other.m_Name)
    , m_Value(other.m_Value)
{
}

CEventUserMetaData* CEventUserMetaData::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventUserMetaData(*this);
}

QDataStream& CEventUserMetaData::serializeObject(QDataStream& stream)
{
    CEventsUser::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_GlobalSpaceID));
    codec.writeValue(stream, QVariant(m_Type));
    codec.writeValue(stream, QVariant(m_Name));
    codec.writeValue(stream, QVariant(m_Value));
    return stream;
}

QDataStream& CEventUserMetaData::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsUser::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_GlobalSpaceID = codec.readValue(stream).toString();
    m_Type = codec.readValue(stream).toString();
    m_Name = codec.readValue(stream).toString();
    m_Value = codec.readValue(stream).toString();
    return stream;
}

void CEventUserMetaData::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    visitor->beginObject(&s_BaseGroupCode);
    CEventsUser::serializeXml(visitor);
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    visitor->writeValue(QStringLiteral("globalSpaceID"), QVariant(m_GlobalSpaceID), CSerializeXmlFactory::ePlainValue,
                        QString(), QString());
    visitor->writeValue(QStringLiteral("type"), QVariant(m_Type), CSerializeXmlFactory::ePlainValue, QString(),
                        QString());
    visitor->writeValue(QStringLiteral("name"), QVariant(m_Name), CSerializeXmlFactory::ePlainValue, QString(),
                        QString());
    visitor->writeValue(QStringLiteral("value"), QVariant(m_Value), CSerializeXmlFactory::ePlainValue, QString(),
                        QString());
}

QString CEventUserMetaData::getGlobalSpaceID() const
{
    return m_GlobalSpaceID;
}

void CEventUserMetaData::setGlobalSpaceID(const QString& globalSpaceID)
{
    m_GlobalSpaceID = globalSpaceID;
}

QString CEventUserMetaData::getType() const
{
    return m_Type;
}

void CEventUserMetaData::setType(const QString& type)
{
    m_Type = type;
}

QString CEventUserMetaData::getName() const
{
    return m_Name;
}

void CEventUserMetaData::setName(const QString& name)
{
    m_Name = name;
}

QString CEventUserMetaData::getValue() const
{
    return m_Value;
}

void CEventUserMetaData::setValue(const QString& value)
{
    m_Value = value;
}
