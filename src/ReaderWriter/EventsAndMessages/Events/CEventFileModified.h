#pragma once

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"

// A file was modified. Nothing here makes one; it is read and passed on like the others.
class CEventFileModified : public CEventsFile
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventFileModified)

    explicit CEventFileModified(QObject* parent = nullptr)
        : CEventsFile(parent)
    {
    }

protected:
    CEventFileModified(const CEventFileModified& other) = default;
    KL_EVENT_FIELDS
};
