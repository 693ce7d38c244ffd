#pragma once

#include <QtGlobal>

class QObject;
class IArchiveJobConsumer;
class IDelayedFileInfoConsumer;
class IEventConsumer;
class IGuiNotificationConsumer;
class IHistoryEventConsumer;
class IScanJobConsumer;
class IStatusInfoConsumer;

// The archiver as the module supervisor drives it. The object of getQObject()
// has the slots startUp() and shutDown(); the archiver reports its status with
// module type Archiver.
class IArchiverModule
{
public:
    virtual ~IArchiverModule() = default;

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
    virtual bool registerDelayedFileInfoConsumer(IDelayedFileInfoConsumer* consumer) = 0;
    virtual bool unregisterDelayedFileInfoConsumer(IDelayedFileInfoConsumer* consumer) = 0;
    virtual bool registerHistoryEventConsumer(IHistoryEventConsumer* consumer) = 0;
    virtual bool unregisterHistoryEventConsumer(IHistoryEventConsumer* consumer) = 0;
    virtual bool registerEventConsumer(IEventConsumer* consumer) = 0;
    virtual bool unregisterEventConsumer(IEventConsumer* consumer) = 0;
    virtual bool registerGuiNotificationConsumer(IGuiNotificationConsumer* consumer) = 0;
    virtual bool unregisterGuiNotificationConsumer(IGuiNotificationConsumer* consumer) = 0;

    // The archiver's own archive-job consumer, joined to every archive-job producer.
    virtual IArchiveJobConsumer* getArchiveJobConsumer() = 0;
};
