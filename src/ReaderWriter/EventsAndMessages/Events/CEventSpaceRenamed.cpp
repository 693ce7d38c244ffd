#include "ReaderWriter/EventsAndMessages/Events/CEventSpaceRenamed.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventSpaceRenamed::CEventSpaceRenamed(QObject* parent)
    : CEventsSpace(parent)
{
}

CEventSpaceRenamed::CEventSpaceRenamed(const CEventSpaceRenamed& other)
    : CEventsSpace(other)
    , m_NewSpaceName(other.m_NewSpaceName)
{
}

CEventSpaceRenamed* CEventSpaceRenamed::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventSpaceRenamed(*this);
}

QDataStream& CEventSpaceRenamed::serializeObject(QDataStream& stream)
{
    CEventsSpace::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_NewSpaceName));
    return stream;
}

QDataStream& CEventSpaceRenamed::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsSpace::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_NewSpaceName = codec.readValue(stream).toString();
    return stream;
}

QString CEventSpaceRenamed::getNewSpaceName() const
{
    return m_NewSpaceName;
}

void CEventSpaceRenamed::setNewSpaceName(const QString& newSpaceName)
{
    m_NewSpaceName = newSpaceName;
}
