#include "dbapi/CDBDeviceEntry.h"

CDBDeviceEntry::CDBDeviceEntry()
    : m_ID(QVariant(QVariant::UInt))
    , m_SpaceID(QVariant(QVariant::UInt))
    , m_UserID(QVariant(QVariant::UInt))
    , m_RegServerDeviceID(QVariant(QVariant::UInt))
    , m_GlobalID(QVariant(QVariant::ByteArray))
    , m_DeviceName(QVariant(QVariant::String))
    , m_LastOnline(QVariant(QVariant::Double))
    , m_DeviceStatus(QVariant(QVariant::UInt))
{
}

CDBDeviceEntry::~CDBDeviceEntry() = default;
