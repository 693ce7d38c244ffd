#include "dbapi/CDBUserEntry.h"

CDBUserEntry::CDBUserEntry()
    : m_ID(QVariant(QVariant::UInt))
    , m_SpaceID(QVariant(QVariant::UInt))
    , m_UserName(QVariant(QVariant::String))
    , m_RegServerName(QVariant(QVariant::String))
    , m_RegServerUserID(QVariant(QVariant::UInt))
    , m_GlobalID(QVariant(QVariant::ByteArray))
    , m_UserType(QVariant(QVariant::UInt))
    , m_UserStatus(QVariant(QVariant::UInt))
{
}

CDBUserEntry::~CDBUserEntry() = default;
