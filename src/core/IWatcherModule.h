#pragma once

#include <QList>
#include <QtGlobal>

#include "core/CWatcherSettings.h"

class QObject;
class IFSNotificationConsumer;
class IStatusInfoConsumer;

// The file-system watcher module as the module supervisor drives it. The
// object of getQObject() has the slots startUp() and shutDown(). It reports
// started, shut down and abort with module type Watcher and the space id for
// each space's watcher, and with module type WatcherDeamon and id 0 for itself;
// a space's "shut down" must follow shutDownWatcher and its "started"
// startUpWatcher, or the supervisor's waits never end.
class IWatcherModule
{
public:
    virtual ~IWatcherModule() = default;

    virtual QObject* getQObject() = 0;
    virtual bool registerStatusInfoConsumer(IStatusInfoConsumer* consumer) = 0;
    virtual bool unregisterStatusInfoConsumer(IStatusInfoConsumer* consumer) = 0;

    virtual bool addWatcher(quint32 spaceID, const QList<CWatcherSettings>& settings) = 0;
    virtual bool startUpWatcher(quint32 spaceID) = 0;
    virtual void shutDownWatcher(quint32 spaceID) = 0;
    virtual bool removeWatcher(quint32 spaceID) = 0;
    // False for a null consumer.
    virtual bool registerFSNotificationConsumer(IFSNotificationConsumer* consumer, quint32 spaceID) = 0;
    virtual bool unregisterFSNotificationConsumer(IFSNotificationConsumer* consumer, quint32 spaceID) = 0;
};
