// Spaces switched on and off in the modules: activation and joining, ignore
// and read-only, the root-folder reports, the watchers and the scans.

#include "IniFile/CIniFileSettings.h"
#include "KL2Interfaces/CModuleTypes.h"
#include "core/CWatchDog.h"
#include "core/IArchiverModule.h"
#include "core/IFileSystemFilterModule.h"
#include "core/IRuleEngineModule.h"
#include "core/IScannerModule.h"
#include "core/ISpaceObserverModule.h"
#include "core/ISpaceQuery.h"
#include "core/ISynchronizerModule.h"
#include "core/IWatcherModule.h"
#include "threading/logging/createLogStream.h"

namespace
{
// Everything but the watcher, whose bit comes with its own "started" report.
constexpr quint32 kActivatedModules = CModuleTypes::eScanner | CModuleTypes::eArchiver |
                                      CModuleTypes::eSynchronizer | CModuleTypes::eRuleEngine |
                                      CModuleTypes::eRuleEngineTrigger | CModuleTypes::eReaderWriter |
                                      CModuleTypes::eSocketApi;
constexpr int kJoining = 32;
constexpr quint32 kWatcherOptions = 51;
constexpr qint32 kWatcherModeRuleEngine = 0;

QString withTrailingSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}
} // namespace

void CWatchDog::onActivateSpace(const quint32 spaceID)
{
    bool added = false;
    {
        QMutexLocker guard(&m_SpacesMutex);
        TSpacePointer space = findSpace(spaceID);
        if (!space) {
            space = TSpacePointer::create(spaceID);
            m_Spaces.insert(spaceID, space);
            added = true;
        }
        space->m_Modules |= kActivatedModules & presentModules();
        space->m_State = 0;
    }
    if (added)
        emit doNewSpaceForPolling(spaceID);

    QString rootPath;
    if (lookUpRootPath(spaceID, rootPath)) {
        onStartObservingSpace(spaceID, withTrailingSlash(rootPath));
        createWatcherForSpace(spaceID, QString(), QString(), false);
    } else {
        KL_CRITICAL << "Could not get root for Space " << spaceID;
    }

    {
        QMutexLocker guard(&m_SpacesMutex);
        const TSpacePointer space = findSpace(spaceID);
        const bool active = space && space->isActive(spaceQuery(), presentModules());
        KL_DEBUG << spaceID << (active ? "true" : "false");
    }
    readyCheck(spaceID);
}

void CWatchDog::onTryJoinSpace(const quint32 spaceID)
{
    {
        QMutexLocker guard(&m_SpacesMutex);
        if (!findSpace(spaceID)) {
            const TSpacePointer space = TSpacePointer::create(spaceID);
            space->m_Modules = kActivatedModules & presentModules();
            space->m_State = kJoining;
            m_Spaces.insert(spaceID, space);
        }
    }
    QString rootPath;
    if (lookUpRootPath(spaceID, rootPath))
        onStartObservingSpace(spaceID, withTrailingSlash(rootPath));
    emit doNewSpaceForPolling(spaceID);
}

void CWatchDog::onAddIgnoreSpace(const quint32 spaceID)
{
    KL_DEBUG << "ignore space:" << spaceID;
    if (m_Fsarchiver) {
        m_Fsarchiver->deactivateSpace(spaceID);
        m_Fsarchiver->removeAllJobs(spaceID);
    }
    if (m_Fsscanner)
        m_Fsscanner->deactivateSpace(spaceID);
    if (m_Fssynchronizer) {
        m_Fssynchronizer->deactivateSpace(spaceID);
        m_Fssynchronizer->removeAllJobs(spaceID);
    }
    if (!m_SpaceObserver || !m_SpaceObserver->removeSpace(spaceID)) {
        KL_CRITICAL << "Could not Stop Space-Observer!";
    }
    stopWatcherForSpace(spaceID);
}

