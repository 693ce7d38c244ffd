#include "ReaderWriter/EventsAndMessages/Events/CEventsError.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventsError::CEventsError(QObject* parent)
    : AEvent(parent)
{
}

CEventsError::CEventsError(const CEventsError& other)
    : AEvent(other)
    , m_ErrorText(other.m_ErrorText)
{
}

quint8 CEventsError::getClassType() const
{
    throw "groupclass! instantiate subclass!";
}

QDataStream& CEventsError::serializeObject(QDataStream& stream)
{
    AEvent::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_ErrorText));
    return stream;
}

QDataStream& CEventsError::deSerializeObject(QDataStream& stream, quint8 version)
{
    AEvent::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_ErrorText = codec.readValue(stream).toString();
    return stream;
}

QString CEventsError::getErrorText() const
{
    return m_ErrorText;
}

void CEventsError::setErrorText(const QString& errorText)
{
    m_ErrorText = errorText;
}
