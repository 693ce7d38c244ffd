#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "synchronizer/CFSSynchronizerThread.h"

class CFSJobSynchronizer;
class CSynchronizer;

// The synchronizer's worker thread, which exists only while events wait: it
// is started on each arrival, ends when the queues are empty, and is started
// again when events are left over at its end.
class CSynchronizerThreadManagement : public QObject
{
    Q_OBJECT

public:
    using TJobFactory = std::function<CFSJobSynchronizer*(CSynchronizer*)>;
    static constexpr int kRestartRetryMs = 1000;

    CSynchronizerThreadManagement(CSynchronizer* synchronizer, TJobFactory factory);
    ~CSynchronizerThreadManagement() override;

    bool startUp();
    bool shutDown();
    bool startFSSynchronizer();
    void stopFSSynchronizer();

    CFSJobSynchronizer* jobSynchronizer() const { return m_JobSynchronizer.get(); }
    CFSSynchronizerThread& thread() { return m_Thread; }

public slots:
    void onFSSynchronizerThreadStarted();
    void onFSSynchronizerThreadFinished();
    void onFSSynchronizerThreadTerminated();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    bool restartWhenJobsRemain();

    CSynchronizer* m_Synchronizer;
    std::unique_ptr<CFSJobSynchronizer> m_JobSynchronizer;
    CFSSynchronizerThread m_Thread;
    bool m_Stopping;
    bool m_Connected;
    int m_RestartTimerId;
};
