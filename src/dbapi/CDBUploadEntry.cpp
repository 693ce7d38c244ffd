#include "dbapi/CDBUploadEntry.h"

CDBUploadEntry::CDBUploadEntry()
    : m_ID(QVariant(QVariant::UInt))
    , m_SpaceID(QVariant(QVariant::UInt))
    , m_Type(QVariant(QVariant::UInt))
    , m_Status(QVariant(QVariant::UInt))
    , m_Created(QVariant(QVariant::DateTime))
    , m_Position(QVariant(QVariant::ULongLong))
    , m_Flags(QVariant(QVariant::UInt))
    , m_EventCount(QVariant(QVariant::UInt))
    , m_ParentGlobalID(QVariant(QVariant::ByteArray))
    , m_File(QVariant(QVariant::ByteArray))
{
}

CDBUploadEntry::~CDBUploadEntry() = default;
