#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

class QObject;
class IGuiNotificationProducer;

// What job processing tells the user interface: paths and versions to refresh, trash totals, conflicts and name collisions, and the start and end of event processing.
// The implementing class declares its overrides of these slots in its slots section.
class IGuiNotificationConsumer
{
public:
    IGuiNotificationConsumer() = default;
    virtual ~IGuiNotificationConsumer() = default;

    virtual void onRefreshDBPathInfo(const quint32 spaceID, const QString path) = 0;
    virtual void onUpdateVersionsByPath(const quint32 spaceID, const QString path) = 0;
    virtual void onRefreshTrash(const quint32 spaceID, const int trashedFiles, const quint64 trashedFileSize) = 0;
    virtual void onConflictDetected(const quint32 spaceID, const QString path, const QString name) = 0;
    virtual void onNameCollisionDetected(const quint32 spaceID, const QString path, const QString name) = 0;
    virtual void onEventInStarted(const quint32 eventType) = 0;
    virtual void onEventInFinished(const quint32 eventType) = 0;
    virtual void onEventOutStarted(const quint32 eventType) = 0;
    virtual void onEventOutFinished(const quint32 eventType) = 0;

    virtual QObject* getQObject();
    virtual bool connectProducer(IGuiNotificationProducer* producer);
    virtual bool disconnectProducer(IGuiNotificationProducer* producer);

protected:
    QList<IGuiNotificationProducer*> m_Producers;
};
