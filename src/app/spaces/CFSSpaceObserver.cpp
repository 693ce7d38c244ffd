#include "app/spaces/CFSSpaceObserver.h"

#include <QReadLocker>
#include <QWriteLocker>

#include "dbapi/CDBAPI.h"
#include "dbapi/CDBConnection.h"
#include "fsFilter/CFSFilter.h"
#include "fsFilter/CFileSystemFilter.h"
#include "fsapi/CFSOperations.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"


CFSSpaceObserver::CFSSpaceObserver()
    : QObject(nullptr)
    , m_FileSystemFilter(CFileSystemFilter::instance())
{
}

CFSSpaceObserver::~CFSSpaceObserver()
{
    delete m_DBAPI;
    m_DBAPI = nullptr;
    delete m_FSOperations;
    m_FSOperations = nullptr;
    delete m_TestPrivate;
    m_FileSystemFilter = nullptr;
    m_SpaceRootPaths.clear();
}

QObject* CFSSpaceObserver::getQObject()
{
    return this;
}

IFSOperations* CFSSpaceObserver::getFSOperations()
{
    QMutexLocker locker(&m_CreationMutex);
    if (!m_FSOperations)
        m_FSOperations = new CFSOperations();
    return m_FSOperations;
}

void CFSSpaceObserver::setFSOperations(IFSOperations* operations)
{
    QWriteLocker lock(&m_Lock);
    QMutexLocker locker(&m_CreationMutex);
    delete m_FSOperations;
    m_FSOperations = operations;
}

void CFSSpaceObserver::setPlatformPart(CFSSpaceObserverLinuxPrivate* platformPart)
{
    QWriteLocker lock(&m_Lock);
    delete m_TestPrivate;
    m_TestPrivate = platformPart;
}

CFSSpaceObserverLinuxPrivate& CFSSpaceObserver::platformPart()
{
    return m_TestPrivate ? *m_TestPrivate : m_Private;
}

CDBAPI* CFSSpaceObserver::getDBAPI()
{
    if (!m_DBAPI)
        m_DBAPI = new CDBAPI(CDBConnection::currentThreadConnectionName(), QString());
    return m_DBAPI;
}

bool CFSSpaceObserver::addSpace(quint32 spaceID, const QString& rootPath)
{
    KL_DEBUG << "addSpace" << spaceID << quoted(rootPath);
    bool result = false;
    QWriteLocker lock(&m_Lock);
    catchAndLog("addSpace", [&]() {
        const auto known = m_SpaceRootPaths.constFind(spaceID);
        if (known != m_SpaceRootPaths.constEnd()) {
            KL_DEBUG << "space" << spaceID << quoted(known.value()) << "already observed ...";
            result = true;
            return;
        }
        for (auto it = m_SpaceRootPaths.constBegin(); it != m_SpaceRootPaths.constEnd(); ++it) {
            if (it.value() == rootPath) {
                KL_DEBUG << "space" << it.key() << quoted(rootPath) << "already observed ...";
                result = true;
                return;
            }
        }
        if (!getFSOperations()->directoryExists(rootPath)) {
            KL_CRITICAL << "space root path does not exist" << quoted(rootPath);
            return;
        }
        if (!platformPart().addSpace(spaceID, rootPath))
            return;
        m_SpaceRootPaths.insert(spaceID, rootPath);
        result = true;
    });
    return result;
}

bool CFSSpaceObserver::removeSpace(quint32 spaceID)
{
    QWriteLocker lock(&m_Lock);
    if (!platformPart().removeSpace(spaceID))
        return false;
    return m_SpaceRootPaths.remove(spaceID) == 1;
}

bool CFSSpaceObserver::getSpaceRootPathByID(quint32 spaceID, QString& rootPath) const
{
    QReadLocker lock(&m_Lock);
    const auto it = m_SpaceRootPaths.constFind(spaceID);
    if (it == m_SpaceRootPaths.constEnd()) {
        KL_CRITICAL << "unknown space" << spaceID;
        return false;
    }
    rootPath = it.value();
    return true;
}

bool CFSSpaceObserver::spaceRootPathExists(quint32 spaceID)
{
    bool result = false;
    QReadLocker lock(&m_Lock);
    catchAndLog("spaceRootPathExists", [&]() {
        const auto it = m_SpaceRootPaths.constFind(spaceID);
        if (it == m_SpaceRootPaths.constEnd()) {
            KL_CRITICAL << "unknown space" << spaceID;
            return;
        }
        if (!getFSOperations()->directoryExists(it.value())) {
            KL_CRITICAL << "space root path does not exist" << quoted(it.value());
            return;
        }
        result = true;
    });
    return result;
}

