#include "watcher/CFSWatcher.h"

#include <QFileInfo>
#include <QMutexLocker>

#include "archiver/CArchiveJob.h"
#include "fsFilter/CFSFilter.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"
#include "watcher/CFSLayerFilters.h"
#include "watcher/CFSLayerPaths.h"
#include "watcher/CFSNotification.h"

namespace
{
constexpr quint32 kCreatorWatcher = 2;
constexpr qint32 kModeNotifications = 0;
constexpr qint32 kModeArchiveJobs = 1;
constexpr quint32 kDefaultOptions = 255;
// An entry whose metadata changed this much before the event existed already.
constexpr qint64 kMovedInMarginMs = 10;

bool sameChange(const CFSNotification& a, const CFSNotification& b)
{
    return a.m_Type == b.m_Type && a.m_SpaceID == b.m_SpaceID && a.m_FSID == b.m_FSID &&
           a.m_NewFSID == b.m_NewFSID && a.m_Path == b.m_Path && a.m_Name == b.m_Name &&
           a.m_NewPath == b.m_NewPath && a.m_NewName == b.m_NewName;
}
} // namespace

CFSWatcher::CFSWatcher(QObject* parent, CWatcher* watcher)
    : QObject(parent)
    , m_Watcher(watcher)
    , m_SpaceFilter(nullptr)
    , m_CachedNotification(nullptr)
{
    m_Settings.m_Options = kDefaultOptions;
    KL_DEBUG;
}

CFSWatcher::CFSWatcher(QObject* parent, CWatcher* watcher, const CWatcherSettings& settings)
    : QObject(parent)
    , m_Watcher(watcher)
    , m_Settings(settings)
    , m_SpaceFilter(CFSLayerFilters::getSpaceFilter(settings.m_SpaceID))
    , m_CachedNotification(nullptr)
{
    KL_DEBUG << quoted(m_Settings.m_WatchPath);
}

CFSWatcher::~CFSWatcher()
{
    KL_DEBUG;
    disconnect();
    m_SpaceFilter = nullptr;
    IGuardedEmit::releaseConnection(m_CachedNotification);
    m_CachedNotification = nullptr;
}

QObject* CFSWatcher::getQObject()
{
    return this;
}

bool CFSWatcher::connectConsumer(IFSNotificationConsumer* consumer)
{
    QMutexLocker lock(&m_EmitMutex);
    return IFSNotificationProducer::connectConsumer(consumer);
}

bool CFSWatcher::disconnectConsumer(IFSNotificationConsumer* consumer)
{
    QMutexLocker lock(&m_EmitMutex);
    return IFSNotificationProducer::disconnectConsumer(consumer);
}

bool CFSWatcher::connectConsumer(IArchiveJobConsumer* consumer)
{
    QMutexLocker lock(&m_EmitMutex);
    return IArchiveJobProducer::connectConsumer(consumer);
}

bool CFSWatcher::disconnectConsumer(IArchiveJobConsumer* consumer)
{
    QMutexLocker lock(&m_EmitMutex);
    return IArchiveJobProducer::disconnectConsumer(consumer);
}

void CFSWatcher::setWatcherSettings(const CWatcherSettings& settings)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    m_Settings = settings;
    m_SpaceFilter = CFSLayerFilters::getSpaceFilter(m_Settings.m_SpaceID);
}

void CFSWatcher::startWatching()
{
    KL_DEBUG << "entering startWatching() ..." << quoted(getWatchPath());
    catchAndLog(CFailureLog("runObservation").describedBelow().withUnmarkedUnknown(), [this] { runObservation(); });
    KL_DEBUG << "leaving startWatching() ..." << quoted(getWatchPath());
}

void CFSWatcher::stopWatching()
{
    KL_DEBUG << "entering stopWatching() ...";
    stopObservation();
    KL_DEBUG << "leaving stopWatching() ...";
}

bool CFSWatcher::canWatch()
{
    return true;
}

void CFSWatcher::releaseResources()
{
    m_SpaceFilter = nullptr;
    cleanUpObservation();
}

bool CFSWatcher::isExcludedForWatcher(const QString& path, const QString& name, bool isDirectory) const
{
    if (!m_SpaceFilter)
        return false;
    qint32 type = 0;
    return CFSLayerFilters::isExcluded(m_SpaceFilter, CFSFilter::eWatcher, path, name, isDirectory, type);
}

bool CFSWatcher::isMovedIn(const CFSNotification& notification) const
{
    const QString path =
        CFSLayerPaths::toSlashSeparators(getWatchPath() + notification.m_Path + notification.m_Name, false);
    QFileInfo entry(path);
    entry.setCaching(false);
    // The birth time is not kept here: the last change of the entry's metadata
    // stands for its creation, as it always did on Linux.
    const QDateTime changed = entry.metadataChangeTime().toUTC();
    return changed.isValid() && changed < notification.m_TimeStamp.toUTC().addMSecs(-kMovedInMarginMs);
}

