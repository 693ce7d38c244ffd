#include "dbapi/CDBUserMetaEntry.h"

CDBUserMetaEntry::CDBUserMetaEntry()
    : m_ID(QVariant(QVariant::UInt))
    , m_SpaceID(QVariant(QVariant::UInt))
    , m_UserID(QVariant(QVariant::UInt))
    , m_Type(QVariant(QVariant::String))
    , m_Name(QVariant(QVariant::String))
    , m_Value(QVariant(QVariant::String))
{
}

CDBUserMetaEntry::~CDBUserMetaEntry() = default;
