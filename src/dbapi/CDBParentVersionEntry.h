#pragma once

#include <QVariant>

#include "dbapi/CDBEntry.h"
#include "dbapi/SafeCloneable.h"

// One row of tbl_parentversion: a link from a version to one of its parents. One value per column, each created as a null value of the
// column's type; a read assigns the driver's value, a bind passes it unchanged.
class CDBParentVersionEntry : public Policy::SafeCloneable<CDBParentVersionEntry, CDBEntry>
{
public:
    CDBParentVersionEntry();
    CDBParentVersionEntry(const CDBParentVersionEntry& other) = default;
    CDBParentVersionEntry& operator=(const CDBParentVersionEntry& other) = default;
    ~CDBParentVersionEntry() override;

    QVariant m_ID;
    QVariant m_SpaceID;
    QVariant m_FileID;
    QVariant m_VersionID;
    QVariant m_ParentID;
    QVariant m_Flags;
    QVariant m_DisplayParentID;
    QVariant m_ClonedVersionID;
};
