#pragma once

#include <QVariant>

#include "dbapi/CDBFileEntryInfo.h"

// A file as the local socket API reports it: the file row and the global IDs
// of its current version, of its version in the file system and of its space.
class CDBApiFileEntryInfo : public CDBFileEntryInfo
{
public:
    CDBApiFileEntryInfo() = default;
    CDBApiFileEntryInfo(const CDBApiFileEntryInfo& other);
    CDBApiFileEntryInfo& operator=(const CDBApiFileEntryInfo& other);
    ~CDBApiFileEntryInfo() = default;

    QVariant m_CurrentVersionGlobalID;     // alias "CurrentVersionGlobalID"
    QVariant m_CurrentVersionInFSGlobalID; // alias "CurrentVersionInFSID"
    QVariant m_GlobalSpaceID;              // alias "GlobalSpaceID"
};
