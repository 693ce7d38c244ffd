#include "system/CFSVolumeInformation.h"

#include <QFile>
#include <sys/vfs.h>

#include "threading/logging/createLogStream.h"

int CFSVolumeInformation::driveTypeOfFileSystemType(quint64 fileSystemType)
{
    switch (fileSystemType) {
    case 0x517B: // SMB
    case 0x6969: // NFS
        return eDriveRemote;
    case 0x9660: // ISO 9660
        return eDriveCDRom;
    case 0x9FA2: // USB device file system
        return eDriveRemovable;
    case 0xEF53:     // ext2, ext3, ext4
    case 0x52654973: // ReiserFS
        return eDriveFixed;
    default:
        return eDriveUnknown;
    }
}

quint64 CFSVolumeInformation::serialNumberOf(int low, int high)
{
    return (quint64(quint32(high)) << 32) | quint64(quint32(low));
}

bool CFSVolumeInformation::getVolumeInformationByPath(const QString& path, QString& volumeName,
                                                      QString& fileSystemName, quint64& serialNumber,
                                                      quint32& maxComponentLength, quint32& flags)
{
    volumeName.clear();
    fileSystemName.clear();
    struct statfs64 info;
    const int result = ::statfs64(QFile::encodeName(path).constData(), &info);
    if (result != 0) {
        KL_CRITICAL << "Could not get Filesysteminformation: " << result << QStringLiteral("\"%1\"").arg(path);
        return false;
    }
    const int low = info.f_fsid.__val[0];
    const int high = info.f_fsid.__val[1];
    serialNumber = serialNumberOf(low, high);
    maxComponentLength = quint32(info.f_namelen);
    flags = 0;
    KL_DEBUG << "fsid" << low << high << "serial number" << serialNumber;
    return true;
}

bool CFSVolumeInformation::getDriveTypeByPath(const QString& path, int& driveType)
{
    struct statfs64 info;
    const int result = ::statfs64(QFile::encodeName(path).constData(), &info);
    if (result != 0) {
        KL_CRITICAL << "Could not get Filesysteminformation: " << result;
        return false;
    }
    driveType = driveTypeOfFileSystemType(quint64(info.f_type));
    return true;
}
