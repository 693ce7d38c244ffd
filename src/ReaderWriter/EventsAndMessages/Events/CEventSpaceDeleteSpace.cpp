#include "ReaderWriter/EventsAndMessages/Events/CEventSpaceDeleteSpace.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventSpaceDeleteSpace::CEventSpaceDeleteSpace(QObject* parent)
    : CEventsSpace(parent)
{
}

CEventSpaceDeleteSpace::CEventSpaceDeleteSpace(const CEventSpaceDeleteSpace& other)
    : CEventsSpace(other)
    , m_Message(other.m_Message)
    , m_UserName(other.m_UserName)
{
}

CEventSpaceDeleteSpace* CEventSpaceDeleteSpace::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventSpaceDeleteSpace(*this);
}

QDataStream& CEventSpaceDeleteSpace::serializeObject(QDataStream& stream)
{
    CEventsSpace::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_Message));
    codec.writeValue(stream, QVariant(m_UserName));
    return stream;
}

QDataStream& CEventSpaceDeleteSpace::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsSpace::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_Message = codec.readValue(stream).toString();
    m_UserName = codec.readValue(stream).toString();
    return stream;
}

QString CEventSpaceDeleteSpace::getMessage() const
{
    return m_Message;
}

void CEventSpaceDeleteSpace::setMessage(const QString& message)
{
    m_Message = message;
}

QString CEventSpaceDeleteSpace::getUserName() const
{
    return m_UserName;
}

void CEventSpaceDeleteSpace::setUserName(const QString& userName)
{
    m_UserName = userName;
}
