#include "dbapi/CDBApiFileEntryInfo.h"

CDBApiFileEntryInfo::CDBApiFileEntryInfo(const CDBApiFileEntryInfo& other)
    : CDBFileEntryInfo(other)
    , m_CurrentVersionGlobalID(other.m_CurrentVersionGlobalID.toByteArray())
    , m_CurrentVersionInFSGlobalID(other.m_CurrentVersionInFSGlobalID.toByteArray())
    , m_GlobalSpaceID(other.m_GlobalSpaceID.toByteArray())
{
}

CDBApiFileEntryInfo& CDBApiFileEntryInfo::operator=(const CDBApiFileEntryInfo& other)
{
    if (this != &other) {
        CDBFileEntryInfo::operator=(other);
        m_CurrentVersionGlobalID = QVariant(other.m_CurrentVersionGlobalID.toByteArray());
        m_CurrentVersionInFSGlobalID = QVariant(other.m_CurrentVersionInFSGlobalID.toByteArray());
        m_GlobalSpaceID = QVariant(other.m_GlobalSpaceID.toByteArray());
    }
    return *this;
}
