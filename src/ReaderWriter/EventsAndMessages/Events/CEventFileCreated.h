#pragma once

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"

// A file was created. Also the base of the version events and of the
// version-choice events.
class CEventFileCreated : public CEventsFile
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventFileCreated)

    explicit CEventFileCreated(QObject* parent = nullptr)
        : CEventsFile(parent)
    {
    }

    // The content of the version is in this machine's archive.
    bool isArchived() const { return m_Archived; }
    void setArchived(bool archived) { m_Archived = archived; }

protected:
    CEventFileCreated(const CEventFileCreated& other) = default;
    KL_EVENT_FIELDS

    bool m_Archived = false;
};
