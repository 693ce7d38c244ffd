#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsUser.h"

// One meta value of the member in the base fields, in the space named by globalSpaceID.
class CEventUserMetaData : public CEventsUser
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventUserMetaData)

    explicit CEventUserMetaData(QObject* parent = nullptr)
        : CEventsUser(parent)
    {
    }

    QString getGlobalSpaceID() const { return m_GlobalSpaceID; }
    void setGlobalSpaceID(const QString& globalSpaceID) { m_GlobalSpaceID = globalSpaceID; }
    QString getType() const { return m_Type; }
    void setType(const QString& type) { m_Type = type; }
    QString getName() const { return m_Name; }
    void setName(const QString& name) { m_Name = name; }
    QString getValue() const { return m_Value; }
    void setValue(const QString& value) { m_Value = value; }

protected:
    CEventUserMetaData(const CEventUserMetaData& other) = default;
    KL_EVENT_FIELDS

    QString m_GlobalSpaceID = QStringLiteral("");
    QString m_Type = QStringLiteral("");
    QString m_Name = QStringLiteral("");
    QString m_Value = QStringLiteral("");
};
