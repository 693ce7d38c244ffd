#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "KL2DataModules/CRightMap.h"

// The questions about spaces that the module supervisor asks of the space
// model. Each single-value getter is false when the model holds no such space.
class ISpaceQuery
{
public:
    virtual ~ISpaceQuery() = default;

    virtual QList<quint32> getAllSpaceIDs() = 0;
    // Appends the parallel lists of the active spaces' ids, root paths and global ids.
    virtual bool getActiveSpaces(QList<quint32>& spaceIDs, QStringList& rootPaths, QStringList& globalIDs) = 0;
    virtual bool getSpaceRootPathForSpace(quint32 spaceID, QString& rootPath) = 0;
    virtual bool getGlobalIDForSpace(quint32 spaceID, QString& globalID) = 0;
    virtual bool getRightsForSpace(quint32 spaceID, CRightMap::ERightFlags& rights) = 0;
    virtual bool getSpaceSyncStateForSpace(quint32 spaceID, quint32& syncState) = 0;
    virtual bool getDeletedForSpace(quint32 spaceID, quint32& deleted) = 0;
};
