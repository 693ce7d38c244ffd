#pragma once

#include "ReaderWriter/EventsAndMessages/Events/CEventsSpace.h"

// The space is to be brought to a newer format version.
class CEventSpaceUpdateVersion : public CEventsSpace
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventSpaceUpdateVersion)

    explicit CEventSpaceUpdateVersion(QObject* parent = nullptr)
        : CEventsSpace(parent)
    {
    }

    qint32 getSpaceVersion() const { return m_SpaceVersion; }
    void setSpaceVersion(qint32 spaceVersion) { m_SpaceVersion = spaceVersion; }

protected:
    CEventSpaceUpdateVersion(const CEventSpaceUpdateVersion& other) = default;
    KL_EVENT_FIELDS

    qint32 m_SpaceVersion = 0;
};
