#pragma once

#include <QList>
#include <QMutex>
#include <QObject>

#include "core/CWatcherSettings.h"
#include "core/IWatcherModule.h"
#include "threading/CSingleton.h"
#include "watcher/CWatcher.h"
#include "watcher/CWatcherDeamonThread.h"

class IArchiveJobConsumer;
class IFSNotificationConsumer;
class IScanJobConsumer;
class IStatusInfoConsumer;

// The watcher module: the one entry of the module supervisor to the watchers
// of the spaces. It runs the watcher implementation in its deamon thread and
// forwards every per-space and consumer operation as one locked, synchronous
// call in the caller's thread.
class CFileSystemWatcher : public QObject, public IWatcherModule, public CSingleton<CFileSystemWatcher>
{
    Q_OBJECT
    friend class CSingleton<CFileSystemWatcher>;

public:
    ~CFileSystemWatcher() override;

    QObject* getQObject() override;

    bool addWatcher(quint32 spaceID, const QList<CWatcherSettings>& settings) override;
    bool setWatcherSettings(quint32 spaceID, const QList<CWatcherSettings>& settings);
    bool startUpWatcher(quint32 spaceID) override;
    void shutDownWatcher(quint32 spaceID) override;
    bool removeWatcher(quint32 spaceID) override;
    bool registerFSNotificationConsumer(IFSNotificationConsumer* consumer, quint32 spaceID) override;
    bool unregisterFSNotificationConsumer(IFSNotificationConsumer* consumer, quint32 spaceID) override;
    bool registerArchiveJobConsumer(IArchiveJobConsumer* consumer, quint32 spaceID);
    bool unregisterArchiveJobConsumer(IArchiveJobConsumer* consumer, quint32 spaceID);
    bool registerScanJobConsumer(IScanJobConsumer* consumer, quint32 spaceID);
    bool unregisterScanJobConsumer(IScanJobConsumer* consumer, quint32 spaceID);
    bool registerStatusInfoConsumer(IStatusInfoConsumer* consumer) override;
    bool unregisterStatusInfoConsumer(IStatusInfoConsumer* consumer) override;

public slots:
    bool startUp();
    bool shutDown();

private:
    CFileSystemWatcher();

    bool startDeamon();
    bool stopDeamon();

    QMutex m_Mutex;
    CWatcher m_Watcher;
    CWatcherDeamonThread m_DeamonThread;
    bool m_DeamonConnected;
};
