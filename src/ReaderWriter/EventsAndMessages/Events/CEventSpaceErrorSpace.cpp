#include "ReaderWriter/EventsAndMessages/Events/CEventSpaceErrorSpace.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventSpaceErrorSpace::CEventSpaceErrorSpace(QObject* parent)
    : CEventsSpace(parent)
{
}

CEventSpaceErrorSpace::CEventSpaceErrorSpace(const CEventSpaceErrorSpace& other)
    : CEventsSpace(other)
    , m_Message(other.m_Message)
    , m_ErrorArea(other.m_ErrorArea)
    , m_ErrorCode(other.m_ErrorCode)
    , m_ErrorParameter(other.m_ErrorParameter)
    , m_ErrorFlag(other.m_ErrorFlag)
{
}

CEventSpaceErrorSpace* CEventSpaceErrorSpace::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventSpaceErrorSpace(*this);
}

QDataStream& CEventSpaceErrorSpace::serializeObject(QDataStream& stream)
{
    CEventsSpace::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_Message));
    codec.writeValue(stream, QVariant(m_ErrorArea));
    codec.writeValue(stream, QVariant(m_ErrorCode));
    codec.writeValue(stream, QVariant(m_ErrorParameter));
    codec.writeValue(stream, QVariant(m_ErrorFlag));
    return stream;
}

QDataStream& CEventSpaceErrorSpace::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsSpace::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_Message = codec.readValue(stream).toString();
    if (m_StreamVersion <= 1000)
        return stream;
    m_ErrorArea = codec.readValue(stream).toString();
    m_ErrorCode = codec.readValue(stream).toString();
    m_ErrorParameter = codec.readValue(stream).toString();
    m_ErrorFlag = codec.readValue(stream).toBool();
    return stream;
}

QString CEventSpaceErrorSpace::getMessage() const
{
    return m_Message;
}

void CEventSpaceErrorSpace::setMessage(const QString& message)
{
    m_Message = message;
}

QString CEventSpaceErrorSpace::getErrorArea() const
{
    return m_ErrorArea;
}

void CEventSpaceErrorSpace::setErrorArea(const QString& errorArea)
{
    m_ErrorArea = errorArea;
}

QString CEventSpaceErrorSpace::getErrorCode() const
{
    return m_ErrorCode;
}

void CEventSpaceErrorSpace::setErrorCode(const QString& errorCode)
{
    m_ErrorCode = errorCode;
}

QString CEventSpaceErrorSpace::getErrorParameter() const
{
    return m_ErrorParameter;
}

void CEventSpaceErrorSpace::setErrorParameter(const QString& errorParameter)
{
    m_ErrorParameter = errorParameter;
}

bool CEventSpaceErrorSpace::getErrorFlag() const
{
    return m_ErrorFlag;
}

void CEventSpaceErrorSpace::setErrorFlag(bool errorFlag)
{
    m_ErrorFlag = errorFlag;
}
