#pragma once

#include "ReaderWriter/EventsAndMessages/Events/CEventDownloadFinished.h"

// An upload reached the depot (a version's blob, or a message file with the
// versions it announces); for the history only.
class CEventUploadFinished : public CEventDownloadFinished
{
public:
    KL_EVENT_CLASS(CEventUploadFinished)

    explicit CEventUploadFinished(QObject* parent = nullptr)
        : CEventDownloadFinished(parent)
    {
    }

protected:
    CEventUploadFinished(const CEventUploadFinished& other) = default;
};
