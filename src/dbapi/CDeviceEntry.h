#pragma once

#include <QString>
#include <QtGlobal>

#include "dbapi/CFileTreeEntry.h"

// One device of a member (a tbl_device row).
class CDeviceEntry : public CFileTreeEntry
{
public:
    QString toString() const override;
    quint32 id() const override { return m_ID; }

    quint32 getID() const { return m_ID; }
    void setID(quint32 value) { m_ID = value; }
    quint32 getSpaceID() const { return m_SpaceID; }
    void setSpaceID(quint32 value) { m_SpaceID = value; }
    quint32 getUserID() const { return m_UserID; }
    void setUserID(quint32 value) { m_UserID = value; }
    quint32 getRegServerDeviceID() const { return m_RegServerDeviceID; }
    void setRegServerDeviceID(quint32 value) { m_RegServerDeviceID = value; }
    QString getGlobalID() const { return m_GlobalID; }
    void setGlobalID(const QString& value) { m_GlobalID = value; }
    QString getDeviceName() const { return m_DeviceName; }
    void setDeviceName(const QString& value) { m_DeviceName = value; }
    double getLastOnline() const { return m_LastOnline; }
    void setLastOnline(double value) { m_LastOnline = value; }
    quint32 getDeviceStatus() const { return m_DeviceStatus; }
    void setDeviceStatus(quint32 value) { m_DeviceStatus = value; }

private:
    quint32 m_ID = 0;
    quint32 m_SpaceID = 0;
    quint32 m_UserID = 0;
    quint32 m_RegServerDeviceID = 0;
    QString m_GlobalID;
    QString m_DeviceName;
    double m_LastOnline = 0;
    quint32 m_DeviceStatus = 0;
};
