#pragma once

#include <QObject>
#include <QRecursiveMutex>

class CMessageBuilder;
class CMessageBuilderThread;
class ITransferMessageListener;

// One builder thread of the pool with its builder, and the space it is
// building for (0 while idle). The space stays set until the end of the pass
// has been seen here, so that no second thread takes the same space.
class CThreadReference : public QObject
{
    Q_OBJECT

public:
    // A builder that has not ended this long after its stop request is killed.
    static constexpr unsigned long kStopWaitMs = 10000;

    CThreadReference(quint32 maxBlobKiB, quint32 maxPackageKiB, ITransferMessageListener* listener);
    ~CThreadReference() override;

    void startForSpace(quint32 spaceID);
    bool isBusy();
    // Whether the thread itself still runs; its own busy marks are cleared
    // by queued bookkeeping in the pool's thread.
    bool isThreadAlive();
    quint32 getSpaceID();
    void onTerminate();

signals:
    void threadFinished();

public slots:
    void onThreadFinished();

private:
    CMessageBuilderThread* m_Thread;
    CMessageBuilder* m_Builder;
    quint32 m_SpaceID = 0;
    QRecursiveMutex m_Mutex;
};
