#pragma once

#include <QDateTime>

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"

// A file was moved to the space's trash.
class CEventFileDeleted : public CEventsFile
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventFileDeleted)

    explicit CEventFileDeleted(QObject* parent = nullptr)
        : CEventsFile(parent)
    {
    }

    QDateTime getDeleteTimeStamp() const { return locked(m_DeleteTimeStamp); }
    void setDeleteTimeStamp(const QDateTime& deleteTimeStamp) { setLocked(m_DeleteTimeStamp, deleteTimeStamp); }

protected:
    CEventFileDeleted(const CEventFileDeleted& other) = default;
    KL_EVENT_FIELDS

    QDateTime m_DeleteTimeStamp;
};
