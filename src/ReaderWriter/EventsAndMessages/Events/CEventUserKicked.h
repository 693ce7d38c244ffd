#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsUser.h"

// The member in the base fields removed another member from the space.
class CEventUserKicked : public CEventsUser
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventUserKicked)

    explicit CEventUserKicked(QObject* parent = nullptr)
        : CEventsUser(parent)
    {
    }

    QString getToKickUserName() const { return m_ToKickUserName; }
    void setToKickUserName(const QString& toKickUserName) { m_ToKickUserName = toKickUserName; }
    QString getToKickUserRegServer() const { return m_ToKickUserRegServer; }
    void setToKickUserRegServer(const QString& toKickUserRegServer) { m_ToKickUserRegServer = toKickUserRegServer; }
    QString getToKickUserId() const { return m_ToKickUserId; }
    void setToKickUserId(const QString& toKickUserId) { m_ToKickUserId = toKickUserId; }

protected:
    CEventUserKicked(const CEventUserKicked& other) = default;
    KL_EVENT_FIELDS

    QString m_ToKickUserName = QStringLiteral("");
    QString m_ToKickUserRegServer = QStringLiteral("");
    QString m_ToKickUserId = QStringLiteral("");
};
