#pragma once

#include <QList>
#include <QObject>

#include "core/CWatcherSettings.h"
#include "watcher/CFSWatcherLinux.h"
#include "watcher/CFSWatcherThread.h"

class CWatcher;
class IArchiveJobConsumer;
class IFSNotificationConsumer;
class IScanJobConsumer;

// The watcher of one space with the thread that runs it and the settings it
// was made from.
class CWatcherThreadManagement : public QObject
{
    Q_OBJECT

public:
    CWatcherThreadManagement(CWatcher* watcher, const QList<CWatcherSettings>& settings);
    CWatcherThreadManagement(const CWatcherThreadManagement& other);
    ~CWatcherThreadManagement() override;

    bool startUp();
    bool startFSWatcher();
    void stopFSWatcher();
    bool shutDown();
    // A running watcher keeps its settings: nothing changes.
    bool setWatcherSettings(const QList<CWatcherSettings>& settings);
    bool isThreadActive() const;

    bool registerFSNotificationConsumer(IFSNotificationConsumer* consumer);
    bool unregisterFSNotificationConsumer(IFSNotificationConsumer* consumer);
    bool registerArchiveJobConsumer(IArchiveJobConsumer* consumer);
    bool unregisterArchiveJobConsumer(IArchiveJobConsumer* consumer);
    bool registerScanJobConsumer(IScanJobConsumer* consumer);
    bool unregisterScanJobConsumer(IScanJobConsumer* consumer);

    CFSWatcherLinux& fsWatcher() { return m_FSWatcher; }

public slots:
    void onFSWatcherThreadStarted();
    void onFSWatcherThreadFinished();
    void onFSWatcherThreadTerminated();
    void getSettings();

private:
    void disconnectThread();

    CFSWatcherLinux m_FSWatcher;
    CFSWatcherThread m_FSWatcherThread;
    QList<CWatcherSettings> m_WatcherSettings;
    QList<QMetaObject::Connection> m_ThreadConnections;
};
