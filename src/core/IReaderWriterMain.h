#pragma once

class QObject;
class IEventConsumer;
class IEventProducer;

// The main object of the transfer side as the module supervisor drives it. It
// runs in the reader/writer thread. The object of getQObject() has the slots
// onStart() and onTermination(), the signal doReady() once all its components
// run, and the signals and slots that the supervisor relays (see CWatchDog).
class IReaderWriterMain
{
public:
    virtual ~IReaderWriterMain() = default;

    virtual QObject* getQObject() = 0;
    // 2 while running.
    virtual int getState() const = 0;
    virtual IEventConsumer* getEventConsumer() = 0;
    virtual IEventProducer* getEventProducer() = 0;
};
