#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsUser.h"

// A member joined the space with one of its devices. An empty one also serves the
// reader/writer as the notice that all its threads are ready.
class CEventUserJoined : public CEventsUser
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventUserJoined)

    explicit CEventUserJoined(QObject* parent = nullptr)
        : CEventsUser(parent)
    {
    }

    QString getLastName() const { return m_LastName; }
    void setLastName(const QString& lastName) { m_LastName = lastName; }
    QString getFirstName() const { return m_FirstName; }
    void setFirstName(const QString& firstName) { m_FirstName = firstName; }
    QString getEMail() const { return m_EMail; }
    void setEMail(const QString& eMail) { m_EMail = eMail; }
    // The member's rights, CRightMap::ERightFlags bits.
    qint32 getUserType() const { return m_UserType; }
    void setUserType(qint32 userType) { m_UserType = userType; }
    QString getDeviceName() const { return m_DeviceName; }
    void setDeviceName(const QString& deviceName) { m_DeviceName = deviceName; }
    quint32 getDeviceStatus() const { return m_DeviceStatus; }
    void setDeviceStatus(quint32 deviceStatus) { m_DeviceStatus = deviceStatus; }
    QString getRegistrationEMail() const { return m_RegistrationEMail; }
    void setRegistrationEMail(const QString& registrationEMail) { m_RegistrationEMail = registrationEMail; }

protected:
    CEventUserJoined(const CEventUserJoined& other) = default;
    KL_EVENT_FIELDS

    QString m_LastName = QStringLiteral("");
    QString m_FirstName = QStringLiteral("");
    QString m_EMail = QStringLiteral("");
    qint32 m_UserType = 0;
    QString m_DeviceName = QStringLiteral("");
    quint32 m_DeviceStatus = 0;
    QString m_RegistrationEMail = QStringLiteral("");
};
