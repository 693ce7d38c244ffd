#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsSpace.h"

// The space was deleted on the server; for the history on this machine only, never
// created from a stream.
class CEventSpaceDeleteSpace : public CEventsSpace
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventSpaceDeleteSpace)

    explicit CEventSpaceDeleteSpace(QObject* parent = nullptr)
        : CEventsSpace(parent)
    {
    }

    QString getMessage() const { return m_Message; }
    void setMessage(const QString& message) { m_Message = message; }
    QString getUserName() const { return m_UserName; }
    void setUserName(const QString& userName) { m_UserName = userName; }

protected:
    CEventSpaceDeleteSpace(const CEventSpaceDeleteSpace& other) = default;
    KL_EVENT_FIELDS

    QString m_Message = QStringLiteral("");
    QString m_UserName = QStringLiteral("");
};
