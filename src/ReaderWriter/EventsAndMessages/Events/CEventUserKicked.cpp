#include "ReaderWriter/EventsAndMessages/Events/CEventUserKicked.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventUserKicked::CEventUserKicked(QObject* parent)
    : CEventsUser(parent)
{
}

CEventUserKicked::CEventUserKicked(const CEventUserKicked& other)
    : CEventsUser(other)
    , m_ToKickUserName(other.m_ToKickUserName)
    , m_ToKickUserRegServer(other.m_ToKickUserRegServer)
    , m_ToKickUserId(other.m_ToKickUserId)
{
}

CEventUserKicked* CEventUserKicked::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventUserKicked(*this);
}

QDataStream& CEventUserKicked::serializeObject(QDataStream& stream)
{
    CEventsUser::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_ToKickUserName));
    codec.writeValue(stream, QVariant(m_ToKickUserRegServer));
    codec.writeValue(stream, QVariant(m_ToKickUserId));
    return stream;
}

QDataStream& CEventUserKicked::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsUser::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_ToKickUserName = codec.readValue(stream).toString();
    m_ToKickUserRegServer = codec.readValue(stream).toString();
    m_ToKickUserId = codec.readValue(stream).toString();
    return stream;
}

void CEventUserKicked::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    visitor->beginObject(&s_BaseGroupCode);
    CEventsUser::serializeXml(visitor);
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    visitor->writeValue(QStringLiteral("toKickUserName"), QVariant(m_ToKickUserName), CSerializeXmlFactory::ePlainValue,
                        QString(), QString());
    visitor->writeValue(QStringLiteral("toKickUserRegServer"), QVariant(m_ToKickUserRegServer),
                        CSerializeXmlFactory::ePlainValue, QString(), QString());
    visitor->writeValue(QStringLiteral("toKickUserId"), QVariant(m_ToKickUserId), CSerializeXmlFactory::ePlainValue,
                        QString(), QString());
}

QString CEventUserKicked::getToKickUserName() const
{
    return m_ToKickUserName;
}

void CEventUserKicked::setToKickUserName(const QString& toKickUserName)
{
    m_ToKickUserName = toKickUserName;
}

QString CEventUserKicked::getToKickUserRegServer() const
{
    return m_ToKickUserRegServer;
}

void CEventUserKicked::setToKickUserRegServer(const QString& toKickUserRegServer)
{
    m_ToKickUserRegServer = toKickUserRegServer;
}

QString CEventUserKicked::getToKickUserId() const
{
    return m_ToKickUserId;
}

void CEventUserKicked::setToKickUserId(const QString& toKickUserId)
{
    m_ToKickUserId = toKickUserId;
}
