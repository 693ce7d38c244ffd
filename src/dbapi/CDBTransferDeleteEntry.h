#pragma once

#include <QByteArray>
#include <QDateTime>

#include "dbapi/CDBEntry.h"
#include "dbapi/SafeCloneable.h"

// One row of tbl_transferdelete: a blob on the server that is to be deleted.
class CDBTransferDeleteEntry : public Policy::SafeCloneable<CDBTransferDeleteEntry, CDBEntry>
{
public:
    CDBTransferDeleteEntry() = default;
    CDBTransferDeleteEntry(const CDBTransferDeleteEntry& other) = default;
    CDBTransferDeleteEntry& operator=(const CDBTransferDeleteEntry& other) = default;
    ~CDBTransferDeleteEntry() override;

    quint32 m_ID = 0;
    quint32 m_SpaceID = 0;
    QDateTime m_Created;
    QByteArray m_GlobalID; // read as text, kept as its UTF-8 bytes
    quint32 m_Status = 0;
    quint32 m_Flags = 0;
};