void CWatchDog::onRemoveIgnoreSpace(const quint32 spaceID)
{
    KL_DEBUG << "remove ignore space:" << spaceID;
    if (m_Fsarchiver)
        m_Fsarchiver->activateSpace(spaceID);
    if (m_Fsscanner)
        m_Fsscanner->activateSpace(spaceID);
    if (m_Fssynchronizer)
        m_Fssynchronizer->activateSpace(spaceID);
    QString rootPath;
    if (lookUpRootPath(spaceID, rootPath)) {
        onStartObservingSpace(spaceID, rootPath);
    } else {
        KL_CRITICAL << "Could not get rootPath for Space " << spaceID;
    }
    createWatcherForSpace(spaceID, QString(), QString(), false);
}

void CWatchDog::onSetReadOnlySpace(const quint32 spaceID)
{
    KL_DEBUG << "set readonly space:" << spaceID;
    if (m_Fsarchiver) {
        m_Fsarchiver->deactivateSpace(spaceID);
        m_Fsarchiver->removeAllJobs(spaceID);
    }
    if (m_Fsscanner)
        m_Fsscanner->deactivateSpace(spaceID);
    if (m_Fssynchronizer)
        m_Fssynchronizer->addReadOnlySpace(spaceID);
    stopWatcherForSpace(spaceID);
}

void CWatchDog::onUnSetReadOnlySpace(const quint32 spaceID)
{
    KL_DEBUG << "unset readonly space:" << spaceID;
    if (m_Fsarchiver)
        m_Fsarchiver->activateSpace(spaceID);
    if (m_Fsscanner)
        m_Fsscanner->activateSpace(spaceID);
    if (m_Fssynchronizer)
        m_Fssynchronizer->removeReadOnlySpace(spaceID);
    createWatcherForSpace(spaceID, QString(), QString(), false);
}

void CWatchDog::onStartObservingSpace(const quint32 spaceID, const QString rootPath)
{
    if (m_FileSystemFilter)
        m_FileSystemFilter->loadSpaceFilter(spaceID, rootPath);
    if (!m_SpaceObserver) {
        // Without an observer nobody watches the root folder; that alone does
        // not make the space broken.
        KL_DEBUG << "no space observer for Space " << spaceID;
        return;
    }
    if (m_SpaceObserver->addSpace(spaceID, rootPath))
        return;
    KL_CRITICAL << "Could not observe Space " << spaceID << QLatin1Char('"') + rootPath + QLatin1Char('"');
    onSpaceRootPathLost(spaceID, rootPath);
}

void CWatchDog::onSpaceDeleted(const quint32 spaceID)
{
    // A worker that still holds the record's lock keeps the record alive until it unlocks.
    QMutexLocker guard(&m_SpacesMutex);
    m_Spaces.remove(spaceID);
}

void CWatchDog::onSpaceRootPathChanged(const quint32 spaceID, const QString newSpaceRootPath,
                                       const QString oldSpaceRootPath)
{
    stopWatcherForSpace(spaceID);
    QString globalID;
    if (!lookUpGlobalID(spaceID, globalID))
        globalID.clear();
    emit doExecuteScanJob(spaceID, newSpaceRootPath, globalID);
    createWatcherForSpace(spaceID, globalID, newSpaceRootPath, false);
    emit doSpaceRootPathChanged(spaceID, newSpaceRootPath, oldSpaceRootPath);
}

void CWatchDog::onSpaceRootPathLost(const quint32 spaceID, const QString /*lostSpaceRootPath*/)
{
    stopWatcherForSpace(spaceID);
    if (!m_SpaceObserver || !m_SpaceObserver->removeSpace(spaceID)) {
        KL_CRITICAL << "Could not Stop Space-Observer!";
    }
    onAbort(4096, spaceID);
}

void CWatchDog::onInvalidSpaceRootPath(const quint32 spaceID, const QString spaceRootPath)
{
    stopWatcherForSpace(spaceID);
    emit doInvalidSpaceRootPath(spaceID, spaceRootPath);
    onAbort(4096, spaceID);
}

