#pragma once

#include <QString>
#include <QtGlobal>

class ISpaceObserverNotificationConsumer;

// The observer of space root folders as the module supervisor drives it.
class ISpaceObserverModule
{
public:
    virtual ~ISpaceObserverModule() = default;

    virtual bool addSpace(quint32 spaceID, const QString& rootPath) = 0;
    virtual bool removeSpace(quint32 spaceID) = 0;
    virtual bool registerSpaceObserverNotificationConsumer(ISpaceObserverNotificationConsumer* consumer) = 0;
    virtual bool unregisterSpaceObserverNotificationConsumer(ISpaceObserverNotificationConsumer* consumer) = 0;
};
