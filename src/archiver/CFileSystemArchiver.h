#pragma once

#include <QMutex>
#include <QObject>

#include "archiver/CArchiver.h"
#include "archiver/CArchiverDeamonThread.h"
#include "core/IArchiverModule.h"
#include "threading/CSingleton.h"

class IArchiveJobProducer;

// The archiver as the module supervisor sees it: starts and stops the
// archiver's thread and hands every command and registration on to the job
// queues, one call at a time.
class CFileSystemArchiver : public QObject, public IArchiverModule, public CSingleton<CFileSystemArchiver>
{
    Q_OBJECT
    friend class CSingleton<CFileSystemArchiver>;

public:
    ~CFileSystemArchiver() override;

    QObject* getQObject() override;
    void activateSpace(quint32 spaceID) override;
    void deactivateSpace(quint32 spaceID) override;
    void removeAllJobs(quint32 spaceID) override;
    // A read-only or ignored space records nothing until it is released.
    void addReadOnlySpace(quint32 spaceID) override;
    void removeReadOnlySpace(quint32 spaceID) override;

    bool registerArchiveJobProducer(IArchiveJobProducer* producer);
    bool unregisterArchiveJobProducer(IArchiveJobProducer* producer);
    bool registerStatusInfoConsumer(IStatusInfoConsumer* consumer) override;
    bool unregisterStatusInfoConsumer(IStatusInfoConsumer* consumer) override;
    bool registerScanJobConsumer(IScanJobConsumer* consumer) override;
    bool unregisterScanJobConsumer(IScanJobConsumer* consumer) override;
    bool registerDelayedFileInfoConsumer(IDelayedFileInfoConsumer* consumer) override;
    bool unregisterDelayedFileInfoConsumer(IDelayedFileInfoConsumer* consumer) override;
    bool registerHistoryEventConsumer(IHistoryEventConsumer* consumer) override;
    bool unregisterHistoryEventConsumer(IHistoryEventConsumer* consumer) override;
    bool registerEventConsumer(IEventConsumer* consumer) override;
    bool unregisterEventConsumer(IEventConsumer* consumer) override;
    bool registerGuiNotificationConsumer(IGuiNotificationConsumer* consumer) override;
    bool unregisterGuiNotificationConsumer(IGuiNotificationConsumer* consumer) override;
    IArchiveJobConsumer* getArchiveJobConsumer() override;

    CArchiver& archiver() { return m_Archiver; }

public slots:
    bool startUp();
    bool shutDown();
    void forceAllDelayedJobs(quint32 spaceID);
    void forceAllDelayedJobs();

protected:
    CFileSystemArchiver();

private:
    bool startDeamon();
    bool stopDeamon();

    QMutex m_Mutex;
    CArchiver m_Archiver;
    CArchiverDeamonThread m_DeamonThread;
    bool m_DeamonConnected;
};
