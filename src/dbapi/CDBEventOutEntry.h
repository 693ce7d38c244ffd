#pragma once

#include "dbapi/CDBEventQueueEntry.h"
#include "dbapi/SafeCloneable.h"

// One row of tbl_eventout: an outgoing event waiting for the message builder.
class CDBEventOutEntry : public Policy::SafeCloneable<CDBEventOutEntry, CDBEventQueueEntry>
{
public:
    CDBEventOutEntry() = default;
    CDBEventOutEntry(const CDBEventOutEntry& other) = default;
    CDBEventOutEntry& operator=(const CDBEventOutEntry& other) = default;
    ~CDBEventOutEntry() override = default;
};
