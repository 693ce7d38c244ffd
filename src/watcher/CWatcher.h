#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>

#include "KL2Interfaces/IStatusInfoProducer.h"
#include "core/CWatcherSettings.h"

class CWatcherThreadManagement;
class IArchiveJobConsumer;
class IFSNotificationConsumer;
class IScanJobConsumer;

// The watcher module's implementation: one watcher with its thread per
// watched space, added, started, stopped and removed by space, and the
// statuses of the deamon (WatcherDeamon, id 0) and of each space's watcher
// (Watcher, the space id).
class CWatcher : public QObject, public IStatusInfoProducer
{
    Q_OBJECT

public:
    CWatcher();
    ~CWatcher() override;

    QObject* getQObject() override;

signals:
    void startingUp(quint32 type, quint32 id = 0);
    void started(quint32 type, quint32 id = 0);
    void shuttingDown(quint32 type, quint32 id = 0);
    void shutDown(quint32 type, quint32 id = 0);
    void ready(quint32 type, quint32 id = 0);
    void busy(quint32 type, quint32 id = 0);
    void abort(quint32 type, quint32 id = 0);
    void overload(quint32 type, quint32 id = 0);

public slots:
    void startUp();
    void shutDown();
    bool addWatcher(uint spaceID, QList<CWatcherSettings> settings);
    bool setWatcherSettings(uint spaceID, QList<CWatcherSettings> settings);
    bool removeWatcher(uint spaceID);
    bool startUpWatcher(uint spaceID);
    void shutDownWatcher(uint spaceID);
    bool registerFSNotificationConsumer(IFSNotificationConsumer* consumer, uint spaceID);
    bool unregisterFSNotificationConsumer(IFSNotificationConsumer* consumer, uint spaceID);
    bool registerArchiveJobConsumer(IArchiveJobConsumer* consumer, uint spaceID);
    bool unregisterArchiveJobConsumer(IArchiveJobConsumer* consumer, uint spaceID);
    bool registerScanJobConsumer(IScanJobConsumer* consumer, uint spaceID);
    bool unregisterScanJobConsumer(IScanJobConsumer* consumer, uint spaceID);

private:
    // Stops the space's watcher with its statuses; the entry stays.
    void stopSpace(uint spaceID, CWatcherThreadManagement* management);

    QMutex m_Mutex;
    QHash<quint32, CWatcherThreadManagement*> m_Watchers;
};
