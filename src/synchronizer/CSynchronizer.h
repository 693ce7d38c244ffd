#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <functional>

#include "KL2Interfaces/IEventConsumer.h"
#include "KL2Interfaces/IStatusInfoProducer.h"
#include "synchronizer/CSynchronizerThreadManagement.h"

class AEvent;
class IDelayedFileEventInfoConsumer;
class IGuiNotificationConsumer;
class IHistoryEventConsumer;
class IScanJobConsumer;

// Every event waiting for the synchronizer, one first-in first-out queue per
// space, handed out one at a time with the spaces served in turn. It also
// keeps the read-only and the deactivated spaces, starts the worker whenever
// an event arrives and reports the module's status.
//
// Each queued event carries one hold that the queue owns: arrivals hand their
// hold over, getNextSynchronizerJob passes it to the caller, and dropping an
// event releases it.
class CSynchronizer : public QObject, public IEventConsumer, public IStatusInfoProducer
{
    Q_OBJECT

public:
    // How long a cleaned-up event id is still recognised as a repeat.
    static constexpr uint kKnownIDSeconds = 300;

    // The worker's job object comes from the factory (tests give their own).
    explicit CSynchronizer(CSynchronizerThreadManagement::TJobFactory factory = {});
    ~CSynchronizer() override;

    QObject* getQObject() override { return this; }

    bool getNextSynchronizerJob(AEvent** event);
    // An event id whose row is gone: repeats are dropped for kKnownIDSeconds.
    void removeEventIDFromList(quint32 eventID);
    // An event that leaves memory while its row stays (delayed, skipped,
    // dropped): the id is forgotten at once, so that the row can come back
    // in this run when it is handed over again.
    void forgetEventID(quint32 eventID);
    bool removeAllJobs(quint32 spaceID);
    bool synchronizerJobsExist();
    quint32 getSynchronizerJobSpaceCount();
    bool isReadOnlySpace(quint32 spaceID);
    bool isSpaceDeactivated(quint32 spaceID);

    bool registerGuiNotificationConsumer(IGuiNotificationConsumer* consumer);
    bool unregisterGuiNotificationConsumer(IGuiNotificationConsumer* consumer);
    bool registerScanJobConsumer(IScanJobConsumer* consumer);
    bool unregisterScanJobConsumer(IScanJobConsumer* consumer);
    bool registerEventConsumer(IEventConsumer* consumer);
    bool unregisterEventConsumer(IEventConsumer* consumer);
    bool registerHistoryEventConsumer(IHistoryEventConsumer* consumer);
    bool unregisterHistoryEventConsumer(IHistoryEventConsumer* consumer);
    bool registerDelayedFileEventInfoConsumer(IDelayedFileEventInfoConsumer* consumer);
    bool unregisterDelayedFileEventInfoConsumer(IDelayedFileEventInfoConsumer* consumer);

    // User actions applied here whose outgoing event could not be stored
    // yet: each kept with one hold, in the order the actions were made, until
    // a later attempt stores it. take hands them all over; giveBack puts the
    // ones still not stored in front of any kept since.
    void keepUnstoredUserAction(AEvent* copy);
    QList<AEvent*> takeUnstoredUserActions(quint32 spaceID);
    void giveBackUnstoredUserActions(quint32 spaceID, const QList<AEvent*>& actions);
    bool hasUnstoredUserActions(quint32 spaceID);

    // The dispatcher's busy and ready reports for a space.
    void reportBusy(quint32 spaceID);
    void reportReady(quint32 spaceID);

    CSynchronizerThreadManagement& threadManagement() { return m_ThreadManagement; }
    // Seconds since 1970 UTC; tests replace the clock.
    void setClock(std::function<uint()> clock);

public slots:
    void onActivateSpace(const quint32 spaceID) override;
    void onNewEvent(AEvent* event) override;
    void onReinsertSynchronizerJob(AEvent* event);
    void onDeleteFileFinally(const quint32 spaceID, const QString globalVersionID) override;
    void onReDownloadBlob(const quint32 spaceID, const QString globalVersionID, const QString fileName) override;

    void addReadOnlySpace(quint32 spaceID);
    void removeReadOnlySpace(quint32 spaceID);
    void deactivateSpace(quint32 spaceID);
    void activateSpace(quint32 spaceID);

    void startUp();
    void shutDown();

signals:
    void startingUp(const quint32 moduleType, const quint32 spaceID);
    void started(const quint32 moduleType, const quint32 spaceID);
    void shuttingDown(const quint32 moduleType, const quint32 spaceID);
    void shutDown(const quint32 moduleType, const quint32 spaceID);
    void ready(const quint32 moduleType, const quint32 spaceID);
    void busy(const quint32 moduleType, const quint32 spaceID);
    void abort(const quint32 moduleType, const quint32 spaceID);
    void overload(const quint32 moduleType, const quint32 spaceID);

private:
    // Called with m_JobsMutex held.
    void startWorker();
    void purgeExpiredIDs(uint now);
    void releaseQueue(QList<AEvent*>& queue);
    quint32 moduleType() const;

    QMutex m_JobsMutex;
    QMutex m_ReadOnlyMutex;
    QMutex m_DeactivatedMutex;
    QMutex m_UnstoredMutex;
    QHash<quint32, QList<AEvent*>> m_UnstoredUserActions;
    quint32 m_LastServedIndex;
    QList<quint32> m_SpacesWithJobs;
    // A set, not a list: every arrival asks it, and a list made that linear.
    QSet<quint32> m_KnownEventIDs;
    QHash<quint32, uint> m_EventIDExpiry;
    QHash<quint32, QList<AEvent*>> m_Jobs;
    std::function<uint()> m_Clock;
    CSynchronizerThreadManagement m_ThreadManagement;
    QSet<quint32> m_ReadOnlySpaces;
    QSet<quint32> m_DeactivatedSpaces;
};
