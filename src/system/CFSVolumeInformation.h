#pragma once

#include <QString>
#include <QtGlobal>

// Which file system holds a path and on what kind of drive it lies.
class CFSVolumeInformation
{
public:
    enum TDriveType
    {
        eDriveUnknown = 0,
        eDriveRemovable = 2,
        eDriveFixed = 3,
        eDriveRemote = 4,
        eDriveCDRom = 5
    };

    // Both names stay empty on Linux; the serial number is the file-system id.
    static bool getVolumeInformationByPath(const QString& path, QString& volumeName, QString& fileSystemName,
                                           quint64& serialNumber, quint32& maxComponentLength, quint32& flags);
    static bool getDriveTypeByPath(const QString& path, int& driveType);

    // The drive kind of a file-system type magic number.
    static int driveTypeOfFileSystemType(quint64 fileSystemType);
    // The serial number of the two words of a file-system id: first word low.
    static quint64 serialNumberOf(int low, int high);
};
