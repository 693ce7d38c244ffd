#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsUser.h"

// A member joined the space with one of its devices. An empty one also serves the
// reader/writer as the notice that all its threads are ready.
class CEventUserJoined : public CEventsUser
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 13;
    static constexpr int kVersion = 1001;

    explicit CEventUserJoined(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventUserJoined* clone() const override;

    QString getLastName() const;
    void setLastName(const QString& lastName);
    QString getFirstName() const;
    void setFirstName(const QString& firstName);
    QString getEMail() const;
    void setEMail(const QString& eMail);
    // The member's rights, CRightMap::ERightFlags bits.
    qint32 getUserType() const;
    void setUserType(qint32 userType);
    QString getDeviceName() const;
    void setDeviceName(const QString& deviceName);
    quint32 getDeviceStatus() const;
    void setDeviceStatus(quint32 deviceStatus);
    QString getRegistrationEMail() const;
    void setRegistrationEMail(const QString& registrationEMail);

protected:
    CEventUserJoined(const CEventUserJoined& other);

    QString m_LastName = QStringLiteral("");
    QString m_FirstName = QStringLiteral("");
    QString m_EMail = QStringLiteral("");
    qint32 m_UserType = 0;
    QString m_DeviceName = QStringLiteral("");
    quint32 m_DeviceStatus = 0;
    QString m_RegistrationEMail = QStringLiteral("");
};
