#pragma once

#include <QString>
#include <QtGlobal>

// The Linux part of the observer of space root folders. Linux offers nothing
// to observe them with, so the observer keeps its own table of spaces: adding
// and removing are accepted, and a root path is never refreshed from here.
class CFSSpaceObserverLinuxPrivate
{
public:
    CFSSpaceObserverLinuxPrivate() = default;
    virtual ~CFSSpaceObserverLinuxPrivate() = default;

    virtual bool addSpace(quint32 spaceID, const QString& rootPath);
    virtual bool removeSpace(quint32 spaceID);
    // False: the observer keeps the root path it has.
    virtual bool refreshSpaceRootPath(quint32 spaceID, QString& rootPath);
};
