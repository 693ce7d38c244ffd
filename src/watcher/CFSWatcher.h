#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

#include "KL2Interfaces/IArchiveJobProducer.h"
#include "KL2Interfaces/IFSNotificationProducer.h"
#include "KL2Interfaces/IScanJobProducer.h"
#include "core/CWatcherSettings.h"

class CArchiveJob;
class CFSFilter;
class CFSNotification;
class CWatcher;

// The platform-independent half of the watcher of one space. The platform
// part hands it every change it understood; it keeps one notification back
// to drop repeats and to join a deletion and a creation into a move, filters
// what leaves for the watcher module, and emits either the notifications
// (mode 0, to the rule engine) or archive jobs made from them (mode 1).
class CFSWatcher : public QObject, public IFSNotificationProducer, public IArchiveJobProducer, public IScanJobProducer
{
    Q_OBJECT

public:
    CFSWatcher(QObject* parent, CWatcher* watcher);
    CFSWatcher(QObject* parent, CWatcher* watcher, const CWatcherSettings& settings);
    ~CFSWatcher() override;

    QObject* getQObject() override;

    // Attaching and detaching wait for an emission under way, so that no
    // receiver is counted that does not get the object, or gets one not counted.
    bool connectConsumer(IFSNotificationConsumer* consumer) override;
    bool disconnectConsumer(IFSNotificationConsumer* consumer) override;
    bool connectConsumer(IArchiveJobConsumer* consumer) override;
    bool disconnectConsumer(IArchiveJobConsumer* consumer) override;
    using IScanJobProducer::connectConsumer;
    using IScanJobProducer::disconnectConsumer;

    void setWatcherSettings(const CWatcherSettings& settings);
    quint32 getSpaceID() const { return m_Settings.m_SpaceID; }
    QString getWatchPath() const { return m_Settings.m_WatchPath; }
    CFSFilter* getSpaceFilter() const { return m_SpaceFilter; }

    // Runs the observation until the thread is asked to end; nothing leaves it.
    virtual void startWatching();
    virtual void stopWatching();
    virtual bool runObservation() = 0;
    virtual void stopObservation() = 0;
    virtual void cleanUpObservation() = 0;
    // Takes over the caller's hold on the notification (null allowed); true
    // when it was absorbed by a merge or replaced an equal cached one.
    virtual bool preoptimize(CFSNotification* notification);
    virtual void flushCache();
    virtual bool canWatch();
    virtual void releaseResources();

    // Filters the notification and emits it, or its archive job; takes over the hold.
    void signalNotification(CFSNotification* notification);

signals:
    void newFSNotification(CFSNotification* notification);
    void newArchiveJob(CArchiveJob* job);

protected:
    CWatcher* m_Watcher;

private:
    bool isExcludedForWatcher(const QString& path, const QString& name, bool isDirectory) const;
    // Whether the entry of the notification existed before the notification was made.
    bool isMovedIn(const CFSNotification& notification) const;
    // Joins the cached deletion C and the creation N into one move; false when they do not join.
    bool mergeMove(CFSNotification* cached, CFSNotification* created, bool directory);
    void emitNotification(CFSNotification* notification);
    void emitArchiveJob(CArchiveJob* job);
    CArchiveJob* makeArchiveJob(const CFSNotification& notification) const;

    CWatcherSettings m_Settings;
    CFSFilter* m_SpaceFilter;
    QMutex m_Mutex;
    CFSNotification* m_CachedNotification;
    QMutex m_EmitMutex;
};
