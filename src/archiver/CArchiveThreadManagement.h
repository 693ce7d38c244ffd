#pragma once

#include <QObject>

#include "archiver/CDelayedArchiverThread.h"
#include "archiver/CFSJobArchiver.h"
#include "archiver/CFSJobArchiverThread.h"

class CArchiver;
class IEventConsumer;
class IGuiNotificationConsumer;
class IHistoryEventConsumer;
class IScanJobConsumer;
class QTimerEvent;

// The two job processors and their threads: starts them when jobs arrive,
// starts them again when they end while jobs wait, stops them at shut-down,
// and joins every consumer to both processors.
class CArchiveThreadManagement : public QObject
{
    Q_OBJECT

public:
    explicit CArchiveThreadManagement(CArchiver* archiver);
    ~CArchiveThreadManagement() override;

    bool startUp();
    bool shutDown();
    bool startFSArchiver();
    bool startDelayedArchiver();
    void stopFSArchiver();
    void stopDelayedArchiver();

    bool registerEventConsumer(IEventConsumer* consumer);
    bool unregisterEventConsumer(IEventConsumer* consumer);
    bool registerGuiNotificationConsumer(IGuiNotificationConsumer* consumer);
    bool unregisterGuiNotificationConsumer(IGuiNotificationConsumer* consumer);
    bool registerHistoryEventConsumer(IHistoryEventConsumer* consumer);
    bool unregisterHistoryEventConsumer(IHistoryEventConsumer* consumer);
    bool registerScanJobConsumer(IScanJobConsumer* consumer);
    bool unregisterScanJobConsumer(IScanJobConsumer* consumer);

    CFSJobArchiver& delayedJobArchiver() { return m_DelayedJobArchiver; }
    CFSJobArchiver& fsJobArchiver() { return m_FSJobArchiver; }

signals:
    void doStartDelayedProcessing();
    void doStopDelayedProcessing();

public slots:
    void onFSArchiverThreadStarted();
    void onFSArchiverThreadFinished();
    void onFSArchiverThreadTerminated();
    void onDelayedArchiverThreadStarted();
    void onDelayedArchiverThreadFinished();
    void onDelayedArchiverThreadTerminated();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    CArchiver* m_Archiver;
    CFSJobArchiver m_DelayedJobArchiver;
    CFSJobArchiver m_FSJobArchiver;
    CDelayedArchiverThread m_DelayedArchiverThread;
    CFSJobArchiverThread m_FSJobArchiverThread;
    bool m_ShuttingDown;
    int m_RestartTimerId;
    bool m_Connected;
};
