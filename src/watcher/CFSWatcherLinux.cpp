#include "watcher/CFSWatcherLinux.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/inotify.h>
#include <sys/select.h>
#include <unistd.h>

#include "KL2Interfaces/IStatusInfoProducer.h"
#include "archiver/CFSLayerOperations.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"
#include "threading/threads/CBasicThread.h"
#include "watcher/CWatcher.h"

namespace
{
constexpr quint32 kTreeMask = IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE;
constexpr quint32 kXChangeOutMask = IN_MOVED_TO;
constexpr quint32 kXChangeInMask = IN_MOVED_FROM | IN_MOVED_TO;
static_assert(kTreeMask == 0x3C2 && kXChangeOutMask == 0x80 && kXChangeInMask == 0xC0, "watch masks");
constexpr int kEventHeaderSize = int(sizeof(struct inotify_event));
static_assert(kEventHeaderSize == 16, "inotify event header");

quint32 watcherModuleType()
{
    return quint32(IStatusInfoProducer::toModuleType(2));
}
} // namespace

CFSWatcherLinux::CFSWatcherLinux(QObject* /*parent*/, CWatcher* watcher)
    : CFSWatcher(nullptr, watcher)
    , m_INotifyFD(0)
    , m_FSOperations(nullptr)
    , m_XChangeOutWatch(0)
    , m_XChangeInWatch(0)
    , m_QuietIntervalMs(1000)
{
    std::memset(m_EventBuffer, 0, sizeof(m_EventBuffer));
}

CFSWatcherLinux::~CFSWatcherLinux()
{
    m_WatchEntries.clear();
    m_PendingMoves.clear();
    m_PendingXChangeMoves.clear();
    m_WatchPath.clear();
    delete m_FSOperations;
    m_FSOperations = nullptr;
}

CFSLayerOperations* CFSWatcherLinux::getFSOperations()
{
    if (!m_FSOperations)
        m_FSOperations = new CFSLayerOperations();
    return m_FSOperations;
}

void CFSWatcherLinux::stopObservation()
{
}

void CFSWatcherLinux::cleanUpObservation()
{
}

void CFSWatcherLinux::setObservationState(const QString& watchPath, int inotifyFD, int xChangeOutWatch,
                                          int xChangeInWatch)
{
    m_WatchPath = watchPath;
    m_INotifyFD = inotifyFD;
    m_XChangeOutWatch = xChangeOutWatch;
    m_XChangeInWatch = xChangeInWatch;
}

bool CFSWatcherLinux::runObservation()
{
    m_WatchPath = getWatchPath();
    if (!m_WatchPath.endsWith(QLatin1Char('/')))
        m_WatchPath.append(QLatin1Char('/'));
    const quint32 spaceID = getSpaceID();
    const quint32 type = watcherModuleType();
    KL_DEBUG << spaceID << quoted(m_WatchPath);
    KL_THROW_ASSERT(m_Watcher);

    auto giveUp = [&]() {
        if (m_INotifyFD > 0)
            ::close(m_INotifyFD);
        m_INotifyFD = 0;
        emit m_Watcher->abort(type, spaceID);
        return false;
    };

    m_INotifyFD = ::inotify_init();
    if (m_INotifyFD < 0) {
        KL_CRITICAL << "Failed to init inotify: " << errno;
        m_INotifyFD = 0;
        return giveUp();
    }
    // A new start begins with empty tables: entries of an earlier instance
    // name descriptors that this one may hand out again.
    m_WatchEntries.clear();
    m_PendingMoves.clear();
    m_PendingXChangeMoves.clear();

    m_XChangeOutWatch = ::inotify_add_watch(m_INotifyFD, (m_WatchPath + QStringLiteral(".korvalune/.xchgOut/")).toLocal8Bit().constData(),
                                            kXChangeOutMask);
    if (m_XChangeOutWatch < 0) {
        KL_CRITICAL << "Failed to add Watch for xChangeOut: " << errno;
        return giveUp();
    }
    m_XChangeInWatch = ::inotify_add_watch(m_INotifyFD, (m_WatchPath + QStringLiteral(".korvalune/.xchgIn/")).toLocal8Bit().constData(),
                                           kXChangeInMask);
    if (m_XChangeInWatch < 0) {
        KL_CRITICAL << "Failed to add Watch for xChangeIn: " << errno;
        return giveUp();
    }
    if (!initWatches(m_WatchPath, m_INotifyFD)) {
        KL_CRITICAL << "Failed to init Watches!";
        return giveUp();
    }

    emit m_Watcher->started(type, spaceID);
    emit m_Watcher->ready(type, spaceID);

    while (CBasicThread::isCurrentThreadRunning()) {
        fd_set readSet;
        FD_ZERO(&readSet);
        FD_SET(m_INotifyFD, &readSet);
        struct timeval timeout;
        timeout.tv_sec = m_QuietIntervalMs / 1000;
        timeout.tv_usec = (m_QuietIntervalMs % 1000) * 1000;
        const int selected = ::select(m_INotifyFD + 1, &readSet, nullptr, nullptr, &timeout);
        if (!CBasicThread::isCurrentThreadRunning())
            break;
        if (selected == -1) {
            KL_CRITICAL << "Failed reading Watch: " << errno;
            continue;
        }
        if (selected == 0) {
            if (checkHalfMoves())
                flushCache();
            continue;
        }
        const ssize_t bytes = ::read(m_INotifyFD, m_EventBuffer, sizeof(m_EventBuffer));
        if (bytes < 0) {
            KL_CRITICAL << "Failed to read Events: " << errno;
            continue;
        }
        if (bytes == 0)
            continue;
        int offset = 0;
        while (offset < bytes) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(m_EventBuffer + offset);
            KL_DEBUG << "New Event: " << event->wd << event->mask << event->cookie << event->len;
            if (event->len != 0) {
                KL_DEBUG << QString::fromLatin1(event->name) << "fromLocal8Bit" << QString::fromLocal8Bit(event->name)
                         << "fromUTF8" << QString::fromUtf8(event->name);
            }
            offset += kEventHeaderSize + int(event->len);
        }
        emit m_Watcher->busy(type, spaceID);
        handleNotifications(m_EventBuffer, unsigned(offset));
        flushCache();
    }
    ::close(m_INotifyFD);
    m_INotifyFD = 0;
    KL_DEBUG << "Ende ...";
    return true;
}

