#include "ReaderWriter/EventsAndMessages/Events/CEventUserMetaDataBulk.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventUserMetaDataBulk::CEventUserMetaDataBulk(QObject* parent)
    : CEventsUser(parent)
{
}

CEventUserMetaDataBulk::CEventUserMetaDataBulk(const CEventUserMetaDataBulk& other)
    : CEventsUser(other)
    , m_GlobalSpaceID(other.m_GlobalSpaceID)
    , m_Types(other.m_Types)
    , m_Names(other.m_Names)
    , m_Values(other.m_Values)
{
}

CEventUserMetaDataBulk* CEventUserMetaDataBulk::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventUserMetaDataBulk(*this);
}

QDataStream& CEventUserMetaDataBulk::serializeObject(QDataStream& stream)
{
    CEventsUser::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_GlobalSpaceID));
    codec.writeValue(stream, QVariant(m_Types));
    codec.writeValue(stream, QVariant(m_Names));
    codec.writeValue(stream, QVariant(m_Values));
    return stream;
}

QDataStream& CEventUserMetaDataBulk::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsUser::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_GlobalSpaceID = codec.readValue(stream).toString();
    m_Types = codec.readValue(stream).toStringList();
    m_Names = codec.readValue(stream).toStringList();
    m_Values = codec.readValue(stream).toStringList();
    return stream;
}

void CEventUserMetaDataBulk::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    visitor->beginObject(&s_BaseGroupCode);
    CEventsUser::serializeXml(visitor);
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    visitor->writeValue(QStringLiteral("globalSpaceID"), QVariant(m_GlobalSpaceID), CSerializeXmlFactory::ePlainValue,
                        QString(), QString());
    visitor->writeValue(QStringLiteral("types"), QVariant(m_Types), CSerializeXmlFactory::ePlainValue, QString(),
                        QString());
    visitor->writeValue(QStringLiteral("names"), QVariant(m_Names), CSerializeXmlFactory::ePlainValue, QString(),
                        QString());
    visitor->writeValue(QStringLiteral("values"), QVariant(m_Values), CSerializeXmlFactory::ePlainValue, QString(),
                        QString());
}

QString CEventUserMetaDataBulk::getGlobalSpaceID() const
{
    return m_GlobalSpaceID;
}

void CEventUserMetaDataBulk::setGlobalSpaceID(const QString& globalSpaceID)
{
    m_GlobalSpaceID = globalSpaceID;
}

QStringList CEventUserMetaDataBulk::getTypes() const
{
    return m_Types;
}

QStringList CEventUserMetaDataBulk::getNames() const
{
    return m_Names;
}

QStringList CEventUserMetaDataBulk::getValues() const
{
    return m_Values;
}

void CEventUserMetaDataBulk::addMetaData(const QString& type, const QString& name, const QString& value)
{
    m_Types.append(type);
    m_Names.append(name);
    m_Values.append(value);
}
