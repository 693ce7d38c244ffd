// How the inotify watcher reads one batch of events: the place of each event
// in the space, the pairing of move halves by cookie, the watch table kept in
// step with the directories, and the synchronizer's own moves through the
// exchange folders and the name "~", which are not reported.

#include <QDateTime>
#include <algorithm>
#include <limits>
#include <sys/inotify.h>

#include "fsFilter/CFSFilter.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"
#include "threading/threads/CBasicThread.h"
#include "watcher/CFSLayerFilters.h"
#include "watcher/CFSLayerPaths.h"
#include "watcher/CFSNotification.h"
#include "watcher/CFSWatcherLinux.h"

namespace
{
constexpr quint32 kModify = IN_MODIFY;
constexpr quint32 kCreate = IN_CREATE;
constexpr quint32 kDelete = IN_DELETE;
constexpr quint32 kCreateDir = IN_CREATE | IN_ISDIR;
constexpr quint32 kDeleteDir = IN_DELETE | IN_ISDIR;
constexpr quint32 kMovedFrom = IN_MOVED_FROM;
constexpr quint32 kMovedTo = IN_MOVED_TO;
constexpr quint32 kMovedFromDir = IN_MOVED_FROM | IN_ISDIR;
constexpr quint32 kMovedToDir = IN_MOVED_TO | IN_ISDIR;
static_assert(kCreateDir == 0x40000100 && kMovedFromDir == 0x40000040, "event masks");

const QString kSyncerTemporaryName = QStringLiteral("~");
} // namespace

bool CFSWatcherLinux::splitRelative(const QString& relativePath, QString& parent, QString& name) const
{
    return CFSLayerPaths::splitPath(relativePath, parent, name, false, true);
}

bool CFSWatcherLinux::isExcluded(const QString& parent, const QString& name, bool isDirectory) const
{
    CFSFilter* filter = getSpaceFilter();
    if (!filter)
        return false;
    qint32 type = 0;
    return CFSLayerFilters::isExcluded(filter, CFSFilter::eWatcher, parent, name, isDirectory, type);
}

bool CFSWatcherLinux::takeEvent(const QString& relativePath, bool isDirectory, bool exchange, QString& parent,
                                QString& name) const
{
    if (!splitRelative(relativePath, parent, name)) {
        KL_CRITICAL << "Could not split Path: " << quoted(relativePath);
        return false;
    }
    return !isExcluded(parent, name, isDirectory) && !exchange;
}

qint64 CFSWatcherLinux::fsIDOrZero(const QString& absolutePath, bool isDirectory)
{
    qint64 fsID = 0;
    if (!readFSID(absolutePath, fsID)) {
        KL_WARNING << (isDirectory ? "Could not get fsID for Directory " : "Could not get fsID for File ")
                   << quoted(absolutePath);
        fsID = 0;
    }
    return fsID;
}

bool CFSWatcherLinux::readMovedFSID(const QString& absolutePath, const QString& relativePath, qint64& fsID)
{
    if (readFSID(absolutePath, fsID))
        return true;
    KL_CRITICAL << "Could not get fsID for File " << quoted(relativePath);
    return false;
}

void CFSWatcherLinux::holdMoveHalf(const CMoveHalf& half, bool exchange)
{
    CMoveHalf held = half;
    held.heldAtMs = m_BatchMs;
    if (exchange) {
        KL_DEBUG << "Insert xChange";
        m_PendingXChangeMoves.insert(quint64(half.cookie), held);
    } else {
        KL_DEBUG << "Insert normal";
        m_PendingMoves.insert(quint64(half.cookie), held);
    }
}

void CFSWatcherLinux::report(qint32 type, const QString& parent, const QString& name, qint64 fsID,
                             const QString& newPath, const QString& newName)
{
    auto* notification = new CFSNotification(CFSNotification::TNotificationType(type), parent, name, getSpaceID(), fsID,
                                             QDateTime::currentDateTime().toUTC());
    const bool relocation = (type >= CFSNotification::eRenameDirectory && type <= CFSNotification::eMoveAndRenameDirectory) ||
                            type >= CFSNotification::eRenameFile;
    if (relocation) {
        notification->setNewPath(newPath);
        notification->m_NewName = newName;
    }
    preoptimize(notification);
}

