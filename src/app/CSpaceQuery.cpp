#include "app/CSpaceQuery.h"

#include "KL2DataModules/CExternalSpaceController.h"

QList<quint32> CSpaceQuery::getAllSpaceIDs()
{
    return CExternalSpaceController::instance()->getAllSpaceIDs();
}

bool CSpaceQuery::getActiveSpaces(QList<quint32>& spaceIDs, QStringList& rootPaths, QStringList& globalIDs)
{
    return CExternalSpaceController::instance()->getActiveSpaces(spaceIDs, rootPaths, globalIDs);
}

bool CSpaceQuery::getSpaceRootPathForSpace(quint32 spaceID, QString& rootPath)
{
    return CExternalSpaceController::instance()->getSpaceRootPathForSpace(spaceID, rootPath);
}

bool CSpaceQuery::getGlobalIDForSpace(quint32 spaceID, QString& globalID)
{
    return CExternalSpaceController::instance()->getGlobalIDForSpace(spaceID, globalID);
}

bool CSpaceQuery::getRightsForSpace(quint32 spaceID, CRightMap::ERightFlags& rights)
{
    quint32 value = 0;
    const bool known = CExternalSpaceController::instance()->getRightsForSpace(spaceID, value);
    rights = CRightMap::ERightFlags(value);
    return known;
}

bool CSpaceQuery::getSpaceSyncStateForSpace(quint32 spaceID, quint32& syncState)
{
    return CExternalSpaceController::instance()->getSpaceSyncStateForSpace(spaceID, syncState);
}

bool CSpaceQuery::getDeletedForSpace(quint32 spaceID, quint32& deleted)
{
    return CExternalSpaceController::instance()->getDeletedForSpace(spaceID, deleted);
}
