#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsUser.h"

// A member of the space gets new rights; targetUserId is the member's local id on
// the client that made the event, globalTargetUserId its global user id.
class CEventUserRightsChanged : public CEventsUser
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventUserRightsChanged)

    explicit CEventUserRightsChanged(QObject* parent = nullptr)
        : CEventsUser(parent)
    {
    }

    qint32 getNewRights() const { return m_NewRights; }
    void setNewRights(qint32 newRights) { m_NewRights = newRights; }
    quint32 getTargetUserId() const { return m_TargetUserId; }
    void setTargetUserId(quint32 targetUserId) { m_TargetUserId = targetUserId; }
    QString getGlobalTargetUserId() const { return m_GlobalTargetUserId; }
    void setGlobalTargetUserId(const QString& globalTargetUserId) { m_GlobalTargetUserId = globalTargetUserId; }

protected:
    CEventUserRightsChanged(const CEventUserRightsChanged& other) = default;
    KL_EVENT_FIELDS

    qint32 m_NewRights = 0;
    quint32 m_TargetUserId = 0;
    QString m_GlobalTargetUserId = QStringLiteral("");
};
