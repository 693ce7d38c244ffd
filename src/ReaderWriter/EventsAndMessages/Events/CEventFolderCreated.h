#pragma once

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"

// A folder was created.
class CEventFolderCreated : public CEventsFile
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventFolderCreated)

    explicit CEventFolderCreated(QObject* parent = nullptr)
        : CEventsFile(parent)
    {
    }

protected:
    CEventFolderCreated(const CEventFolderCreated& other) = default;
    KL_EVENT_FIELDS
};
