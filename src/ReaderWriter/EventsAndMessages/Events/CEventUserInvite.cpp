#include "ReaderWriter/EventsAndMessages/Events/CEventUserInvite.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventUserInvite::CEventUserInvite(QObject* parent)
    : CEventsUser(parent)
{
}

CEventUserInvite::CEventUserInvite(const CEventUserInvite& other)
    : CEventsUser(other)
    , m_ToInviteUserName(other.m_ToInviteUserName)
    , m_ToInviteRights(other.m_ToInviteRights)
    , m_ToInviteEMail(other.m_ToInviteEMail)
    , m_ToInviteRegServer(other.m_ToInviteRegServer)
{
}

CEventUserInvite* CEventUserInvite::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventUserInvite(*this);
}

QDataStream& CEventUserInvite::serializeObject(QDataStream& stream)
{
    CEventsUser::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_ToInviteUserName));
    codec.writeValue(stream, QVariant(static_cast<int>(m_ToInviteRights)));
    codec.writeValue(stream, QVariant(m_ToInviteEMail));
    codec.writeValue(stream, QVariant(m_ToInviteRegServer));
    return stream;
}

QDataStream& CEventUserInvite::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsUser::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_ToInviteUserName = codec.readValue(stream).toString();
    m_ToInviteRights = static_cast<qint32>(codec.readValue(stream).toUInt());
    m_ToInviteEMail = codec.readValue(stream).toString();
    m_ToInviteRegServer = codec.readValue(stream).toString();
    return stream;
}

QString CEventUserInvite::getToInviteUserName() const
{
    return m_ToInviteUserName;
}

void CEventUserInvite::setToInviteUserName(const QString& toInviteUserName)
{
    m_ToInviteUserName = toInviteUserName;
}

qint32 CEventUserInvite::getToInviteRights() const
{
    return m_ToInviteRights;
}

void CEventUserInvite::setToInviteRights(qint32 toInviteRights)
{
    m_ToInviteRights = toInviteRights;
}

QString CEventUserInvite::getToInviteEMail() const
{
    return m_ToInviteEMail;
}

void CEventUserInvite::setToInviteEMail(const QString& toInviteEMail)
{
    m_ToInviteEMail = toInviteEMail;
}

QString CEventUserInvite::getToInviteRegServer() const
{
    return m_ToInviteRegServer;
}

void CEventUserInvite::setToInviteRegServer(const QString& toInviteRegServer)
{
    m_ToInviteRegServer = toInviteRegServer;
}
