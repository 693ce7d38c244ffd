#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventFileDeleted::CEventFileDeleted(QObject* parent)
    : CEventsFile(parent)
{
}

CEventFileDeleted::CEventFileDeleted(const CEventFileDeleted& other)
    : CEventsFile(other)
    , m_DeleteTimeStamp(other.m_DeleteTimeStamp)
{
}

CEventFileDeleted* CEventFileDeleted::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventFileDeleted(*this);
}

QDataStream& CEventFileDeleted::serializeObject(QDataStream& stream)
{
    CEventsFile::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_DeleteTimeStamp));
    return stream;
}

QDataStream& CEventFileDeleted::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsFile::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_DeleteTimeStamp = codec.readValue(stream).toDateTime();
    return stream;
}

void CEventFileDeleted::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    visitor->beginObject(&s_BaseGroupCode);
    CEventsFile::serializeXml(visitor);
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    visitor->writeValue(QStringLiteral("deleteTimeStamp"), QVariant(m_DeleteTimeStamp),
                        CSerializeXmlFactory::ePlainValue, QString(), QString());
}

QDateTime CEventFileDeleted::getDeleteTimeStamp() const
{
    QMutexLocker locker(&m_Mutex);
    return m_DeleteTimeStamp;
}

void CEventFileDeleted::setDeleteTimeStamp(const QDateTime& deleteTimeStamp)
{
    QMutexLocker locker(&m_Mutex);
    m_DeleteTimeStamp = deleteTimeStamp;
}
