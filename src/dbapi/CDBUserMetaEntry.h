#pragma once

#include <QVariant>

#include "dbapi/CDBEntry.h"
#include "dbapi/SafeCloneable.h"

// One row of tbl_usermeta (the table's own column order is ID, UserID, SpaceID, Type, Name, Value). One value per column, each created as a null value of the
// column's type; a read assigns the driver's value, a bind passes it unchanged.
class CDBUserMetaEntry : public Policy::SafeCloneable<CDBUserMetaEntry, CDBEntry>
{
public:
    CDBUserMetaEntry();
    CDBUserMetaEntry(const CDBUserMetaEntry& other) = default;
    CDBUserMetaEntry& operator=(const CDBUserMetaEntry& other) = default;
    ~CDBUserMetaEntry() override;

    QVariant m_ID;
    QVariant m_SpaceID;
    QVariant m_UserID;
    QVariant m_Type;
    QVariant m_Name;
    QVariant m_Value;
};