qint64 CFSWatcherLinux::monotonicMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int CFSWatcherLinux::addWatch(int fd, const QString& path, quint32 mask)
{
    return ::inotify_add_watch(fd, path.toLocal8Bit().constData(), mask);
}

void CFSWatcherLinux::requestCatchUp(const char* why, const QString& path)
{
    KL_WARNING << why << quoted(path) << "- changes in space" << getSpaceID()
               << "went unseen, asking for a compare scan";
    // The supervisor answers a watcher's overload with a compare scan of the
    // space; the scanner's queue keeps one job per space however often asked.
    if (m_Watcher)
        emit m_Watcher->overload(watcherModuleType(), getSpaceID());
}

bool CFSWatcherLinux::initWatches(const QString& path, int fd)
{
    QHash<int, bool> visited;
    return addWatches(path, fd, false, visited);
}

bool CFSWatcherLinux::addWatches(const QString& path, int fd, bool throughLink, QHash<int, bool>& visited)
{
    const int wd = addWatch(fd, path, kTreeMask);
    if (wd < 0) {
        KL_CRITICAL << "Failed to add Watch: " << errno;
        return false;
    }
    // The kernel hands back the descriptor of a directory that is watched
    // already. A directory reached through a link is not walked when it is
    // watched already or was met in this walk (a link back into the tree
    // closes a cycle); one reached directly takes over its entry from a walk
    // through a link, so that its changes carry its own path.
    const auto seen = visited.constFind(wd);
    if (throughLink) {
        if (seen != visited.constEnd() || m_WatchEntries.contains(wd))
            return true;
    } else if (seen != visited.constEnd() && seen.value()) {
        return true;
    }
    visited.insert(wd, !throughLink);

    QString relative = path;
    if (relative.startsWith(m_WatchPath))
        relative = relative.mid(m_WatchPath.size());
    if (!relative.endsWith(QLatin1Char('/')))
        relative.append(QLatin1Char('/'));
    if (!relative.startsWith(QLatin1Char('/')))
        relative.prepend(QLatin1Char('/'));

    qint64 fsID = 0;
    if (!readFSID(path, fsID)) {
        KL_CRITICAL << "Could not get fsID for Path: " << quoted(path);
        return false;
    }
    CWatchEntry entry;
    entry.wd = wd;
    entry.fsID = fsID;
    entry.path = relative;
    m_WatchEntries.insert(wd, entry);

    const QFileInfoList directories = QDir(path).entryInfoList(QDir::AllDirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& directory : directories) {
        if (!addWatches(directory.filePath(), fd, throughLink || directory.isSymLink(), visited))
            return false;
    }
    return true;
}

bool CFSWatcherLinux::readFSID(const QString& absolutePath, qint64& fsID)
{
    bool found = false;
    catchAndLog(CFailureLog("getFSID").describedBelow().withUnmarkedUnknown(), [&] {
        quint64 id = 0;
        found = getFSOperations()->getFSID(absolutePath, id);
        if (found)
            fsID = qint64(id);
    });
    return found;
}