void CWatchDog::stopWatcherForSpace(quint32 spaceID)
{
    if (!m_FsWatcher) {
        KL_DEBUG << "no watcher to stop for Space " << spaceID;
        return;
    }
    IFSNotificationConsumer* consumer = m_RuleEngine ? m_RuleEngine->getFSNotificationConsumer() : nullptr;
    m_FsWatcher->unregisterFSNotificationConsumer(consumer, spaceID);
    m_FsWatcher->shutDownWatcher(spaceID);
    m_FsWatcher->removeWatcher(spaceID);
}

bool CWatchDog::createWatcherForSpace(quint32 spaceID, QString globalID, QString rootPath, bool restart)
{
    CRightMap::ERightFlags rights;
    const bool known = lookUpRights(spaceID, rights);
    if (!(qint32(rights) & CRightMap::eFileChange))
        return known;
    if (globalID.isEmpty() && !lookUpGlobalID(spaceID, globalID))
        globalID.clear();
    if (rootPath.isEmpty() && !lookUpRootPath(spaceID, rootPath))
        rootPath.clear();
    KL_DEBUG << "root path for watch:" << QLatin1Char('"') + rootPath + QLatin1Char('"');
    if (!m_FsWatcher) {
        KL_DEBUG << "no watcher module for Space " << spaceID;
        return false;
    }

    const QList<CWatcherSettings> settings = {CWatcherSettings(spaceID, globalID.toLatin1(), rootPath, rootPath,
                                                               QByteArray(), kWatcherOptions,
                                                               kWatcherModeRuleEngine)};
    const bool added = m_FsWatcher->addWatcher(spaceID, settings);
    // The rule engine is attached before the watcher's thread runs: a
    // receiver attached while the watcher emits could be handed a
    // notification that was not counted for it.
    if (m_RuleEngine) {
        if (!m_FsWatcher->registerFSNotificationConsumer(m_RuleEngine->getFSNotificationConsumer(), spaceID)) {
            KL_CRITICAL << "failed to register FSNotificationConsumer";
        }
    }
    bool result = false;
    if (!restart) {
        if (added)
            result = m_FsWatcher->startUpWatcher(spaceID);
    } else {
        if (!added)
            m_FsWatcher->shutDownWatcher(spaceID);
        result = m_FsWatcher->startUpWatcher(spaceID);
    }
    return result;
}

void CWatchDog::startWatchers()
{
    QList<quint32> ids;
    QStringList roots;
    QStringList globalIDs;
    if (!lookUpActiveSpaces(ids, roots, globalIDs)) {
        KL_CRITICAL << "error retrieving active spaceIDs and roots";
        return;
    }
    for (int index = 0; index < ids.size(); ++index)
        createWatcherForSpace(ids.at(index), globalIDs.at(index), roots.at(index), false);
}

void CWatchDog::onSpaceForScann(const quint32 spaceID)
{
    QString rootPath;
    if (!lookUpRootPath(spaceID, rootPath)) {
        KL_CRITICAL << "Could not get SpacePath for Space " << spaceID;
        return;
    }
    QString globalID;
    if (!lookUpGlobalID(spaceID, globalID)) {
        KL_CRITICAL << "Could not get GlobalID for Space " << spaceID;
        return;
    }
    emit doExecuteScanJob(spaceID, rootPath, globalID);
}

void CWatchDog::scanOnStartUp(const quint32 spaceID)
{
    if (m_ShowSplash == 0)
        return;
    if (CIniFileSettings::instance()->getScanAtStart() == 0)
        return;
    CRightMap::ERightFlags rights;
    if (!lookUpRights(spaceID, rights)) {
        KL_CRITICAL << "failed to get spaceController";
    }
    if (qint32(rights) & CRightMap::eFileChange)
        onSpaceForScann(spaceID);
}

void CWatchDog::onReactiveDelaySyncSpace(const quint32 spaceID)
{
    if (m_Fssynchronizer)
        m_Fssynchronizer->activateSpace(spaceID);
}
