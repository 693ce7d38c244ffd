#pragma once

#include <QString>
#include <QStringList>

#include "ReaderWriter/EventsAndMessages/Events/CEventsUser.h"

// Several meta values of the member at once: entry i of the three parallel lists
// is one (type, name, value).
class CEventUserMetaDataBulk : public CEventsUser
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventUserMetaDataBulk)

    explicit CEventUserMetaDataBulk(QObject* parent = nullptr)
        : CEventsUser(parent)
    {
    }

    QString getGlobalSpaceID() const { return m_GlobalSpaceID; }
    void setGlobalSpaceID(const QString& globalSpaceID) { m_GlobalSpaceID = globalSpaceID; }
    QStringList getTypes() const { return m_Types; }
    QStringList getNames() const { return m_Names; }
    QStringList getValues() const { return m_Values; }
    // Appends one entry to each list; entries may repeat.
    void addMetaData(const QString& type, const QString& name, const QString& value)
    {
        m_Types.append(type);
        m_Names.append(name);
        m_Values.append(value);
    }

protected:
    CEventUserMetaDataBulk(const CEventUserMetaDataBulk& other) = default;
    KL_EVENT_FIELDS

    QString m_GlobalSpaceID = QStringLiteral("");
    QStringList m_Types;
    QStringList m_Names;
    QStringList m_Values;
};
