#include "ReaderWriter/EventsAndMessages/Events/CEventVersionNewMeta.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventVersionNewMeta::CEventVersionNewMeta(QObject* parent)
    : CEventsFile(parent)
{
}

CEventVersionNewMeta::CEventVersionNewMeta(const CEventVersionNewMeta& other)
    : CEventsFile(other)
    , m_Type(other.m_Type)
    , m_Name(other.m_Name)
    , m_Value(other.m_Value)
    , m_MetaId(other.m_MetaId)
{
}

CEventVersionNewMeta* CEventVersionNewMeta::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventVersionNewMeta(*this);
}

QDataStream& CEventVersionNewMeta::serializeObject(QDataStream& stream)
{
    CEventsFile::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_Type));
    codec.writeValue(stream, QVariant(m_Name));
    codec.writeValue(stream, QVariant(m_Value));
    codec.writeValue(stream, QVariant(m_MetaId));
    return stream;
}

QDataStream& CEventVersionNewMeta::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsFile::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_Type = codec.readValue(stream).toString();
    m_Name = codec.readValue(stream).toString();
    m_Value = codec.readValue(stream).toString();
    m_MetaId = codec.readValue(stream).toString();
    return stream;
}

void CEventVersionNewMeta::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    visitor->beginObject(&s_BaseGroupCode);
    CEventsFile::serializeXml(visitor);
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    visitor->writeValue(QStringLiteral("type"), QVariant(m_Type), CSerializeXmlFactory::ePlainValue, QString(),
                        QString());
    visitor->writeValue(QStringLiteral("name"), QVariant(m_Name), CSerializeXmlFactory::ePlainValue, QString(),
                        QString());
    visitor->writeValue(QStringLiteral("value"), QVariant(m_Value), CSerializeXmlFactory::ePlainValue, QString(),
                        QString());
    visitor->writeValue(QStringLiteral("MetaId"), QVariant(m_MetaId), CSerializeXmlFactory::ePlainValue, QString(),
                        QString());
}

QString CEventVersionNewMeta::getType() const
{
    return m_Type;
}

void CEventVersionNewMeta::setType(const QString& type)
{
    m_Type = type;
}

QString CEventVersionNewMeta::getName() const
{
    return m_Name;
}

void CEventVersionNewMeta::setName(const QString& name)
{
    m_Name = name;
}

QString CEventVersionNewMeta::getValue() const
{
    return m_Value;
}

void CEventVersionNewMeta::setValue(const QString& value)
{
    m_Value = value;
}

QString CEventVersionNewMeta::getMetaId() const
{
    return m_MetaId;
}

void CEventVersionNewMeta::setMetaId(const QString& MetaId)
{
    m_MetaId = MetaId;
}
