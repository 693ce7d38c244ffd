#pragma once

#include <QMutex>
#include <QObject>

#include "core/ISynchronizerModule.h"
#include "synchronizer/CSynchronizer.h"
#include "synchronizer/CSynchronizerDeamonThread.h"
#include "threading/CSingleton.h"

// The synchronizer as the module supervisor drives it: it owns the queue and
// the thread that hosts it, serialises every call with one mutex and passes
// it on.
class CFileSystemSynchronizer : public QObject, public ISynchronizerModule, public CSingleton<CFileSystemSynchronizer>
{
    Q_OBJECT
    friend class CSingleton<CFileSystemSynchronizer>;

public:
    ~CFileSystemSynchronizer() override;

    QObject* getQObject() override { return this; }
    void activateSpace(quint32 spaceID) override;
    void deactivateSpace(quint32 spaceID) override;
    void removeAllJobs(quint32 spaceID) override;
    void addReadOnlySpace(quint32 spaceID) override;
    void removeReadOnlySpace(quint32 spaceID) override;

    bool registerStatusInfoConsumer(IStatusInfoConsumer* consumer) override;
    bool unregisterStatusInfoConsumer(IStatusInfoConsumer* consumer) override;
    bool registerScanJobConsumer(IScanJobConsumer* consumer) override;
    bool unregisterScanJobConsumer(IScanJobConsumer* consumer) override;
    bool registerHistoryEventConsumer(IHistoryEventConsumer* consumer) override;
    bool unregisterHistoryEventConsumer(IHistoryEventConsumer* consumer) override;
    bool registerDelayedFileEventInfoConsumer(IDelayedFileEventInfoConsumer* consumer) override;
    bool unregisterDelayedFileEventInfoConsumer(IDelayedFileEventInfoConsumer* consumer) override;
    bool registerEventConsumer(IEventConsumer* consumer) override;
    bool unregisterEventConsumer(IEventConsumer* consumer) override;
    bool registerEventProducer(IEventProducer* producer) override;
    bool unregisterEventProducer(IEventProducer* producer) override;
    bool registerGuiNotificationConsumer(IGuiNotificationConsumer* consumer) override;
    bool unregisterGuiNotificationConsumer(IGuiNotificationConsumer* consumer) override;

    CSynchronizer& synchronizer() { return m_Synchronizer; }

public slots:
    bool startUp();
    bool shutDown();

protected:
    // Tests give the worker a job object of their own.
    explicit CFileSystemSynchronizer(CSynchronizerThreadManagement::TJobFactory factory = {});

private:
    bool startDeamon();
    bool stopDeamon();

    QMutex m_Mutex;
    CSynchronizer m_Synchronizer;
    CSynchronizerDeamonThread m_DeamonThread;
    bool m_DeamonConnected;
};
