#pragma once

class QObject;
class IArchiveCacheProgressInfoConsumer;
class IArchiveManagerStatusProducer;
class IStatusInfoProducer;

// The archive cache manager as the module supervisor drives it. The object of
// getQObject() has the slots startUp() and shutDown(); it reports its status
// with module type ArchiveManager.
class IArchiveManagerModule
{
public:
    virtual ~IArchiveManagerModule() = default;

    virtual QObject* getQObject() = 0;
    virtual IStatusInfoProducer* getStatusInfoProducer() = 0;
    // Its requests to stop, start and abort-stop the modules' archive access.
    virtual IArchiveManagerStatusProducer* getArchiveManagerStatusProducer() = 0;
    virtual bool registerArchiveCacheProgressInfoConsumer(IArchiveCacheProgressInfoConsumer* consumer) = 0;
    virtual bool unregisterArchiveCacheProgressInfoConsumer(IArchiveCacheProgressInfoConsumer* consumer) = 0;
};
