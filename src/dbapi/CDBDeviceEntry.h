#pragma once

#include <QVariant>

#include "dbapi/CDBEntry.h"
#include "dbapi/SafeCloneable.h"

// One row of tbl_device: a device of a member. One value per column, each created as a null value of the
// column's type; a read assigns the driver's value, a bind passes it unchanged.
class CDBDeviceEntry : public Policy::SafeCloneable<CDBDeviceEntry, CDBEntry>
{
public:
    CDBDeviceEntry();
    CDBDeviceEntry(const CDBDeviceEntry& other) = default;
    CDBDeviceEntry& operator=(const CDBDeviceEntry& other) = default;
    ~CDBDeviceEntry() override;

    QVariant m_ID;
    QVariant m_SpaceID;
    QVariant m_UserID;
    QVariant m_RegServerDeviceID;
    QVariant m_GlobalID;
    QVariant m_DeviceName;
    QVariant m_LastOnline;
    QVariant m_DeviceStatus;
};
