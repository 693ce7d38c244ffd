#include "ReaderWriter/EventsAndMessages/Events/CEventSpaceUpdateVersion.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventSpaceUpdateVersion::CEventSpaceUpdateVersion(QObject* parent)
    : CEventsSpace(parent)
{
}

CEventSpaceUpdateVersion::CEventSpaceUpdateVersion(const CEventSpaceUpdateVersion& other)
    : CEventsSpace(other)
    , m_SpaceVersion(other.m_SpaceVersion)
{
}

CEventSpaceUpdateVersion* CEventSpaceUpdateVersion::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventSpaceUpdateVersion(*this);
}

QDataStream& CEventSpaceUpdateVersion::serializeObject(QDataStream& stream)
{
    CEventsSpace::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(static_cast<int>(m_SpaceVersion)));
    return stream;
}

QDataStream& CEventSpaceUpdateVersion::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsSpace::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_SpaceVersion = codec.readValue(stream).toInt();
    return stream;
}

qint32 CEventSpaceUpdateVersion::getSpaceVersion() const
{
    return m_SpaceVersion;
}

void CEventSpaceUpdateVersion::setSpaceVersion(qint32 spaceVersion)
{
    m_SpaceVersion = spaceVersion;
}
