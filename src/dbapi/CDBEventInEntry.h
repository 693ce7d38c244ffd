#pragma once

#include <QVariant>

#include "dbapi/CDBEntry.h"
#include "dbapi/SafeCloneable.h"

// One row of tbl_eventin: an incoming event waiting for the synchronizer. One value per column, each created as a null value of the
// column's type; a read assigns the driver's value, a bind passes it unchanged.
class CDBEventInEntry : public Policy::SafeCloneable<CDBEventInEntry, CDBEntry>
{
public:
    CDBEventInEntry();
    // The copy rebuilds some values in their column's type (see the source).
    CDBEventInEntry(const CDBEventInEntry& other);
    CDBEventInEntry& operator=(const CDBEventInEntry& other);
    ~CDBEventInEntry() override;

    QVariant m_ID;
    QVariant m_SpaceID;
    QVariant m_EventStatus;
    QVariant m_Event;
};
