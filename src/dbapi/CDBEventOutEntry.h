#pragma once

#include <QVariant>

#include "dbapi/CDBEntry.h"
#include "dbapi/SafeCloneable.h"

// One row of tbl_eventout: an outgoing event waiting for the message builder. One value per column, each created as a null value of the
// column's type; a read assigns the driver's value, a bind passes it unchanged.
class CDBEventOutEntry : public Policy::SafeCloneable<CDBEventOutEntry, CDBEntry>
{
public:
    CDBEventOutEntry();
    // The copy rebuilds some values in their column's type (see the source).
    CDBEventOutEntry(const CDBEventOutEntry& other);
    CDBEventOutEntry& operator=(const CDBEventOutEntry& other);
    ~CDBEventOutEntry() override;

    QVariant m_ID;
    QVariant m_SpaceID;
    QVariant m_EventStatus;
    QVariant m_Event;
};
