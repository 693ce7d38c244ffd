#include "ReaderWriter/EventsAndMessages/Events/CEventFileModified.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventFileModified::CEventFileModified(QObject* parent)
    : CEventsFile(parent)
{
}

CEventFileModified::CEventFileModified(const CEventFileModified& other)
    : CEventsFile(other)
{
}

CEventFileModified* CEventFileModified::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventFileModified(*this);
}

QDataStream& CEventFileModified::serializeObject(QDataStream& stream)
{
    CEventsFile::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    return stream;
}

QDataStream& CEventFileModified::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsFile::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    return stream;
}

void CEventFileModified::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    visitor->beginObject(&s_BaseGroupCode);
    CEventsFile::serializeXml(visitor);
    visitor->endObject();
}
