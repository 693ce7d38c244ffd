#pragma once

#include "core/ISpaceQuery.h"

// The module supervisor's questions about spaces, answered by the
// process-wide space query object.
class CSpaceQuery : public ISpaceQuery
{
public:
    QList<quint32> getAllSpaceIDs() override;
    bool getActiveSpaces(QList<quint32>& spaceIDs, QStringList& rootPaths, QStringList& globalIDs) override;
    bool getSpaceRootPathForSpace(quint32 spaceID, QString& rootPath) override;
    bool getGlobalIDForSpace(quint32 spaceID, QString& globalID) override;
    bool getRightsForSpace(quint32 spaceID, CRightMap::ERightFlags& rights) override;
    bool getSpaceSyncStateForSpace(quint32 spaceID, quint32& syncState) override;
    bool getDeletedForSpace(quint32 spaceID, quint32& deleted) override;
};
