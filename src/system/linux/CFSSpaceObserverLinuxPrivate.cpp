#include "system/linux/CFSSpaceObserverLinuxPrivate.h"

bool CFSSpaceObserverLinuxPrivate::addSpace(quint32 /*spaceID*/, const QString& /*rootPath*/)
{
    return true;
}

bool CFSSpaceObserverLinuxPrivate::removeSpace(quint32 /*spaceID*/)
{
    return true;
}

bool CFSSpaceObserverLinuxPrivate::refreshSpaceRootPath(quint32 /*spaceID*/, QString& /*rootPath*/)
{
    return false;
}
