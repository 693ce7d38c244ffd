#include "dbapi/CDBFileEntryInfo.h"

CDBFileEntryInfo::CDBFileEntryInfo()
    : m_ID(QVariant::UInt)
    , m_SpaceID(QVariant::UInt)
    , m_CreatorID(QVariant::ByteArray)
    , m_CurrentVersionID(QVariant::UInt)
    , m_CurrentVersionInFSID(QVariant::UInt)
    , m_Name(QVariant::String)
    , m_Path(QVariant::String)
    , m_FSID(QVariant::ULongLong)
    , m_GlobalID(QVariant::ByteArray)
    , m_Created(QVariant::Double)
    , m_TrashTime(QVariant::Double)
    , m_Flags(QVariant::UInt)
    , m_NameConfirmed(QVariant::UInt)
    , m_Permissions(QVariant::UInt)
{
    m_FSID.setValue(0);
    m_NameConfirmed.setValue(0);
    m_Permissions.setValue(0);
}

CDBFileEntryInfo::CDBFileEntryInfo(const CDBFileEntryInfo& other)
    : m_ID(other.m_ID)
    , m_SpaceID(other.m_SpaceID)
    , m_CreatorID(other.m_CreatorID)
    , m_CurrentVersionID(other.m_CurrentVersionID)
    , m_CurrentVersionInFSID(other.m_CurrentVersionInFSID)
    , m_Name(other.m_Name)
    , m_Path(other.m_Path)
    , m_FSID(other.m_FSID.toULongLong())
    , m_GlobalID(other.m_GlobalID)
    , m_Created(other.m_Created)
    , m_TrashTime(other.m_TrashTime)
    , m_Flags(other.m_Flags)
    , m_NameConfirmed(other.m_NameConfirmed)
    , m_Permissions(other.m_Permissions.toUInt())
{
}

CDBFileEntryInfo& CDBFileEntryInfo::operator=(const CDBFileEntryInfo& other)
{
    if (this != &other) {
        m_ID = other.m_ID;
        m_SpaceID = other.m_SpaceID;
        m_CreatorID = other.m_CreatorID;
        m_CurrentVersionID = other.m_CurrentVersionID;
        m_CurrentVersionInFSID = other.m_CurrentVersionInFSID;
        m_Name = other.m_Name;
        m_Path = other.m_Path;
        m_FSID = QVariant(other.m_FSID.toULongLong());
        m_GlobalID = other.m_GlobalID;
        m_Created = other.m_Created;
        m_TrashTime = other.m_TrashTime;
        m_Flags = other.m_Flags;
        m_NameConfirmed = other.m_NameConfirmed;
        m_Permissions = QVariant(other.m_Permissions.toUInt());
    }
    return *this;
}

CDBFileEntryInfo::~CDBFileEntryInfo() = default;