void CFSWatcherLinux::removeFirstWatchWithPath(const QString& folderPath)
{
    for (auto it = m_WatchEntries.begin(); it != m_WatchEntries.end(); ++it) {
        if (it->path == folderPath) {
            ::inotify_rm_watch(m_INotifyFD, it->wd);
            m_WatchEntries.erase(it);
            return;
        }
    }
}

void CFSWatcherLinux::removeWatchesBelow(const QString& folderPath)
{
    if (folderPath.isEmpty())
        return;
    for (auto it = m_WatchEntries.begin(); it != m_WatchEntries.end();) {
        if (it->path.startsWith(folderPath)) {
            ::inotify_rm_watch(m_INotifyFD, it->wd);
            it = m_WatchEntries.erase(it);
        } else {
            ++it;
        }
    }
}

bool CFSWatcherLinux::correctPaths(qint64 fsID, const QString& newPrefix)
{
    QString oldPrefix;
    bool found = false;
    for (auto it = m_WatchEntries.begin(); it != m_WatchEntries.end(); ++it) {
        if (it->fsID == fsID) {
            oldPrefix = it->path;
            it->path = newPrefix;
            found = true;
            break;
        }
    }
    if (!found)
        return false;
    for (auto it = m_WatchEntries.begin(); it != m_WatchEntries.end(); ++it) {
        if (it->fsID != fsID && it->path.startsWith(oldPrefix))
            it->path = newPrefix + it->path.mid(oldPrefix.size());
    }
    return true;
}

void CFSWatcherLinux::handleNotifications(const char* buffer, unsigned int length)
{
    if (length == 0) {
        KL_WARNING << "Buffer is empty!";
        flushCache();
        return;
    }
    if (!CBasicThread::isCurrentThreadRunning())
        return;
    // Ages count from the reads: a partner still in the kernel's queue when
    // this batch was read comes with the next one, however long this one
    // takes to handle.
    m_BatchMs = monotonicMs();
    unsigned int offset = 0;
    while (offset < length && CBasicThread::isCurrentThreadRunning()) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + offset);
        offset += unsigned(sizeof(struct inotify_event)) + event->len;
        if (event->mask & IN_Q_OVERFLOW) {
            requestCatchUp("the kernel's event queue overflowed");
            continue;
        }

        const QString eventName = event->len ? QString::fromLocal8Bit(event->name) : QString();
        const bool exchange = event->wd == m_XChangeOutWatch || event->wd == m_XChangeInWatch;
        QString relativePath;
        QString absolutePath;
        const auto entry = m_WatchEntries.constFind(event->wd);
        if (entry == m_WatchEntries.constEnd()) {
            if (!exchange) {
                KL_CRITICAL << "No Path for this Event!";
                continue;
            }
        } else {
            relativePath = entry->path + eventName;
            absolutePath = m_WatchPath + relativePath;
            absolutePath.replace(QStringLiteral("//"), QStringLiteral("/"));
        }

        CMoveHalf half;
        half.wd = event->wd;
        half.mask = event->mask;
        half.cookie = event->cookie;
        half.len = event->len;
        half.name = eventName;
        const quint64 cookie = quint64(event->cookie);

        switch (event->mask) {
        case kModify:
            KL_DEBUG << "IN_MODIFY";
            onModify(relativePath, absolutePath, exchange);
            break;
        case kCreate:
            KL_DEBUG << "IN_CREATE";
            onCreateFile(relativePath, absolutePath, exchange);
            break;
        case kDelete:
            KL_DEBUG << "IN_DELETE";
            onDeleteFile(relativePath, exchange);
            break;
        case kCreateDir:
            KL_DEBUG << "IN_CREATE_SUBDIR";
            onCreateDirectory(relativePath, absolutePath, exchange);
            break;
        case kDeleteDir:
            KL_DEBUG << "IN_DELETE_SUBDIR";
            onDeleteDirectory(relativePath, exchange);
            break;
        case kMovedFrom:
            KL_DEBUG << "IN_MOVED_FROM";
            onMovedFromFile(relativePath, half, exchange);
            break;
        case kMovedTo:
            KL_DEBUG << "IN_MOVED_TO";
            onMovedToFile(relativePath, absolutePath, event->wd, cookie, eventName, exchange);
            break;
        case kMovedFromDir:
            KL_DEBUG << "IN_MOVED_FROM_SUBDIR";
            onMovedFromDirectory(relativePath, half);
            break;
        case kMovedToDir:
            KL_DEBUG << "IN_MOVED_TO_SUBDIR";
            onMovedToDirectory(relativePath, absolutePath, event->wd, cookie, eventName);
            break;
        default:
            flushCache();
            KL_DEBUG << "Unknown notification received ...";
            break;
        }
    }
    settleHalfMoves(m_BatchMs);
}

