#include "dbapi/CDBParentVersionEntry.h"

CDBParentVersionEntry::CDBParentVersionEntry()
    : m_ID(QVariant(QVariant::UInt))
    , m_SpaceID(QVariant(QVariant::UInt))
    , m_FileID(QVariant(QVariant::UInt))
    , m_VersionID(QVariant(QVariant::UInt))
    , m_ParentID(QVariant(QVariant::UInt))
    , m_Flags(QVariant(QVariant::UInt))
    , m_DisplayParentID(QVariant(QVariant::UInt))
    , m_ClonedVersionID(QVariant(QVariant::UInt))
{
}

CDBParentVersionEntry::~CDBParentVersionEntry() = default;
