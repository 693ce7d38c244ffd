#include "dbapi/CDBHistoryEntry.h"

CDBHistoryEntry::CDBHistoryEntry(const CDBHistoryEntry& other)
    : Policy::SafeCloneable<CDBHistoryEntry, CDBEntry>(other)
    , m_ID(other.m_ID)
    , m_SpaceID(other.m_SpaceID)
    , m_CreatorID(other.m_CreatorID)
    , m_Type(other.m_Type)
    , m_CreationTime(other.m_CreationTime)
    , m_Flags(other.m_Flags)
    , m_FileID(other.m_FileID)
    , m_VersionID(other.m_VersionID)
    , m_MsgTxt(other.m_MsgTxt)
    , m_LocalName(other.m_LocalName)
    , m_UserName(other.m_UserName)
{
    copyMetaEntries(other.m_MetaEntries);
}

CDBHistoryEntry& CDBHistoryEntry::operator=(const CDBHistoryEntry& other)
{
    if (this == &other)
        return *this;
    m_ID = other.m_ID;
    m_SpaceID = other.m_SpaceID;
    m_CreatorID = other.m_CreatorID;
    m_Type = other.m_Type;
    m_CreationTime = other.m_CreationTime;
    m_Flags = other.m_Flags;
    m_FileID = other.m_FileID;
    m_VersionID = other.m_VersionID;
    m_MsgTxt = other.m_MsgTxt;
    m_LocalName = other.m_LocalName;
    m_UserName = other.m_UserName;
    deleteMetaEntries();
    copyMetaEntries(other.m_MetaEntries);
    return *this;
}

CDBHistoryEntry::~CDBHistoryEntry()
{
    deleteMetaEntries();
}

void CDBHistoryEntry::copyMetaEntries(const QList<CDBHistoryMetaEntry*>& entries)
{
    for (const CDBHistoryMetaEntry* entry : entries) {
        if (entry)
            m_MetaEntries.append(new CDBHistoryMetaEntry(*entry));
    }
}

void CDBHistoryEntry::deleteMetaEntries()
{
    qDeleteAll(m_MetaEntries);
    m_MetaEntries.clear();
}