// ---- Single events ------------------------------------------------------------

void CFSWatcherLinux::onModify(const QString& relativePath, const QString& absolutePath, bool exchange)
{
    QString parent;
    QString name;
    if (!takeEvent(relativePath, false, exchange, parent, name))
        return;
    qint64 fsID = 0;
    if (!readFSID(absolutePath, fsID)) {
        KL_WARNING << "Could not get fsID for File " << quoted(relativePath);
        return;
    }
    report(CFSNotification::eModifyFile, parent, name, fsID);
}

void CFSWatcherLinux::onCreateFile(const QString& relativePath, const QString& absolutePath, bool exchange)
{
    QString parent;
    QString name;
    if (!takeEvent(relativePath, false, exchange, parent, name))
        return;
    const qint64 fsID = fsIDOrZero(absolutePath, false);
    report(CFSNotification::eCreateFile, parent, name, fsID);
}

void CFSWatcherLinux::onDeleteFile(const QString& relativePath, bool exchange)
{
    QString parent;
    QString name;
    if (!takeEvent(relativePath, false, exchange, parent, name))
        return;
    report(CFSNotification::eDeleteFile, parent, name, 0);
}

void CFSWatcherLinux::onCreateDirectory(const QString& relativePath, const QString& absolutePath, bool exchange)
{
    QString parent;
    QString name;
    if (!takeEvent(relativePath, true, exchange, parent, name))
        return;
    // A folder without a watch (the kernel's limit) is still reported; what
    // happens in it later only a compare scan finds.
    if (!initWatches(absolutePath, m_INotifyFD))
        requestCatchUp("Failed to initWatches for", relativePath);
    const qint64 fsID = fsIDOrZero(absolutePath, true);
    // Its content may have appeared before the watch did: the type asks for a scan.
    report(CFSNotification::eCreateMovedDirectory, parent, name, fsID);
}

void CFSWatcherLinux::onDeleteDirectory(const QString& relativePath, bool exchange)
{
    QString parent;
    QString name;
    if (!takeEvent(relativePath, true, exchange, parent, name))
        return;
    removeFirstWatchWithPath(relativePath + QLatin1Char('/'));
    report(CFSNotification::eDeleteDirectory, parent, name, 0);
}

// ---- Move-out halves ---------------------------------------------------------------

void CFSWatcherLinux::onMovedFromFile(const QString& relativePath, const CMoveHalf& half, bool exchange)
{
    if (!relativePath.isEmpty()) {
        QString parent;
        QString name;
        if (!splitRelative(relativePath, parent, name) || isExcluded(parent, name, false))
            return;
    }
    holdMoveHalf(half, exchange);
}

void CFSWatcherLinux::onMovedFromDirectory(const QString& relativePath, const CMoveHalf& half)
{
    QString parent;
    QString name;
    if (!relativePath.isEmpty() && !splitRelative(relativePath, parent, name)) {
        KL_CRITICAL << "Could not split Path " << quoted(relativePath);
        return;
    }
    if (half.name == kSyncerTemporaryName) {
        holdMoveHalf(half, true);
        return;
    }
    if (!relativePath.isEmpty() && isExcluded(parent, name, false))
        return;
    if (half.wd == m_XChangeInWatch || half.wd != m_XChangeOutWatch)
        holdMoveHalf(half, half.wd == m_XChangeInWatch);
}

// ---- Move-in halves -----------------------------------------------------------------

