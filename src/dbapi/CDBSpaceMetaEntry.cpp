#include "dbapi/CDBSpaceMetaEntry.h"

CDBSpaceMetaEntry::CDBSpaceMetaEntry()
    : m_ID(QVariant(QVariant::UInt))
    , m_SpaceID(QVariant(QVariant::UInt))
    , m_Name(QVariant(QVariant::ByteArray))
    , m_Type(QVariant(QVariant::ByteArray))
    , m_Value(QVariant(QVariant::String))
{
}

CDBSpaceMetaEntry::~CDBSpaceMetaEntry() = default;
