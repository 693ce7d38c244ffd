#pragma once

#include <QVariant>

#include "dbapi/CDBEntry.h"
#include "dbapi/SafeCloneable.h"

// One row of tbl_versionmeta: a typed name/value entry of a version. One value per column, each created as a null value of the
// column's type; a read assigns the driver's value, a bind passes it unchanged.
class CDBVersionMetaEntry : public Policy::SafeCloneable<CDBVersionMetaEntry, CDBEntry>
{
public:
    CDBVersionMetaEntry();
    CDBVersionMetaEntry(const CDBVersionMetaEntry& other) = default;
    CDBVersionMetaEntry& operator=(const CDBVersionMetaEntry& other) = default;
    ~CDBVersionMetaEntry() override;

    QVariant m_ID;
    QVariant m_SpaceID;
    QVariant m_VersionID;
    QVariant m_FileID;
    QVariant m_Type;
    QVariant m_Name;
    QVariant m_Value;
    QVariant m_Created;
    QVariant m_CreatorID;
    QVariant m_GlobalID;
};
