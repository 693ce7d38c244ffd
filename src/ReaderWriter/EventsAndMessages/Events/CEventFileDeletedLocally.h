#pragma once

#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeletedFinally.h"

// The content of a file is removed from this machine only; never sent to other members.
class CEventFileDeletedLocally : public CEventFileDeletedFinally
{
public:
    KL_EVENT_CLASS(CEventFileDeletedLocally)

    explicit CEventFileDeletedLocally(QObject* parent = nullptr)
        : CEventFileDeletedFinally(parent)
    {
    }

protected:
    CEventFileDeletedLocally(const CEventFileDeletedLocally& other) = default;
};
