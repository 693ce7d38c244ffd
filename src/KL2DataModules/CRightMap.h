#pragma once

#include <QMetaType>
#include <QtGlobal>

// A member's rights in a space: bits of a 32-bit value; all rights are 2047.
class CRightMap
{
public:
    enum ERightFlags : quint32
    {
        eNoRights = 0,
        eShowMembers = 1,
        eInviteMembers = 2,
        eDeleteMembers = 4,
        eChangeRights = 8,
        eRenameSpace = 16,
        eDeleteSpace = 32,
        ePublishVersion = 64,
        eDeleteFileFinally = 128,
        eRight256 = 256,
        eRestoreFile = 512,
        eFileChange = 1024,
        eAllRights = 2047
    };
};

Q_DECLARE_METATYPE(CRightMap::ERightFlags)
