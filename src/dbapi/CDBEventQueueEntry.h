#pragma once

#include <QVariant>

#include "dbapi/CDBEntry.h"

// One row of an event queue (tbl_eventin, tbl_eventout): the columns both
// queues have. One value per column, each created as a null value of the
// column's type; a read assigns the driver's value, a bind passes it unchanged.
class CDBEventQueueEntry : public CDBEntry
{
public:
    ~CDBEventQueueEntry() override = 0;

    QVariant m_ID;
    QVariant m_SpaceID;
    QVariant m_EventStatus;
    QVariant m_Event;

protected:
    CDBEventQueueEntry();
    // The copy rebuilds every value in its column's type.
    CDBEventQueueEntry(const CDBEventQueueEntry& other);
    CDBEventQueueEntry& operator=(const CDBEventQueueEntry& other);
};
