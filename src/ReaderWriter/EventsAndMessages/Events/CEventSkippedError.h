#pragma once

#include "ReaderWriter/EventsAndMessages/Events/CEventsError.h"

// The synchronizer skipped an incoming event.
class CEventSkippedError : public CEventsError
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventSkippedError)

    explicit CEventSkippedError(QObject* parent = nullptr)
        : CEventsError(parent)
    {
    }

protected:
    CEventSkippedError(const CEventSkippedError& other) = default;
};
