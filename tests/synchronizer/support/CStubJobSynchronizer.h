#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <atomic>

#include "synchronizer/CFSJobSynchronizer.h"

// A job object whose file-deletion handler records the event and ends it as
// a handler must; its behaviour per event name is scripted by the test.
class CStubJobSynchronizer : public CFSJobSynchronizer
{
    Q_OBJECT

public:
    enum TAction
    {
        eFinish,        // row deleted, hold released (or kept for a user action)
        eFail,          // hold released, nothing applied
        eThrowException, // released, then a CException thrown by pointer
        eThrowInt,      // released, then an int thrown
        eDelay          // the disk step "failed": delayed with error code 2
    };

    explicit CStubJobSynchronizer(CSynchronizer* synchronizer);

    void script(const QString& name, TAction action);
    // "<space>:<name>" in the order handled.
    QStringList handled() const;
    void clearHandled();
    // Counts no-op events without recording them (benchmark).
    void setCountOnly(bool countOnly) { m_CountOnly = countOnly; }
    int handledCount() const { return m_Count.load(); }
    // Handlers that ran while the object belonged to another thread than
    // the one running them (its queued signals and timers would go there).
    int handledAway() const { return m_Away.load(); }

    bool processDeleteFileEvent(CEventFileDeleted* event) override;

private:
    mutable QMutex m_Mutex;
    QStringList m_Handled;
    QHash<QString, TAction> m_Script;
    bool m_CountOnly = false;
    std::atomic<int> m_Count {0};
    std::atomic<int> m_Away {0};
};
