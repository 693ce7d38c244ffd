#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"

// The base of every event about a member of a space: who the member is here
// (local user id), on the registration server and for all members (global ids).
class CEventsUser : public AEvent
{
    Q_OBJECT

public:
    explicit CEventsUser(QObject* parent = nullptr)
        : AEvent(parent)
    {
    }

    // A group base has no class code: only its subclasses are ever created.
    quint8 getClassType() const override { return refuseGroupClass(); }
    void clearLocalIDs() override;

    qint32 getLocalUserID() const { return locked(m_LocalUserID); }
    void setLocalUserID(qint32 localUserID) { setLocked(m_LocalUserID, localUserID); }
    QString getUserName() const { return locked(m_UserName); }
    void setUserName(const QString& userName) { setLocked(m_UserName, userName); }
    QString getRegServerName() const { return locked(m_RegServerName); }
    void setRegServerName(const QString& regServerName) { setLocked(m_RegServerName, regServerName); }
    QString getGlobalUserId() const { return locked(m_GlobalUserId); }
    void setGlobalUserId(const QString& globalUserId) { setLocked(m_GlobalUserId, globalUserId); }
    QString getGlobalDeviceId() const { return locked(m_GlobalDeviceId); }
    void setGlobalDeviceId(const QString& globalDeviceId) { setLocked(m_GlobalDeviceId, globalDeviceId); }
    qint32 getRegServerUserId() const { return locked(m_RegServerUserId); }
    void setRegServerUserId(qint32 regServerUserId) { setLocked(m_RegServerUserId, regServerUserId); }
    qint32 getRegServerDeviceId() const { return locked(m_RegServerDeviceId); }
    void setRegServerDeviceId(qint32 regServerDeviceId) { setLocked(m_RegServerDeviceId, regServerDeviceId); }

protected:
    CEventsUser(const CEventsUser& other) = default;
    KL_EVENT_FIELDS

    qint32 m_LocalUserID = 0;
    QString m_UserName = QStringLiteral("");
    QString m_RegServerName = QStringLiteral("");
    QString m_GlobalUserId = QStringLiteral("");
    QString m_GlobalDeviceId = QStringLiteral("");
    qint32 m_RegServerUserId = 0;
    qint32 m_RegServerDeviceId = 0;
};
