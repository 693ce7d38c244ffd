#pragma once

#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"

// One version of a file was deleted: fileId names the version, parentId its file.
class CEventVersionDeleted : public CEventFileDeleted
{
public:
    KL_EVENT_CLASS(CEventVersionDeleted)

    explicit CEventVersionDeleted(QObject* parent = nullptr)
        : CEventFileDeleted(parent)
    {
    }

protected:
    CEventVersionDeleted(const CEventVersionDeleted& other) = default;
};
