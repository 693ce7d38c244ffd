#include "CStandInSpaceQuery.h"

void CStandInSpaceQuery::setSpace(quint32 spaceID, const TSpace& space)
{
    QMutexLocker lock(&m_Mutex);
    m_Spaces.insert(spaceID, space);
}

void CStandInSpaceQuery::removeSpace(quint32 spaceID)
{
    QMutexLocker lock(&m_Mutex);
    m_Spaces.remove(spaceID);
}

CStandInSpaceQuery::TSpace& CStandInSpaceQuery::space(quint32 spaceID)
{
    QMutexLocker lock(&m_Mutex);
    return m_Spaces[spaceID];
}

void CStandInSpaceQuery::setFailing(bool failing)
{
    QMutexLocker lock(&m_Mutex);
    m_Failing = failing;
}

void CStandInSpaceQuery::clear()
{
    QMutexLocker lock(&m_Mutex);
    m_Spaces.clear();
    m_Failing = false;
}

QList<quint32> CStandInSpaceQuery::getAllSpaceIDs()
{
    QMutexLocker lock(&m_Mutex);
    return m_Failing ? QList<quint32>() : m_Spaces.keys();
}

bool CStandInSpaceQuery::getActiveSpaces(QList<quint32>& spaceIDs, QStringList& rootPaths, QStringList& globalIDs)
{
    QMutexLocker lock(&m_Mutex);
    if (m_Failing)
        return false;
    for (auto it = m_Spaces.constBegin(); it != m_Spaces.constEnd(); ++it) {
        if (!it->active)
            continue;
        spaceIDs << it.key();
        rootPaths << it->rootPath;
        globalIDs << it->globalID;
    }
    return true;
}

bool CStandInSpaceQuery::getSpaceRootPathForSpace(quint32 spaceID, QString& rootPath)
{
    QMutexLocker lock(&m_Mutex);
    const auto it = m_Spaces.constFind(spaceID);
    if (m_Failing || it == m_Spaces.constEnd() || !it->hasRootPath) {
        rootPath.clear();
        return false;
    }
    rootPath = it->rootPath;
    return true;
}

bool CStandInSpaceQuery::getGlobalIDForSpace(quint32 spaceID, QString& globalID)
{
    QMutexLocker lock(&m_Mutex);
    const auto it = m_Spaces.constFind(spaceID);
    if (m_Failing || it == m_Spaces.constEnd()) {
        globalID.clear();
        return false;
    }
    globalID = it->globalID;
    return true;
}

bool CStandInSpaceQuery::getRightsForSpace(quint32 spaceID, CRightMap::ERightFlags& rights)
{
    QMutexLocker lock(&m_Mutex);
    const auto it = m_Spaces.constFind(spaceID);
    if (m_Failing || it == m_Spaces.constEnd()) {
        rights = CRightMap::ERightFlags(0);
        return false;
    }
    rights = CRightMap::ERightFlags(it->rights);
    return true;
}

bool CStandInSpaceQuery::getSpaceSyncStateForSpace(quint32 spaceID, quint32& syncState)
{
    QMutexLocker lock(&m_Mutex);
    const auto it = m_Spaces.constFind(spaceID);
    if (m_Failing || it == m_Spaces.constEnd() || !it->hasSyncState)
        return false;
    syncState = it->syncState;
    return true;
}

bool CStandInSpaceQuery::getDeletedForSpace(quint32 spaceID, quint32& deleted)
{
    QMutexLocker lock(&m_Mutex);
    const auto it = m_Spaces.constFind(spaceID);
    if (m_Failing || it == m_Spaces.constEnd())
        return false;
    deleted = it->deleted;
    return true;
}
