#pragma once

#include <QVariant>

#include "dbapi/CDBEntry.h"
#include "dbapi/SafeCloneable.h"

// One row of tbl_transferout, the upload queue. One value per column, each created as a null value of the
// column's type; a read assigns the driver's value, a bind passes it unchanged.
class CDBUploadEntry : public Policy::SafeCloneable<CDBUploadEntry, CDBEntry>
{
public:
    CDBUploadEntry();
    CDBUploadEntry(const CDBUploadEntry& other) = default;
    CDBUploadEntry& operator=(const CDBUploadEntry& other) = default;
    ~CDBUploadEntry() override;

    QVariant m_ID;
    QVariant m_SpaceID;
    QVariant m_Type;
    QVariant m_Status;
    QVariant m_Created;
    QVariant m_Position;
    QVariant m_Flags;
    QVariant m_EventCount;
    QVariant m_ParentGlobalID;
    QVariant m_File;
};
