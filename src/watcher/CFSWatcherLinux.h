#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

#include "watcher/CFSWatcher.h"

class CFSLayerOperations;

// The Linux watcher of one space: watches the space's folder tree and its two
// exchange folders with inotify, reads the kernel's events in batches in the
// space's watcher thread and turns them into notifications for the base.
class CFSWatcherLinux : public CFSWatcher
{
    Q_OBJECT

public:
    struct CWatchEntry
    {
        int wd = -1;
        qint64 fsID = 0;
        // Relative to the watch path, beginning and ending with "/".
        QString path;
    };

    struct CMoveHalf
    {
        int wd = -1;
        quint32 mask = 0;
        quint32 cookie = 0;
        quint32 len = 0;
        QString name;
        // When it was held, on the monotonic clock.
        qint64 heldAtMs = 0;
    };

    static constexpr int kEventBufferSize = 32768;

    CFSWatcherLinux(QObject* parent, CWatcher* watcher);
    ~CFSWatcherLinux() override;

    bool runObservation() override;
    void stopObservation() override;
    void cleanUpObservation() override;

    // Watches the directory and every directory below it.
    bool initWatches(const QString& path, int fd);
    CFSLayerOperations* getFSOperations();

    // Interprets one batch of events as one read delivered it; the move
    // halves held for a quiet interval by then are settled after it.
    void handleNotifications(const char* buffer, unsigned int length);
    // Turns the move halves that found no partner into deletions; true when
    // it handed on at least one notification.
    bool checkHalfMoves();
    // The same for the halves held for at least the quiet interval by nowMs
    // (monotonic clock): a space that never falls quiet still has its moves
    // out settled; younger halves keep waiting for their partner.
    bool settleHalfMoves(qint64 nowMs);

    // The watched directories, for checks.
    QHash<int, CWatchEntry> watchEntries() const { return m_WatchEntries; }
    // The time without events after which unpaired move halves count as
    // deletions; it also bounds how long a stop request waits to be noticed.
    // 1000 ms unless set before the observation starts.
    void setQuietInterval(int milliseconds) { m_QuietIntervalMs = milliseconds; }

protected:
    // The clock of the move halves' age, in milliseconds.
    virtual qint64 monotonicMs() const;
    // One watch of the tree: the kernel's descriptor, or -1 with errno set
    // (ENOSPC at the user's watch limit).
    virtual int addWatch(int fd, const QString& path, quint32 mask);
    // The observation state of a run that is set up by a caller other than
    // runObservation (a test feeding events of its own).
    void setObservationState(const QString& watchPath, int inotifyFD, int xChangeOutWatch, int xChangeInWatch);

private:
    // One directory of a walk; visited holds the watches of this walk, each
    // with whether it was reached directly rather than through a link.
    bool addWatches(const QString& path, int fd, bool throughLink, QHash<int, bool>& visited);
    bool splitRelative(const QString& relativePath, QString& parent, QString& name) const;
    bool isExcluded(const QString& parent, const QString& name, bool isDirectory) const;
    bool readFSID(const QString& absolutePath, qint64& fsID);
    // Changes happened that no event will report (the kernel dropped events,
    // a folder got no watch): the space is compared with its rows instead.
    void requestCatchUp(const char* why, const QString& path = QString());
    // Splits the event's path, logging a path that does not split, and tells
    // whether the event concerns a reported, not excluded entry; the
    // synchronizer's own events in the exchange folders are never reported.
    bool takeEvent(const QString& relativePath, bool isDirectory, bool exchange, QString& parent, QString& name) const;
    // The entry's id, or 0 (logged) where it cannot be read: a creation is
    // reported all the same.
    qint64 fsIDOrZero(const QString& absolutePath, bool isDirectory);
    // Reads the id of a move's target, logging the failure against its path.
    bool readMovedFSID(const QString& absolutePath, const QString& relativePath, qint64& fsID);
    // Keeps a move-out half until its move-in half or the quiet second.
    void holdMoveHalf(const CMoveHalf& half, bool exchange);
    void report(qint32 type, const QString& parent, const QString& name, qint64 fsID,
                const QString& newPath = QString(), const QString& newName = QString());
    // Removes the watches of the directory at the relative folder path and of
    // every directory below it.
    void removeWatchesBelow(const QString& folderPath);
    void removeFirstWatchWithPath(const QString& folderPath);
    // Gives the watch entry of the directory with the id, and every entry
    // below it, the new prefix; true when the directory's entry was found.
    bool correctPaths(qint64 fsID, const QString& newPrefix);

    void onModify(const QString& relativePath, const QString& absolutePath, bool exchange);
    void onCreateFile(const QString& relativePath, const QString& absolutePath, bool exchange);
    void onDeleteFile(const QString& relativePath, bool exchange);
    void onCreateDirectory(const QString& relativePath, const QString& absolutePath, bool exchange);
    void onDeleteDirectory(const QString& relativePath, bool exchange);
    void onMovedFromFile(const QString& relativePath, const CMoveHalf& half, bool exchange);
    void onMovedFromDirectory(const QString& relativePath, const CMoveHalf& half);
    void onMovedToFile(const QString& relativePath, const QString& absolutePath, int wd, quint64 cookie,
                       const QString& eventName, bool exchange);
    void onMovedToDirectory(const QString& relativePath, const QString& absolutePath, int wd, quint64 cookie,
                            const QString& eventName);

    alignas(8) char m_EventBuffer[kEventBufferSize];
    QString m_WatchPath;
    int m_INotifyFD;
    QHash<int, CWatchEntry> m_WatchEntries;
    QHash<quint64, CMoveHalf> m_PendingMoves;
    QHash<quint64, CMoveHalf> m_PendingXChangeMoves;
    CFSLayerOperations* m_FSOperations;
    int m_XChangeOutWatch;
    int m_XChangeInWatch;
    int m_QuietIntervalMs;
    // The monotonic time of the batch being handled.
    qint64 m_BatchMs = 0;
};