bool CFSSpaceObserver::spaceRootPathExists(const QString& rootPath)
{
    bool result = false;
    QReadLocker lock(&m_Lock);
    catchAndLog("spaceRootPathExists", [&]() {
        if (!m_SpaceRootPaths.values().contains(rootPath)) {
            KL_CRITICAL << "unknown space" << quoted(rootPath);
            return;
        }
        if (!getFSOperations()->directoryExists(rootPath)) {
            KL_CRITICAL << "space root path does not exist" << quoted(rootPath);
            return;
        }
        result = true;
    });
    return result;
}

bool CFSSpaceObserver::isValidSpaceRootPath(const QString& rootPath) const
{
    // Plain prefixes on purpose: a root that merely begins like another one
    // is refused too, so that no two spaces can ever share a file.
    for (const QString& stored : m_SpaceRootPaths) {
        if (stored.startsWith(rootPath) || rootPath.startsWith(stored))
            return false;
    }
    return true;
}

bool CFSSpaceObserver::storeRootPath(quint32 spaceID, const QString& rootPath, CDBAPI* dbapi)
{
    const auto write = [&](CDBAPI* api) {
        return catchAndLog("setSpaceRootPath", [&]() { api->setSpaceRootPath(spaceID, rootPath); });
    };
    if (dbapi && write(dbapi))
        return true;
    if (write(getDBAPI()))
        return true;
    // A connection that failed is not trusted again; the next use makes a new one.
    delete m_DBAPI;
    m_DBAPI = nullptr;
    return false;
}

bool CFSSpaceObserver::refreshLocked(quint32 spaceID, const QString& oldRootPath, QString& rootPath, CDBAPI* dbapi)
{
    if (!platformPart().refreshSpaceRootPath(spaceID, rootPath)) {
        KL_CRITICAL << "SpaceRootPath could not be retrieved for space" << spaceID;
        return false;
    }
    if (!isValidSpaceRootPath(rootPath)) {
        emit invalidSpaceRootPath(spaceID, rootPath);
        return false;
    }
    if (!storeRootPath(spaceID, rootPath, dbapi))
        return false;
    m_SpaceRootPaths.insert(spaceID, rootPath);
    if (m_FileSystemFilter) {
        if (CFSFilter* filter = m_FileSystemFilter->getSpaceFilter(spaceID))
            filter->setSpaceRootPath(rootPath);
    }
    emit spaceRootPathChanged(spaceID, rootPath, oldRootPath);
    return true;
}

bool CFSSpaceObserver::refreshSpaceRootPath(quint32 spaceID, QString& rootPath, CDBAPI* dbapi)
{
    bool result = false;
    QWriteLocker lock(&m_Lock);
    catchAndLog("refreshSpaceRootPath", [&]() {
        const auto it = m_SpaceRootPaths.constFind(spaceID);
        if (it == m_SpaceRootPaths.constEnd()) {
            KL_CRITICAL << "unknown space ..." << spaceID;
            return;
        }
        const QString oldRootPath = it.value();
        result = refreshLocked(spaceID, oldRootPath, rootPath, dbapi);
    });
    return result;
}

bool CFSSpaceObserver::refreshSpaceRootPath(const QString& oldRootPath, QString& newRootPath, CDBAPI* dbapi)
{
    bool result = false;
    QWriteLocker lock(&m_Lock);
    catchAndLog("refreshSpaceRootPath", [&]() {
        for (auto it = m_SpaceRootPaths.constBegin(); it != m_SpaceRootPaths.constEnd(); ++it) {
            if (it.value() == oldRootPath) {
                result = refreshLocked(it.key(), oldRootPath, newRootPath, dbapi);
                return;
            }
        }
        KL_CRITICAL << "unknown space ..." << quoted(oldRootPath);
    });
    return result;
}

bool CFSSpaceObserver::registerSpaceObserverNotificationConsumer(ISpaceObserverNotificationConsumer* consumer)
{
    KL_DEBUG << "registerSpaceObserverNotificationConsumer";
    if (!consumer)
        return false;
    return connectConsumer(consumer);
}

bool CFSSpaceObserver::unregisterSpaceObserverNotificationConsumer(ISpaceObserverNotificationConsumer* consumer)
{
    if (!consumer)
        return false;
    disconnectConsumer(consumer);
    return true;
}
