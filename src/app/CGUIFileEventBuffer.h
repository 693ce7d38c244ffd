#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

#include "KL2Interfaces/IGuiNotificationConsumer.h"

// Collects what the worker modules want the views to show and hands it on in
// one burst when asked (onProceedeUpdate): repeated refreshes of a path are
// merged, so that a busy module never floods the main thread. Conflicts,
// name collisions and trash totals are passed on at once.
class CGUIFileEventBuffer : public QObject, public IGuiNotificationConsumer
{
    Q_OBJECT

public:
    explicit CGUIFileEventBuffer(QObject* parent = nullptr);

    QObject* getQObject() override { return this; }
    // Paths waiting for the next burst, over all spaces.
    int pendingRefreshCount() const;

public slots:
    void onRefreshDBPathInfo(const quint32 spaceID, const QString path) override;
    void onUpdateVersionsByPath(const quint32 spaceID, const QString path) override;
    void onRefreshTrash(const quint32 spaceID, const int trashedFiles, const quint64 trashedFileSize) override;
    void onConflictDetected(const quint32 spaceID, const QString path, const QString name) override;
    void onNameCollisionDetected(const quint32 spaceID, const QString path, const QString name) override;
    void onEventInStarted(const quint32 eventType) override;
    void onEventInFinished(const quint32 eventType) override;
    void onEventOutStarted(const quint32 eventType) override;
    void onEventOutFinished(const quint32 eventType) override;
    void onEventOutFinishedTotally(quint32 eventType);
    // The burst: every merged refresh once, then doUpdateFinished.
    void onProceedeUpdate();

signals:
    void doRefreshForModel(quint32 spaceID, QString path);
    void doRefreshForVersionModel(quint32 spaceID, QString path);
    void doRefreshTrash(quint32 spaceID, int trashedFiles, quint64 trashedFileSize);
    void doConflictDetected(quint32 spaceID, QString path, QString name);
    void doNameCollisionDetected(quint32 spaceID, QString path, QString name);
    void doUpdateEventInProgress(quint32 done, quint32 total);
    void doUpdateEventOutProgress(quint32 done, quint32 total);
    void doUpdateFinished();

private:
    mutable QMutex m_Mutex;
    QHash<quint32, QSet<QString>> m_RefreshPaths;
    QHash<QString, quint32> m_VersionPaths;
    quint32 m_EventInDone = 0;
    quint32 m_EventInTotal = 0;
    quint32 m_EventOutDone = 0;
    quint32 m_EventOutTotal = 0;
    bool m_EventInChanged = true;
    bool m_EventOutChanged = true;
};