void CFSWatcherLinux::onMovedToFile(const QString& relativePath, const QString& absolutePath, int wd, quint64 cookie,
                                    const QString& eventName, bool exchange)
{
    if (!relativePath.isEmpty()) {
        QString parent;
        QString name;
        if (!splitRelative(relativePath, parent, name) || isExcluded(parent, name, false))
            return;
    }
    if (m_PendingXChangeMoves.contains(cookie)) {
        KL_DEBUG << "ignoring xChange";
        m_PendingXChangeMoves.remove(cookie);
        return;
    }
    if (exchange && m_PendingMoves.contains(cookie)) {
        KL_DEBUG << "Ignoring xChange.";
        m_PendingMoves.remove(cookie);
        return;
    }
    const auto waiting = m_PendingMoves.constFind(cookie);
    if (waiting == m_PendingMoves.constEnd()) {
        QString parent;
        QString name;
        if (!splitRelative(relativePath, parent, name))
            return;
        qint64 fsID = 0;
        if (!readMovedFSID(absolutePath, relativePath, fsID))
            return;
        report(CFSNotification::eCreateFile, parent, name, fsID);
        return;
    }
    const CMoveHalf half = waiting.value();
    const QString targetParent = m_WatchEntries.value(wd).path;
    qint64 fsID = 0;
    if (!readMovedFSID(absolutePath, relativePath, fsID))
        return;
    m_PendingMoves.remove(cookie);
    if (half.wd == wd) {
        report(CFSNotification::eRenameFile, targetParent, half.name, fsID, targetParent, eventName);
        return;
    }
    const QString sourceParent = m_WatchEntries.value(half.wd).path;
    const qint32 type = half.name == eventName ? CFSNotification::eMoveFile : CFSNotification::eMoveAndRenameFile;
    report(type, sourceParent, half.name, fsID, targetParent, eventName);
}

void CFSWatcherLinux::onMovedToDirectory(const QString& relativePath, const QString& absolutePath, int wd,
                                         quint64 cookie, const QString& eventName)
{
    QString parent;
    QString name;
    if (!relativePath.isEmpty() && !splitRelative(relativePath, parent, name)) {
        KL_CRITICAL << "Could not split Path " << quoted(relativePath);
        return;
    }

    if (wd == m_XChangeOutWatch) {
        KL_DEBUG << "Found Syncer-Delete, correcting path(s).";
        const auto waiting = m_PendingMoves.constFind(cookie);
        if (waiting == m_PendingMoves.constEnd())
            return;
        const CMoveHalf half = waiting.value();
        QString oldPath;
        for (const CWatchEntry& entry : qAsConst(m_WatchEntries)) {
            if (entry.wd == half.wd) {
                oldPath = entry.path + half.name + QLatin1Char('/');
                break;
            }
        }
        KL_DEBUG << "Path: " << quoted(oldPath);
        removeWatchesBelow(oldPath);
        m_PendingMoves.remove(cookie);
        return;
    }
    if (wd == m_XChangeInWatch) {
        KL_DEBUG << "Ignoring xchange";
        m_PendingMoves.remove(cookie);
        return;
    }

    const auto syncerHalf = m_PendingXChangeMoves.constFind(cookie);
    if (syncerHalf != m_PendingXChangeMoves.constEnd()) {
        qint64 fsID = 0;
        if (syncerHalf->wd == m_XChangeInWatch) {
            if (readMovedFSID(absolutePath, relativePath, fsID)) {
                KL_DEBUG << "Found Syncer-Create, correcting path(s).";
                if (!initWatches(absolutePath, m_INotifyFD)) {
                    KL_CRITICAL << "Failed to initWatches for " << quoted(absolutePath);
                }
            }
        } else {
            KL_DEBUG << "Found Syncer Move and/or Rename, correcting path(s)";
            if (readMovedFSID(absolutePath, relativePath, fsID))
                correctPaths(fsID, m_WatchEntries.value(wd).path + eventName + QLatin1Char('/'));
        }
        KL_DEBUG << "ignoring xChange";
        m_PendingXChangeMoves.remove(cookie);
        return;
    }

    const auto waiting = m_PendingMoves.constFind(cookie);
    if (waiting == m_PendingMoves.constEnd()) {
        // A directory from outside the watched tree.
        const QString folderPath = relativePath + QLatin1Char('/');
        for (const CWatchEntry& entry : qAsConst(m_WatchEntries)) {
            if (entry.path == folderPath) {
                KL_DEBUG << "Already exists, replacing!";
                removeFirstWatchWithPath(folderPath);
                break;
            }
        }
        if (!initWatches(absolutePath, m_INotifyFD))
            requestCatchUp("Failed to initWatches for", relativePath);
        report(CFSNotification::eCreateMovedDirectory, parent, name, 0);
        return;
    }

    const CMoveHalf half = waiting.value();
    const QString targetParent = m_WatchEntries.value(wd).path;
    if (eventName == kSyncerTemporaryName) {
        KL_DEBUG << "ignoring xChange";
        m_PendingMoves.remove(cookie);
        return;
    }
    const QString newAbsolutePath = m_WatchPath.left(m_WatchPath.size() - 1) + targetParent + eventName + QLatin1Char('/');
    qint64 fsID = 0;
    if (!readFSID(newAbsolutePath, fsID)) {
        KL_CRITICAL << "Could not get fsid for " << quoted(newAbsolutePath);
        return;
    }
    if (!relativePath.isEmpty() && isExcluded(targetParent, eventName, false))
        return;
    qint32 type;
    QString sourceParent;
    if (half.wd == wd) {
        type = CFSNotification::eRenameDirectory;
        sourceParent = targetParent;
    } else {
        type = half.name == eventName ? CFSNotification::eMoveDirectory : CFSNotification::eMoveAndRenameDirectory;
        sourceParent = m_WatchEntries.value(half.wd).path;
    }
    if (correctPaths(fsID, targetParent + eventName + QLatin1Char('/')))
        m_PendingMoves.remove(cookie);
    report(type, sourceParent, half.name, fsID, targetParent, eventName);
}

