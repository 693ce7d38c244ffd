#pragma once

#include <QByteArray>
#include <QString>

// The three facts about a space that the archiver and the synchronizer need
// for nearly every job.
class CSpaceData
{
public:
    CSpaceData() = default;
    CSpaceData(const QString& spaceRootPath, const QByteArray& spaceKey, bool isFat32);
    virtual ~CSpaceData() = default;

    QString m_SpaceRootPath;
    QByteArray m_SpaceKey;
    // The root lies on a FAT file system, whose time stamps have a 2 s grain.
    bool m_IsFat32 = false;
};