bool CFSWatcher::preoptimize(CFSNotification* notification)
{
    CFSNotification* cached = m_CachedNotification;
    if (!cached) {
        if (!notification)
            return false;
        if (notification->m_Type == CFSNotification::eCreateDirectory && m_SpaceFilter &&
            !isExcludedForWatcher(notification->m_Path, notification->m_Name, true) && isMovedIn(*notification)) {
            notification->m_Type = CFSNotification::eCreateMovedDirectory;
            KL_WARNING << "found eCreateMovedDirectory !!!";
        }
        m_CachedNotification = notification;
        return false;
    }
    if (!notification)
        return false;
    if (sameChange(*cached, *notification)) {
        KL_DEBUG << "found equal:" << quoted(cached->toString()) << quoted(notification->toString());
        IGuardedEmit::releaseConnection(cached);
        m_CachedNotification = notification;
        return true;
    }
    const bool differentFolders = cached->m_Path != notification->m_Path;
    if (differentFolders && cached->m_Type == CFSNotification::eDeleteDirectory &&
        notification->m_Type == CFSNotification::eCreateDirectory && mergeMove(cached, notification, true))
        return true;
    if (differentFolders && cached->m_Type == CFSNotification::eDeleteFile &&
        notification->m_Type == CFSNotification::eCreateFile && mergeMove(cached, notification, false))
        return true;
    m_CachedNotification = nullptr;
    signalNotification(cached);
    m_CachedNotification = notification;
    return false;
}

bool CFSWatcher::mergeMove(CFSNotification* cached, CFSNotification* created, bool directory)
{
    QString parent;
    QString oldBase;
    QString oldSuffix;
    QString newBase;
    QString newSuffix;
    const bool oldSplit = CFSLayerPaths::splitPath(cached->m_Name, parent, oldBase, oldSuffix, false, true);
    const bool newSplit = CFSLayerPaths::splitPath(created->m_Name, parent, newBase, newSuffix, false, true);
    const bool renamed = oldSplit && newSplit && (oldBase != newBase || oldSuffix != newSuffix);
    const bool sameName = cached->m_Name == created->m_Name;
    if (!(sameName || renamed) || !isMovedIn(*created))
        return false;

    CFSNotification::TNotificationType type;
    if (directory)
        type = renamed ? CFSNotification::eMoveAndRenameDirectory : CFSNotification::eMoveDirectory;
    else
        type = renamed ? CFSNotification::eMoveAndRenameFile : CFSNotification::eMoveFile;
    CFSNotification* merged = new CFSNotification(type, cached->m_Path, cached->m_Name, created->m_SpaceID,
                                                  created->m_FSID, created->m_TimeStamp);
    merged->m_NewFSID = 0;
    merged->setNewPath(created->m_Path);
    merged->m_NewName = created->m_Name;
    KL_DEBUG << "found:" << quoted(merged->toString());
    IGuardedEmit::releaseConnection(cached);
    m_CachedNotification = nullptr;
    IGuardedEmit::releaseConnection(created);
    signalNotification(merged);
    return true;
}

void CFSWatcher::flushCache()
{
    if (!m_CachedNotification)
        return;
    CFSNotification* cached = m_CachedNotification;
    m_CachedNotification = nullptr;
    KL_DEBUG << quoted(cached->toString());
    signalNotification(cached);
}

void CFSWatcher::signalNotification(CFSNotification* notification)
{
    if (!notification) {
        KL_CRITICAL << "can not emit notification ...";
        return;
    }
    const qint32 type = notification->m_Type;
    if (type == CFSNotification::eInvalid) {
        KL_CRITICAL << "Invalid notification received ..." << quoted(notification->toString());
        IGuardedEmit::releaseConnection(notification);
        return;
    }
    if (type == CFSNotification::eModifyDirectory || type < 0 || type > CFSNotification::eMoveAndRenameFile) {
        KL_CRITICAL << "Unknown notification received ..." << quoted(notification->toString());
        IGuardedEmit::releaseConnection(notification);
        return;
    }

    if (m_SpaceFilter) {
        const bool directory = type <= CFSNotification::eMoveAndRenameDirectory;
        const CFSNotification& n = *notification;
        bool excluded = false;
        switch (type) {
        case CFSNotification::eRenameDirectory:
        case CFSNotification::eRenameFile:
            excluded = isExcludedForWatcher(n.m_Path, n.m_NewName, directory) ||
                       isExcludedForWatcher(n.m_Path, n.m_Name, directory);
            break;
        case CFSNotification::eMoveDirectory:
        case CFSNotification::eMoveFile:
            excluded = isExcludedForWatcher(n.m_Path, n.m_Name, directory) ||
                       isExcludedForWatcher(n.m_NewPath, n.m_Name, directory);
            break;
        case CFSNotification::eMoveAndRenameDirectory:
        case CFSNotification::eMoveAndRenameFile:
            excluded = isExcludedForWatcher(n.m_Path, n.m_Name, directory) ||
                       isExcludedForWatcher(n.m_NewPath, n.m_NewName, directory);
            break;
        default:
            excluded = isExcludedForWatcher(n.m_Path, n.m_Name, directory);
            break;
        }
        if (excluded) {
            IGuardedEmit::releaseConnection(notification);
            return;
        }
    }

    if (m_Settings.m_Mode == kModeNotifications) {
        KL_DEBUG << "emitting:" << quoted(notification->toString());
        emitNotification(notification);
        return;
    }
    if (m_Settings.m_Mode == kModeArchiveJobs) {
        CArchiveJob* job = makeArchiveJob(*notification);
        KL_DEBUG << quoted(notification->toString());
        emitArchiveJob(job);
        IGuardedEmit::releaseConnection(notification);
        return;
    }
    IGuardedEmit::releaseConnection(notification);
}

