#pragma once

#include <QString>
#include <QtGlobal>

#include "fsapi/CFSOperations.h"

// The portable file-system front end together with the identity read that the
// archive jobs, the watcher and the rule engine need of it: every caller of
// these Parts reaches the file system through this one type.
class CFSLayerOperations : public CFSOperations
{
public:
    CFSLayerOperations() = default;

    // Writes the identity of the entry at the path (the inode number; a
    // symbolic link is examined itself, not followed) and returns true; the out
    // value is untouched otherwise (one critical line).
    bool getFSID(const QString& path, quint64& fsID);
};
