#include "ReaderWriter/EventsAndMessages/Events/CEventFileCreated.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventFileCreated::CEventFileCreated(QObject* parent)
    : CEventsFile(parent)
{
}

CEventFileCreated::CEventFileCreated(const CEventFileCreated& other)
    : CEventsFile(other)
    , m_Archived(other.m_Archived)
{
}

CEventFileCreated* CEventFileCreated::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventFileCreated(*this);
}

QDataStream& CEventFileCreated::serializeObject(QDataStream& stream)
{
    CEventsFile::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_Archived));
    return stream;
}

QDataStream& CEventFileCreated::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsFile::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_Archived = codec.readValue(stream).toBool();
    return stream;
}

void CEventFileCreated::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    visitor->beginObject(&s_BaseGroupCode);
    CEventsFile::serializeXml(visitor);
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    visitor->writeValue(QStringLiteral("archived"), QVariant(m_Archived), CSerializeXmlFactory::ePlainValue, QString(),
                        QString());
}

bool CEventFileCreated::isArchived() const
{
    return m_Archived;
}

void CEventFileCreated::setArchived(bool archived)
{
    m_Archived = archived;
}
