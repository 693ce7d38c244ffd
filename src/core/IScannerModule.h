#pragma once

#include <QtGlobal>

class QObject;
class IArchiveJobConsumer;
class IScanJobConsumer;
class IScanJobProducer;
class IStatusInfoConsumer;

// The file-system scanner as the module supervisor drives it. The object of
// getQObject() has the slots startUp() and shutDown(); the scanner reports
// its status with module type Scanner.
class IScannerModule
{
public:
    virtual ~IScannerModule() = default;

    virtual QObject* getQObject() = 0;
    virtual void activateSpace(quint32 spaceID) = 0;
    virtual void deactivateSpace(quint32 spaceID) = 0;

    virtual bool registerStatusInfoConsumer(IStatusInfoConsumer* consumer) = 0;
    virtual bool unregisterStatusInfoConsumer(IStatusInfoConsumer* consumer) = 0;
    virtual bool registerArchiveJobConsumer(IArchiveJobConsumer* consumer) = 0;
    virtual bool unregisterArchiveJobConsumer(IArchiveJobConsumer* consumer) = 0;
    // The scanner consumes the scan jobs of the given producer.
    virtual bool registerScanJobProducer(IScanJobProducer* producer) = 0;
    virtual bool unregisterScanJobProducer(IScanJobProducer* producer) = 0;

    // The scanner's own scan-job consumer, handed to the archiver and the synchronizer.
    virtual IScanJobConsumer* getScanJobConsumer() = 0;
};
