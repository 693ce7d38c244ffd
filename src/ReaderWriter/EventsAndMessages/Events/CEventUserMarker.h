#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsUser.h"

// A join marker: a joining device queues one with a fresh marker id that its space
// row keeps; meeting it again in the log settles the join.
class CEventUserMarker : public CEventsUser
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventUserMarker)

    explicit CEventUserMarker(QObject* parent = nullptr)
        : CEventsUser(parent)
    {
    }

    QString getMarkerGlobalID() const { return m_MarkerGlobalID; }
    void setMarkerGlobalID(const QString& markerGlobalID) { m_MarkerGlobalID = markerGlobalID; }
    qint32 getUserType() const { return m_UserType; }
    void setUserType(qint32 userType) { m_UserType = userType; }

protected:
    CEventUserMarker(const CEventUserMarker& other) = default;
    KL_EVENT_FIELDS

    QString m_MarkerGlobalID = QStringLiteral("");
    qint32 m_UserType = 0;
};
