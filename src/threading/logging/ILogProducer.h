#pragma once

class QObject;

// The object that emits newLogMessage(QString) for every accepted log line.
class ILogProducer
{
public:
    virtual ~ILogProducer() = default;
    virtual QObject* getQObject() { return nullptr; }
};
