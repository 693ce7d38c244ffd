#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

class QObject;
class ISpaceObserverNotificationProducer;

// Changes of a space's root folder.
// The implementing class declares its overrides of these slots in its slots section.
class ISpaceObserverNotificationConsumer
{
public:
    ISpaceObserverNotificationConsumer() = default;
    virtual ~ISpaceObserverNotificationConsumer() = default;

    virtual void onSpaceRootPathChanged(const quint32 spaceID, const QString newSpaceRootPath, const QString oldSpaceRootPath) = 0;
    virtual void onSpaceRootPathLost(const quint32 spaceID, const QString lostSpaceRootPath) = 0;
    virtual void onInvalidSpaceRootPath(const quint32 spaceID, const QString spaceRootPath) = 0;

    virtual QObject* getQObject();
    virtual bool connectProducer(ISpaceObserverNotificationProducer* producer);
    virtual bool disconnectProducer(ISpaceObserverNotificationProducer* producer);

protected:
    QList<ISpaceObserverNotificationProducer*> m_Producers;
};
