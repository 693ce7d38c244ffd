#pragma once

#include <QVariant>

#include "dbapi/CDBEntry.h"
#include "dbapi/SafeCloneable.h"

// One row of tbl_version. One value per column, each created as a null value of the
// column's type; a read assigns the driver's value, a bind passes it unchanged.
class CDBVersionEntry : public Policy::SafeCloneable<CDBVersionEntry, CDBEntry>
{
public:
    CDBVersionEntry();
    // The copy rebuilds some values in their column's type (see the source).
    CDBVersionEntry(const CDBVersionEntry& other);
    CDBVersionEntry& operator=(const CDBVersionEntry& other);
    ~CDBVersionEntry() override;
    // "Version: ID=... GlobalID=... File=... Flags=... Size=... Number=... Created=... Creator=...
    // AddedToSpace=... Hash=...", with the flag names spelled out.
    QString toString() const override;

    QVariant m_ID;
    QVariant m_SpaceID;
    QVariant m_FileID;
    QVariant m_CreatorID;
    QVariant m_GlobalID;
    QVariant m_Created;
    QVariant m_TrashTime;
    QVariant m_Size;
    QVariant m_ArchiveSize;
    QVariant m_VersionNo;
    QVariant m_Flags;
    QVariant m_AddedToSpace;
    QVariant m_Fingerprint;
    QVariant m_ArchiveFingerprint;
    QVariant m_ArchiveTime;
    QVariant m_DeleterID;
};
