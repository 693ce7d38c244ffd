#include "dbapi/CDBVersionMetaEntry.h"

CDBVersionMetaEntry::CDBVersionMetaEntry()
    : m_ID(QVariant(QVariant::UInt))
    , m_SpaceID(QVariant(QVariant::UInt))
    , m_VersionID(QVariant(QVariant::UInt))
    , m_FileID(QVariant(QVariant::UInt))
    , m_Type(QVariant(QVariant::ByteArray))
    , m_Name(QVariant(QVariant::ByteArray))
    , m_Value(QVariant(QVariant::String))
    , m_Created(QVariant(QVariant::Double))
    , m_CreatorID(QVariant(QVariant::ByteArray))
    , m_GlobalID(QVariant(QVariant::ByteArray))
{
}

CDBVersionMetaEntry::~CDBVersionMetaEntry() = default;
