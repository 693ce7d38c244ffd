#pragma once

#include <QByteArray>

#include "dbapi/CDBEntry.h"
#include "dbapi/SafeCloneable.h"

// One row of tbl_transferload, the download queue.
class CDBDownloadEntry : public Policy::SafeCloneable<CDBDownloadEntry, CDBEntry>
{
public:
    CDBDownloadEntry() = default;
    CDBDownloadEntry(const CDBDownloadEntry& other) = default;
    CDBDownloadEntry& operator=(const CDBDownloadEntry& other) = default;
    ~CDBDownloadEntry() override;

    quint32 m_SpaceID = 0;
    QByteArray m_GlobalID; // read as text, kept as its UTF-8 bytes
    QByteArray m_FileName; // read as text, kept as its UTF-8 bytes
    quint64 m_Size = 0;
};
