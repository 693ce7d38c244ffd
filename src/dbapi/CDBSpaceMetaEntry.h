#pragma once

#include <QVariant>

#include "dbapi/CDBEntry.h"
#include "dbapi/SafeCloneable.h"

// One row of tbl_spacemeta: a typed name/value entry of a space. One value per column, each created as a null value of the
// column's type; a read assigns the driver's value, a bind passes it unchanged.
class CDBSpaceMetaEntry : public Policy::SafeCloneable<CDBSpaceMetaEntry, CDBEntry>
{
public:
    CDBSpaceMetaEntry();
    CDBSpaceMetaEntry(const CDBSpaceMetaEntry& other) = default;
    CDBSpaceMetaEntry& operator=(const CDBSpaceMetaEntry& other) = default;
    ~CDBSpaceMetaEntry() override;

    QVariant m_ID;
    QVariant m_SpaceID;
    QVariant m_Name;
    QVariant m_Type;
    QVariant m_Value;
};