CArchiveJob* CFSWatcher::makeArchiveJob(const CFSNotification& n) const
{
    const quint32 space = m_Settings.m_SpaceID;
    const quint64 id = quint64(n.m_FSID);
    switch (n.m_Type) {
    case CFSNotification::eCreateDirectory:
        return CArchiveJob::createDirectoryJob(space, id, kCreatorWatcher, n.m_Path, n.m_Name, n.m_TimeStamp);
    case CFSNotification::eCreateMovedDirectory:
        KL_WARNING << "found directory moved into space ..."
                   << "Content of directory has to be scanned to get properly archived !!!";
        return CArchiveJob::createCreateMovedDirectoryJob(space, id, kCreatorWatcher, n.m_Path, n.m_Name,
                                                          n.m_TimeStamp);
    case CFSNotification::eDeleteDirectory:
        return CArchiveJob::createDeleteDirectoryJob(space, id, kCreatorWatcher, n.m_Path, n.m_Name, n.m_TimeStamp);
    case CFSNotification::eRenameDirectory:
        return CArchiveJob::createRenameDirectoryJob(space, id, kCreatorWatcher, n.m_Path, n.m_Name, n.m_NewName);
    case CFSNotification::eMoveDirectory:
        return CArchiveJob::createMoveDirectoryJob(space, id, kCreatorWatcher, n.m_Path, n.m_NewPath, n.m_Name);
    case CFSNotification::eMoveAndRenameDirectory:
        return CArchiveJob::createMoveAndRenameDirectoryJob(space, id, kCreatorWatcher, n.m_Path, n.m_NewPath,
                                                            n.m_Name, n.m_NewName);
    case CFSNotification::eCreateFile:
        return CArchiveJob::createFileJob(space, id, kCreatorWatcher, n.m_Path, n.m_Name, n.m_TimeStamp, -1);
    case CFSNotification::eModifyFile:
        return CArchiveJob::createModifyFileJob(space, id, kCreatorWatcher, n.m_Path, n.m_Name, id, -1,
                                                n.m_TimeStamp);
    case CFSNotification::eDeleteFile:
        return CArchiveJob::createDeleteFileJob(space, id, kCreatorWatcher, n.m_Path, n.m_Name, n.m_TimeStamp);
    case CFSNotification::eRenameFile:
        return CArchiveJob::createRenameFileJob(space, id, kCreatorWatcher, n.m_Path, n.m_Name, n.m_NewName);
    case CFSNotification::eMoveFile:
        return CArchiveJob::createMoveFileJob(space, id, kCreatorWatcher, n.m_Path, n.m_NewPath, n.m_Name);
    default:
        return CArchiveJob::createMoveAndRenameFileJob(space, id, kCreatorWatcher, n.m_Path, n.m_NewPath, n.m_Name,
                                                       n.m_NewName);
    }
}

void CFSWatcher::emitNotification(CFSNotification* notification)
{
    {
        QMutexLocker lock(&m_EmitMutex);
        CFSNotification* copy = notification->clone();
        copy->addConnections(receivers(SIGNAL(newFSNotification(CFSNotification*))));
        emit newFSNotification(copy);
        IGuardedEmit::releaseConnection(copy);
    }
    IGuardedEmit::releaseConnection(notification);
}

void CFSWatcher::emitArchiveJob(CArchiveJob* job)
{
    {
        QMutexLocker lock(&m_EmitMutex);
        CArchiveJob* copy = job->clone();
        copy->addConnections(receivers(SIGNAL(newArchiveJob(CArchiveJob*))));
        emit newArchiveJob(copy);
        IGuardedEmit::releaseConnection(copy);
    }
    IGuardedEmit::releaseConnection(job);
}
