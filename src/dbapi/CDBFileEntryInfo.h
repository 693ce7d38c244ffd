#pragma once

#include <QVariant>

// One row of tbl_file as a plain value (no base, copied by value). FSID,
// NameConfirmed and Permissions start as the int 0, every other value as a
// null value of its column's type.
class CDBFileEntryInfo
{
public:
    CDBFileEntryInfo();
    CDBFileEntryInfo(const CDBFileEntryInfo& other);
    CDBFileEntryInfo& operator=(const CDBFileEntryInfo& other);
    ~CDBFileEntryInfo();

    QVariant m_ID;
    QVariant m_SpaceID;
    QVariant m_CreatorID;
    QVariant m_CurrentVersionID;
    QVariant m_CurrentVersionInFSID;
    QVariant m_Name;
    QVariant m_Path;
    QVariant m_FSID;
    QVariant m_GlobalID;
    QVariant m_Created;
    QVariant m_TrashTime;
    QVariant m_Flags;
    QVariant m_NameConfirmed;
    QVariant m_Permissions;
};