// ---- Quiet second -------------------------------------------------------------------

bool CFSWatcherLinux::checkHalfMoves()
{
    return settleHalfMoves(std::numeric_limits<qint64>::max());
}

bool CFSWatcherLinux::settleHalfMoves(qint64 nowMs)
{
    const auto settled = [this, nowMs](const CMoveHalf& half) { return nowMs - half.heldAtMs >= m_QuietIntervalMs; };
    for (auto it = m_PendingXChangeMoves.begin(); it != m_PendingXChangeMoves.end();) {
        if (settled(it.value()))
            it = m_PendingXChangeMoves.erase(it);
        else
            ++it;
    }
    QList<CMoveHalf> halves;
    for (auto it = m_PendingMoves.begin(); it != m_PendingMoves.end();) {
        if (!settled(it.value())) {
            ++it;
            continue;
        }
        halves.append(it.value());
        it = m_PendingMoves.erase(it);
    }
    // In the order they were held.
    std::stable_sort(halves.begin(), halves.end(),
                     [](const CMoveHalf& a, const CMoveHalf& b) { return a.heldAtMs < b.heldAtMs; });
    bool reported = false;
    for (const CMoveHalf& half : qAsConst(halves)) {
        const auto entry = m_WatchEntries.constFind(half.wd);
        if (entry == m_WatchEntries.constEnd()) {
            KL_CRITICAL << "No Path for this Event!";
            continue;
        }
        const QString relativePath = entry->path + half.name;
        QString parent;
        QString name;
        if (half.mask == kMovedFrom) {
            if (!takeEvent(relativePath, false, false, parent, name))
                continue;
            report(CFSNotification::eDeleteFile, parent, name, 0);
            reported = true;
        } else if (half.mask == kMovedFromDir) {
            if (!takeEvent(relativePath, true, false, parent, name))
                continue;
            // The watches follow the directory's inodes out of the space: its
            // whole tree stops being watched, not only its own folder.
            removeWatchesBelow(relativePath + QLatin1Char('/'));
            report(CFSNotification::eDeleteDirectory, parent, name, 0);
            reported = true;
        } else {
            KL_CRITICAL << "Thats no Move!!!";
        }
    }
    return reported;
}
