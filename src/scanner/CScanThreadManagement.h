#pragma once

#include <QObject>

#include "scanner/CScanJobWorker.h"
#include "scanner/CScanJobWorkerThread.h"

class CScanner;
class IArchiveJobConsumer;
class QTimerEvent;

// The scan worker and its thread: started whenever a job is queued, started
// again when it ends while jobs wait, stopped when this object goes.
class CScanThreadManagement : public QObject
{
    Q_OBJECT

public:
    CScanThreadManagement(QObject* parent, CScanner* scanner);
    ~CScanThreadManagement() override;

    bool startScanner();
    void stopScanner();
    bool startUp();
    bool shutDown();
    bool registerArchiveJobConsumer(IArchiveJobConsumer* consumer);
    bool unregisterArchiveJobConsumer(IArchiveJobConsumer* consumer);

    CScanJobWorker& worker() { return m_Worker; }
    CScanJobWorkerThread& workerThread() { return m_WorkerThread; }

signals:
    void jobFinished(quint32 spaceID);

public slots:
    void onScannerThreadStarted();
    void onScannerThreadFinished();
    void onScannerThreadTerminated();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void restartWhileJobsWait(bool retryLater);

    CScanJobWorker m_Worker;
    CScanJobWorkerThread m_WorkerThread;
    CScanner* m_Scanner;
    bool m_Stopping;
    int m_RetryTimerID;
};
