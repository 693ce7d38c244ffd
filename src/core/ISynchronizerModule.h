#pragma once

#include <QtGlobal>

class QObject;
class IDelayedFileEventInfoConsumer;
class IEventConsumer;
class IEventProducer;
class IGuiNotificationConsumer;
class IHistoryEventConsumer;
class IScanJobConsumer;
class IStatusInfoConsumer;

// The synchronizer as the module supervisor drives it. The object of
// getQObject() has the slots startUp() and shutDown(); the synchronizer reports
// its status with module type Synchronizer.
class ISynchronizerModule
{
public:
    virtual ~ISynchronizerModule() = default;

    virtual QObject* getQObject() = 0;
    virtual void activateSpace(quint32 spaceID) = 0;
    virtual void deactivateSpace(quint32 spaceID) = 0;
    virtual void removeAllJobs(quint32 spaceID) = 0;
    virtual void addReadOnlySpace(quint32 spaceID) = 0;
    virtual void removeReadOnlySpace(quint32 spaceID) = 0;

    virtual bool registerStatusInfoConsumer(IStatusInfoConsumer* consumer) = 0;
    virtual bool unregisterStatusInfoConsumer(IStatusInfoConsumer* consumer) = 0;
    virtual bool registerScanJobConsumer(IScanJobConsumer* consumer) = 0;
    virtual bool unregisterScanJobConsumer(IScanJobConsumer* consumer) = 0;
    virtual bool registerHistoryEventConsumer(IHistoryEventConsumer* consumer) = 0;
    virtual bool unregisterHistoryEventConsumer(IHistoryEventConsumer* consumer) = 0;
    virtual bool registerDelayedFileEventInfoConsumer(IDelayedFileEventInfoConsumer* consumer) = 0;
    virtual bool unregisterDelayedFileEventInfoConsumer(IDelayedFileEventInfoConsumer* consumer) = 0;
    virtual bool registerEventConsumer(IEventConsumer* consumer) = 0;
    virtual bool unregisterEventConsumer(IEventConsumer* consumer) = 0;
    // The synchronizer applies the events of the given producer.
    virtual bool registerEventProducer(IEventProducer* producer) = 0;
    virtual bool unregisterEventProducer(IEventProducer* producer) = 0;
    virtual bool registerGuiNotificationConsumer(IGuiNotificationConsumer* consumer) = 0;
    virtual bool unregisterGuiNotificationConsumer(IGuiNotificationConsumer* consumer) = 0;
};
