#pragma once

#include "dbapi/CDBEventQueueEntry.h"
#include "dbapi/SafeCloneable.h"

// One row of tbl_eventin: an incoming event waiting for the synchronizer.
class CDBEventInEntry : public Policy::SafeCloneable<CDBEventInEntry, CDBEventQueueEntry>
{
public:
    CDBEventInEntry() = default;
    CDBEventInEntry(const CDBEventInEntry& other) = default;
    CDBEventInEntry& operator=(const CDBEventInEntry& other) = default;
    ~CDBEventInEntry() override = default;
};
