#include "ReaderWriter/EventsAndMessages/Events/CEventUserJoined.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventUserJoined::CEventUserJoined(QObject* parent)
    : CEventsUser(parent)
{
}

CEventUserJoined::CEventUserJoined(const CEventUserJoined& other)
    : CEventsUser(other)
    , m_LastName(other.m_LastName)
    , m_FirstName(other.m_FirstName)
    , m_EMail(other.m_EMail)
    , m_UserType(other.m_UserType)
    , m_DeviceName(other.m_DeviceName)
    , m_DeviceStatus(other.m_DeviceStatus)
    , m_RegistrationEMail(other.m_RegistrationEMail)
{
}

CEventUserJoined* CEventUserJoined::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventUserJoined(*this);
}

QDataStream& CEventUserJoined::serializeObject(QDataStream& stream)
{
    CEventsUser::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_LastName));
    codec.writeValue(stream, QVariant(m_FirstName));
    codec.writeValue(stream, QVariant(m_EMail));
    codec.writeValue(stream, QVariant(static_cast<int>(m_UserType)));
    codec.writeValue(stream, QVariant(m_DeviceName));
    codec.writeValue(stream, QVariant(static_cast<uint>(m_DeviceStatus)));
    codec.writeValue(stream, QVariant(m_RegistrationEMail));
    return stream;
}

QDataStream& CEventUserJoined::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsUser::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_LastName = codec.readValue(stream).toString();
    m_FirstName = codec.readValue(stream).toString();
    m_EMail = codec.readValue(stream).toString();
    m_UserType = static_cast<qint32>(codec.readValue(stream).toUInt());
    m_DeviceName = codec.readValue(stream).toString();
    m_DeviceStatus = codec.readValue(stream).toUInt();
    if (m_StreamVersion > 1000)
        m_RegistrationEMail = codec.readValue(stream).toString();
    return stream;
}

void CEventUserJoined::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    visitor->beginObject(&s_BaseGroupCode);
    CEventsUser::serializeXml(visitor);
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    visitor->writeValue(QStringLiteral("lastName"), QVariant(m_LastName), CSerializeXmlFactory::ePlainValue, QString(),
                        QString());
    visitor->writeValue(QStringLiteral("firstName"), QVariant(m_FirstName), CSerializeXmlFactory::ePlainValue,
                        QString(), QString());
    visitor->writeValue(QStringLiteral("eMail"), QVariant(m_EMail), CSerializeXmlFactory::ePlainValue, QString(),
                        QString());
    visitor->writeValue(QStringLiteral("userType"), QVariant(static_cast<int>(m_UserType)),
                        CSerializeXmlFactory::ePlainValue, QString(), QString());
    visitor->writeValue(QStringLiteral("ueviceName"), QVariant(m_DeviceName), CSerializeXmlFactory::ePlainValue,
                        QString(), QString());
    visitor->writeValue(QStringLiteral("deviceStatus"), QVariant(static_cast<uint>(m_DeviceStatus)),
                        CSerializeXmlFactory::ePlainValue, QString(), QString());
    visitor->writeValue(QStringLiteral("registrationEMail"), QVariant(m_RegistrationEMail),
                        CSerializeXmlFactory::ePlainValue, QString(), QString());
}

QString CEventUserJoined::getLastName() const
{
    return m_LastName;
}

void CEventUserJoined::setLastName(const QString& lastName)
{
    m_LastName = lastName;
}

QString CEventUserJoined::getFirstName() const
{
    return m_FirstName;
}

void CEventUserJoined::setFirstName(const QString& firstName)
{
    m_FirstName = firstName;
}

QString CEventUserJoined::getEMail() const
{
    return m_EMail;
}

void CEventUserJoined::setEMail(const QString& eMail)
{
    m_EMail = eMail;
}

qint32 CEventUserJoined::getUserType() const
{
    return m_UserType;
}

void CEventUserJoined::setUserType(qint32 userType)
{
    m_UserType = userType;
}

QString CEventUserJoined::getDeviceName() const
{
    return m_DeviceName;
}

void CEventUserJoined::setDeviceName(const QString& deviceName)
{
    m_DeviceName = deviceName;
}

quint32 CEventUserJoined::getDeviceStatus() const
{
    return m_DeviceStatus;
}

void CEventUserJoined::setDeviceStatus(quint32 deviceStatus)
{
    m_DeviceStatus = deviceStatus;
}

QString CEventUserJoined::getRegistrationEMail() const
{
    return m_RegistrationEMail;
}

void CEventUserJoined::setRegistrationEMail(const QString& registrationEMail)
{
    m_RegistrationEMail = registrationEMail;
}
