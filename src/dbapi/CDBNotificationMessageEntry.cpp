#include "dbapi/CDBNotificationMessageEntry.h"

CDBNotificationMessageEntry::CDBNotificationMessageEntry()
    : m_ID(QVariant(QVariant::UInt))
    , m_SpaceID(QVariant(QVariant::UInt))
    , m_FileID(QVariant(QVariant::UInt))
    , m_VersionID(QVariant(QVariant::UInt))
    , m_Type(QVariant(QVariant::UInt))
    , m_Status(QVariant(QVariant::UInt))
    , m_Created(QVariant(QVariant::DateTime))
    , m_Subject(QVariant(QVariant::String))
    , m_MessageText(QVariant(QVariant::String))
    , m_Receivers(QVariant(QVariant::String))
{
}

CDBNotificationMessageEntry::~CDBNotificationMessageEntry() = default;
