#pragma once

#include "ReaderWriter/EventsAndMessages/Events/CEventsUser.h"

// The member in the base fields leaves the space.
class CEventUserLeaves : public CEventsUser
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventUserLeaves)

    explicit CEventUserLeaves(QObject* parent = nullptr)
        : CEventsUser(parent)
    {
    }

    // The member also deletes the space's folder on its own disk.
    bool isDeleteLocaly() const { return m_DeleteLocaly; }
    void setDeleteLocaly(bool deleteLocaly) { m_DeleteLocaly = deleteLocaly; }

protected:
    CEventUserLeaves(const CEventUserLeaves& other) = default;
    KL_EVENT_FIELDS

    bool m_DeleteLocaly = false;
};
