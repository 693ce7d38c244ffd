#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// One installation's mark on a space folder: which device and which space
// use the folder, the installation's own id of the space, and the volume the
// folder lay on when the cookie was written.
class CSpaceCookie
{
public:
    enum TPlatform
    {
        eWindows = 0,
        eMac = 1,
        eLinux = 2,
        eUnix = 3
    };

    enum TDriveType
    {
        eUnknown = 0,
        eFixed = 1,
        eRemovable = 2
    };

    CSpaceCookie();
    virtual ~CSpaceCookie();
    CSpaceCookie(const CSpaceCookie&) = default;
    CSpaceCookie& operator=(const CSpaceCookie&) = default;

    quint32 getID() const { return m_ID; }
    void setID(quint32 id) { m_ID = id; }
    quint32 getMajorVersion() const { return m_MajorVersion; }
    void setMajorVersion(quint32 version) { m_MajorVersion = version; }
    quint32 getMinorVersion() const { return m_MinorVersion; }
    void setMinorVersion(quint32 version) { m_MinorVersion = version; }
    QDateTime getCreated() const { return m_Created; }
    void setCreated(const QDateTime& created) { m_Created = created; }
    TPlatform getPlatform() const { return m_Platform; }
    void setPlatform(TPlatform platform) { m_Platform = platform; }
    QString getGlobalDeviceID() const { return m_GlobalDeviceID; }
    void setGlobalDeviceID(const QString& id) { m_GlobalDeviceID = id; }
    QString getGlobalSpaceID() const { return m_GlobalSpaceID; }
    void setGlobalSpaceID(const QString& id) { m_GlobalSpaceID = id; }
    quint64 getSerialNumber() const { return m_SerialNumber; }
    void setSerialNumber(quint64 serialNumber) { m_SerialNumber = serialNumber; }
    TDriveType getDriveType() const { return m_DriveType; }
    void setDriveType(TDriveType driveType) { m_DriveType = driveType; }
    QString getFileSystem() const { return m_FileSystem; }
    void setFileSystem(const QString& fileSystem) { m_FileSystem = fileSystem; }

private:
    quint32 m_ID = 0;
    quint32 m_MajorVersion = 2;
    quint32 m_MinorVersion = 0;
    QDateTime m_Created;
    TPlatform m_Platform = eLinux;
    QString m_GlobalDeviceID;
    QString m_GlobalSpaceID;
    quint64 m_SerialNumber = 0;
    TDriveType m_DriveType = eUnknown;
    QString m_FileSystem;
};
