#pragma once

#include <QAtomicInt>
#include <QMutex>
#include <QObject>

class AEvent;
class CMessageBuilderDeamon;
class ITransferMessageListener;

// Turns every event forwarded by the reader/writer main object into one
// request for a sweep of the builder pool; the events themselves are not
// read, the outgoing table is the work.
class CLocalEventListener : public QObject
{
    Q_OBJECT

public:
    CLocalEventListener(int threadCount, quint32 maxBlobKiB, quint32 maxPackageKiB, ITransferMessageListener* listener);
    ~CLocalEventListener() override;

    int isStopped() const { return m_Stopped.loadAcquire(); }
    // The pool while listening (for the reader/writer's own checks and tests).
    CMessageBuilderDeamon* getPool() const { return m_Pool; }

signals:
    void doStartMessages();

public slots:
    void onNewEvent(AEvent* event);
    void startListening();
    void onTermination();

private:
    QMutex m_Mutex;
    ITransferMessageListener* m_Listener;
    CMessageBuilderDeamon* m_Pool = nullptr;
    int m_ThreadCount;
    quint32 m_MaxPackageKiB;
    quint32 m_MaxBlobKiB;
    QAtomicInt m_Stopped {1};
};
