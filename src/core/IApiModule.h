#pragma once

class QObject;
class IStatusInfoProducer;

// The local socket API module as the module supervisor drives it. The object
// of getQObject() has the slots onModuleStartUp() and onModuleShutDown() and the
// signal configsRefreshed(QList<quint32>) with the ids of the API configurations.
// It reports its status with module type SocketAPI and id 0 for itself, or a
// peer id for one peer.
class IApiModule
{
public:
    virtual ~IApiModule() = default;

    virtual QObject* getQObject() = 0;
    virtual IStatusInfoProducer* getStatusInfoProducer() = 0;
};
