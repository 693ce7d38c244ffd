#include "app/spaces/CSpaceDataCache.h"

#include "KL2DataModules/CExternalSpaceController.h"
#include "app/spaces/CFSSpaceObserver.h"
#include "dbapi/CDBAPI.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
bool findRootAgain(quint32 spaceID, QString& spaceRootPath, CDBAPI* dbapi)
{
    CFSSpaceObserver* observer = CFSSpaceObserver::instance();
    if (observer->spaceRootPathExists(spaceID))
        return true;
    KL_WARNING << "lost space root path - searching ..." << spaceID << quoted(spaceRootPath);
    if (observer->refreshSpaceRootPath(spaceID, spaceRootPath, dbapi))
        return true;
    KL_CRITICAL << "failed to find space space root path" << spaceID << quoted(spaceRootPath);
    return false;
}
} // namespace

bool CSpaceDataCache::fill(quint32 spaceID, const char* keyMessage, QString* spaceRootPath, QByteArray* spaceKey,
                           bool* isFat32, CDBAPI* dbapi)
{
    KL_DEBUG << "space data not found in cache for SpaceID:" << spaceID << " - refreshing ...";
    CExternalSpaceController* spaces = CExternalSpaceController::instance();
    QString rootPath;
    if (!spaces->getSpaceRootPathForSpace(spaceID, rootPath)) {
        KL_CRITICAL << "Could not get SpacePath For Space " << spaceID;
        return false;
    }
    if (spaceRootPath)
        *spaceRootPath = rootPath;
    QByteArray key;
    if (!spaces->getSpaceKeyForSpace(spaceID, key)) {
        KL_CRITICAL << keyMessage << spaceID;
        return false;
    }
    if (spaceKey)
        *spaceKey = key;
    if (!findRootAgain(spaceID, rootPath, dbapi))
        return false;
    if (spaceRootPath)
        *spaceRootPath = rootPath;
    bool fat = false;
    QString fileSystemType;
    if (dbapi && dbapi->getSpaceFileSystemType(spaceID, fileSystemType))
        fat = fileSystemType.toUpper().contains(QLatin1String("FAT"));
    if (isFat32)
        *isFat32 = fat;
    m_SpaceData.insert(spaceID, CSpaceData(rootPath, key, fat));
    return true;
}

bool CSpaceDataCache::checkRoot(quint32 spaceID, QString& spaceRootPath, CDBAPI* dbapi)
{
    // The entry keeps the old root: the table never outlives a pass, and the
    // next pass reads the space model, which the refresh has updated.
    return findRootAgain(spaceID, spaceRootPath, dbapi);
}

bool CSpaceDataCache::getSpacePath(quint32 spaceID, QString& spaceRootPath, CDBAPI* dbapi)
{
    const auto it = m_SpaceData.constFind(spaceID);
    if (it == m_SpaceData.constEnd())
        return fill(spaceID, "Could not get SpaceKey for Space", &spaceRootPath, nullptr, nullptr, dbapi);
    spaceRootPath = it->m_SpaceRootPath;
    return checkRoot(spaceID, spaceRootPath, dbapi);
}

bool CSpaceDataCache::getSpaceKey(quint32 spaceID, QByteArray& spaceKey, CDBAPI* dbapi)
{
    const auto it = m_SpaceData.constFind(spaceID);
    if (it == m_SpaceData.constEnd())
        return fill(spaceID, "could not get spacekey for spaceid", nullptr, &spaceKey, nullptr, dbapi);
    spaceKey = it->m_SpaceKey;
    return true;
}

bool CSpaceDataCache::getSpaceData(quint32 spaceID, QString& spaceRootPath, QByteArray& spaceKey, bool& isFat32,
                                   CDBAPI* dbapi)
{
    isFat32 = false;
    const auto it = m_SpaceData.constFind(spaceID);
    if (it == m_SpaceData.constEnd())
        return fill(spaceID, "Could not get SpaceKey for Space", &spaceRootPath, &spaceKey, &isFat32, dbapi);
    spaceRootPath = it->m_SpaceRootPath;
    spaceKey = it->m_SpaceKey;
    isFat32 = it->m_IsFat32;
    return checkRoot(spaceID, spaceRootPath, dbapi);
}

bool CSpaceDataCache::isFat32(quint32 spaceID, bool& isFat32, CDBAPI* dbapi)
{
    isFat32 = false;
    const auto it = m_SpaceData.constFind(spaceID);
    if (it == m_SpaceData.constEnd())
        return fill(spaceID, "could not get spacekey for space", nullptr, nullptr, &isFat32, dbapi);
    isFat32 = it->m_IsFat32;
    return true;
}

void CSpaceDataCache::reset()
{
    KL_DEBUG << "clearing cache ...";
    m_SpaceData = QHash<quint32, CSpaceData>();
}
