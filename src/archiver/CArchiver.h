#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

#include "KL2Interfaces/IArchiveJobConsumer.h"
#include "KL2Interfaces/IDelayedFileInfoProducer.h"
#include "KL2Interfaces/IStatusInfoProducer.h"
#include "archiver/CArchiveJob.h"
#include "archiver/CArchiveThreadManagement.h"
#include "archiver/CArchiverJobQueue.h"
#include "archiver/CLockedSpaceSet.h"

class IEventConsumer;
class IGuiNotificationConsumer;
class IHistoryEventConsumer;
class IScanJobConsumer;

// Receives every archive job and keeps them per space in a normal and a
// delayed queue for the two job processors. Files that are still being
// written wait in the delayed queue with a growing delay; the views learn
// which files wait.
class CArchiver : public QObject, public IArchiveJobConsumer, public IDelayedFileInfoProducer, public IStatusInfoProducer
{
    Q_OBJECT

public:
    CArchiver();
    ~CArchiver() override;

    QObject* getQObject() override;

    // The seconds a job waits after its delay count reached `count`.
    static int delaySeconds(quint32 count);

    void insertNewArchiveJob(CArchiveJob* job);
    bool getNextArchiveJob(CArchiveJob** job);
    bool getNextDelayedArchiveJob(CArchiveJob** job);
    void reInsertDelayedArchiveJob(CArchiveJob* job);
    void delayArchiveJob(CArchiveJob* job);
    void forceAllDelayedJobs(quint32 spaceID);
    void signalDelayedInfo(CArchiveJob* job, bool delayed);
    void activateSpace(quint32 spaceID);
    void deactivateSpace(quint32 spaceID);
    bool isSpaceDeactivated(quint32 spaceID);
    void removeAllJobs(quint32 spaceID);
    void removeAllArchiveJobs(quint32 spaceID);
    void removeAllDelayedArchiveJobs(quint32 spaceID);
    bool hasArchiveJobs();
    bool hasDelayedArchiveJobs();
    int getQueuedSpaceCount();
    int getDelayedJobCount();
    int getJobCount();

    bool registerEventConsumer(IEventConsumer* consumer);
    bool unregisterEventConsumer(IEventConsumer* consumer);
    bool registerGuiNotificationConsumer(IGuiNotificationConsumer* consumer);
    bool unregisterGuiNotificationConsumer(IGuiNotificationConsumer* consumer);
    bool registerScanJobConsumer(IScanJobConsumer* consumer);
    bool unregisterScanJobConsumer(IScanJobConsumer* consumer);
    bool registerHistoryEventConsumer(IHistoryEventConsumer* consumer);
    bool unregisterHistoryEventConsumer(IHistoryEventConsumer* consumer);

    CArchiveThreadManagement& threadManagement() { return m_ThreadManagement; }

signals:
    void startingUp(quint32 type, quint32 id = 0);
    void started(quint32 type, quint32 id = 0);
    void shuttingDown(quint32 type, quint32 id = 0);
    void shutDown(quint32 type, quint32 id = 0);
    void ready(quint32 type, quint32 id = 0);
    void busy(quint32 type, quint32 id = 0);
    void abort(quint32 type, quint32 id = 0);
    void overload(quint32 type, quint32 id = 0);
    void doStartDelayed();
    void fileDelayed(const quint32 spaceID, const QString path, const QString name, const quint32 fileID);
    void fileUnDelayed(const quint32 spaceID, const QString path, const QString name, const quint32 fileID);

public slots:
    void onNewArchiveJob(CArchiveJob* job) override;
    void startUp();
    void shutDown();
    void onStartDelayed();

protected:
    // The processors' threads; a test of the queues alone replaces them.
    virtual bool startFSArchiver();
    virtual bool startDelayedArchiver();

private:
    void internalForceAllDelayedJobs(quint32 spaceID);
    // Tells the views that the removed create and modify jobs wait no longer.
    void signalUnDelayed(const QList<CArchiveJob*>& jobs);

    QMutex m_JobQueueMutex;
    QMutex m_DelayedJobQueueMutex;
    CArchiverJobQueue<CArchiveJob> m_JobQueue;
    CArchiverJobQueue<CArchiveJob> m_DelayedJobQueue;
    CArchiveThreadManagement m_ThreadManagement;
    CLockedSpaceSet m_DeactivatedSpaces;
};
