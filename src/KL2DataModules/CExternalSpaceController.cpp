#include "KL2DataModules/CExternalSpaceController.h"

#include <algorithm>

#include <QMutexLocker>

CExternalSpaceController* CExternalSpaceController::instance()
{
    static CExternalSpaceController controller;
    return &controller;
}

void CExternalSpaceController::setSpace(quint32 spaceID, const TSpaceData& data)
{
    QMutexLocker locker(&m_Mutex);
    m_Spaces.insert(spaceID, data);
}

void CExternalSpaceController::removeSpace(quint32 spaceID)
{
    QMutexLocker locker(&m_Mutex);
    m_Spaces.remove(spaceID);
}

bool CExternalSpaceController::getGlobalIDForSpace(quint32 spaceID, QString& globalID) const
{
    QMutexLocker locker(&m_Mutex);
    const auto it = m_Spaces.constFind(spaceID);
    if (it == m_Spaces.constEnd() || it->globalID.isEmpty()) {
        globalID.clear();
        return false;
    }
    globalID = it->globalID;
    return true;
}

bool CExternalSpaceController::getSpaceNameForSpace(quint32 spaceID, QString& spaceName) const
{
    QMutexLocker locker(&m_Mutex);
    const auto it = m_Spaces.constFind(spaceID);
    spaceName = it == m_Spaces.constEnd() ? QString() : it->spaceName;
    return it != m_Spaces.constEnd();
}

bool CExternalSpaceController::getSpaceRootPathForSpace(quint32 spaceID, QString& rootPath) const
{
    QMutexLocker locker(&m_Mutex);
    const auto it = m_Spaces.constFind(spaceID);
    rootPath = it == m_Spaces.constEnd() ? QString() : it->rootPath;
    return it != m_Spaces.constEnd();
}

bool CExternalSpaceController::getSpaceURLForSpace(quint32 spaceID, QString& url) const
{
    QMutexLocker locker(&m_Mutex);
    const auto it = m_Spaces.constFind(spaceID);
    url = it == m_Spaces.constEnd() ? QString() : it->spaceURL;
    return it != m_Spaces.constEnd() && !url.isEmpty();
}

bool CExternalSpaceController::getSpaceIDByGlobalID(const QString& globalID, quint32& spaceID) const
{
    if (globalID.isEmpty())
        return false;
    QMutexLocker locker(&m_Mutex);
    for (auto it = m_Spaces.constBegin(); it != m_Spaces.constEnd(); ++it) {
        if (it->globalID.compare(globalID, Qt::CaseInsensitive) == 0) {
            spaceID = it.key();
            return true;
        }
    }
    return false;
}

bool CExternalSpaceController::isWebDavSpace(quint32 spaceID) const
{
    QMutexLocker locker(&m_Mutex);
    const auto it = m_Spaces.constFind(spaceID);
    return it != m_Spaces.constEnd() && (it->depotType == 3 || it->depotType == 4);
}

bool CExternalSpaceController::getGlobalDepotIDForSpace(quint32 spaceID, QString& globalDepotID) const
{
    QMutexLocker locker(&m_Mutex);
    const auto it = m_Spaces.constFind(spaceID);
    if (it == m_Spaces.constEnd())
        return false;
    globalDepotID = it->globalDepotID;
    return true;
}

bool CExternalSpaceController::getSpaceKeyForSpace(quint32 spaceID, QByteArray& spaceKey) const
{
    QMutexLocker locker(&m_Mutex);
    const auto it = m_Spaces.constFind(spaceID);
    if (it == m_Spaces.constEnd() || it->spaceKey.isEmpty())
        return false;
    spaceKey = it->spaceKey;
    return true;
}

bool CExternalSpaceController::getDownloadContentForSpace(quint32 spaceID, quint32& downloadContent) const
{
    QMutexLocker locker(&m_Mutex);
    const auto it = m_Spaces.constFind(spaceID);
    if (it == m_Spaces.constEnd())
        return false;
    downloadContent = it->downloadContent;
    return true;
}

bool CExternalSpaceController::getSpaceSyncStateForSpace(quint32 spaceID, quint32& syncState) const
{
    QMutexLocker locker(&m_Mutex);
    const auto it = m_Spaces.constFind(spaceID);
    if (it == m_Spaces.constEnd())
        return false;
    syncState = it->syncState;
    return true;
}

bool CExternalSpaceController::getDeletedForSpace(quint32 spaceID, quint32& deleted) const
{
    QMutexLocker locker(&m_Mutex);
    const auto it = m_Spaces.constFind(spaceID);
    if (it == m_Spaces.constEnd())
        return false;
    deleted = it->deleted ? 1 : 0;
    return true;
}

bool CExternalSpaceController::getSpaceStatusForSpace(quint32 spaceID, int& value) const
{
    QMutexLocker locker(&m_Mutex);
    const auto it = m_Spaces.constFind(spaceID);
    if (it == m_Spaces.constEnd())
        return false;
    value = it->spaceStatus;
    return true;
}

bool CExternalSpaceController::getRestoreIDForSpace(quint32 spaceID, quint64& value) const
{
    QMutexLocker locker(&m_Mutex);
    const auto it = m_Spaces.constFind(spaceID);
    if (it == m_Spaces.constEnd())
        return false;
    value = it->restoreID;
    return true;
}

bool CExternalSpaceController::getVersionCountForSpace(quint32 spaceID, quint32& value) const
{
    QMutexLocker locker(&m_Mutex);
    const auto it = m_Spaces.constFind(spaceID);
    if (it == m_Spaces.constEnd())
        return false;
    value = it->versionCount;
    return true;
}

QSet<quint32> CExternalSpaceController::getExcludedSpaceIDs() const
{
    QMutexLocker locker(&m_Mutex);
    QSet<quint32> excluded;
    for (auto it = m_Spaces.constBegin(); it != m_Spaces.constEnd(); ++it) {
        if (it->spaceError == 5)
            excluded.insert(it.key());
    }
    return excluded;
}

bool CExternalSpaceController::getRightsForSpace(quint32 spaceID, quint32& rights) const
{
    QMutexLocker locker(&m_Mutex);
    const auto it = m_Spaces.constFind(spaceID);
    if (it == m_Spaces.constEnd())
        return false;
    rights = it->rights;
    return true;
}

bool CExternalSpaceController::getActiveSpaces(QList<quint32>& spaceIDs, QStringList& rootPaths,
                                               QStringList& globalIDs) const
{
    QMutexLocker locker(&m_Mutex);
    QList<quint32> ids = m_Spaces.keys();
    std::sort(ids.begin(), ids.end());
    for (const quint32 id : qAsConst(ids)) {
        const TSpaceData& data = m_Spaces[id];
        if (data.deleted || data.disabled || data.spaceError == 5 || data.spaceError == 6)
            continue;
        spaceIDs.append(id);
        rootPaths.append(data.rootPath);
        globalIDs.append(data.globalID);
    }
    return true;
}

QList<quint32> CExternalSpaceController::getAllSpaceIDs() const
{
    QMutexLocker locker(&m_Mutex);
    QList<quint32> ids = m_Spaces.keys();
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool CExternalSpaceController::getTransferEnabledForSpace(quint32 spaceID, bool& transferEnabled) const
{
    QMutexLocker locker(&m_Mutex);
    const auto it = m_Spaces.constFind(spaceID);
    if (it == m_Spaces.constEnd())
        return false;
    transferEnabled = it->transferEnabled;
    return true;
}
