#pragma once

class QObject;
class IScanJobProducer;

// Turns the module supervisor's scan requests into scan jobs for the scanner.
// The object of getQObject() has the slot
// onDoSyncJob(const quint32 spaceID, const QString rootPath, const QString globalID).
class IScanTrigger
{
public:
    virtual ~IScanTrigger() = default;

    virtual QObject* getQObject() = 0;
    virtual IScanJobProducer* getScanJobProducer() = 0;
};
