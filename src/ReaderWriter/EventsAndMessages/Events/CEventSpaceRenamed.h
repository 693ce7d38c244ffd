#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsSpace.h"

// The space got a new name; only ever read from a stream.
class CEventSpaceRenamed : public CEventsSpace
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventSpaceRenamed)

    explicit CEventSpaceRenamed(QObject* parent = nullptr)
        : CEventsSpace(parent)
    {
    }

    QString getNewSpaceName() const { return m_NewSpaceName; }
    void setNewSpaceName(const QString& newSpaceName) { m_NewSpaceName = newSpaceName; }

protected:
    CEventSpaceRenamed(const CEventSpaceRenamed& other) = default;
    KL_EVENT_FIELDS

    QString m_NewSpaceName = QStringLiteral("");
};
