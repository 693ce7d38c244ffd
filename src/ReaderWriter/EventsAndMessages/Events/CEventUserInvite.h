#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsUser.h"

// The member in the base fields invited a person; the invited person's data is
// not part of the XML form.
class CEventUserInvite : public CEventsUser
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventUserInvite)

    explicit CEventUserInvite(QObject* parent = nullptr)
        : CEventsUser(parent)
    {
    }

    QString getToInviteUserName() const { return m_ToInviteUserName; }
    void setToInviteUserName(const QString& toInviteUserName) { m_ToInviteUserName = toInviteUserName; }
    qint32 getToInviteRights() const { return m_ToInviteRights; }
    void setToInviteRights(qint32 toInviteRights) { m_ToInviteRights = toInviteRights; }
    QString getToInviteEMail() const { return m_ToInviteEMail; }
    void setToInviteEMail(const QString& toInviteEMail) { m_ToInviteEMail = toInviteEMail; }
    QString getToInviteRegServer() const { return m_ToInviteRegServer; }
    void setToInviteRegServer(const QString& toInviteRegServer) { m_ToInviteRegServer = toInviteRegServer; }

protected:
    CEventUserInvite(const CEventUserInvite& other) = default;
    KL_EVENT_FIELDS

    QString m_ToInviteUserName = QStringLiteral("");
    qint32 m_ToInviteRights = 0;
    QString m_ToInviteEMail = QStringLiteral("");
    QString m_ToInviteRegServer = QStringLiteral("");
};
