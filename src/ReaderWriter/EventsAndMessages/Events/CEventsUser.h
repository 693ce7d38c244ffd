#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"

// The base of every event about a member of a space: who the member is here
// (local user id), on the registration server and for all members (global ids).
class CEventsUser : public AEvent
{
    Q_OBJECT

public:
    explicit CEventsUser(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    // A group base has no class code: only its subclasses are ever created.
    quint8 getClassType() const override;
    void clearLocalIDs() override;

    qint32 getLocalUserID() const;
    void setLocalUserID(qint32 localUserID);
    QString getUserName() const;
    void setUserName(const QString& userName);
    QString getRegServerName() const;
    void setRegServerName(const QString& regServerName);
    QString getGlobalUserId() const;
    void setGlobalUserId(const QString& globalUserId);
    QString getGlobalDeviceId() const;
    void setGlobalDeviceId(const QString& globalDeviceId);
    qint32 getRegServerUserId() const;
    void setRegServerUserId(qint32 regServerUserId);
    qint32 getRegServerDeviceId() const;
    void setRegServerDeviceId(qint32 regServerDeviceId);

protected:
    CEventsUser(const CEventsUser& other);

    qint32 m_LocalUserID = 0;
    QString m_UserName = QStringLiteral("");
    QString m_RegServerName = QStringLiteral("");
    QString m_GlobalUserId = QStringLiteral("");
    QString m_GlobalDeviceId = QStringLiteral("");
    qint32 m_RegServerUserId = 0;
    qint32 m_RegServerDeviceId = 0;
};
