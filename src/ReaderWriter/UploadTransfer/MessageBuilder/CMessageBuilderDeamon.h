#pragma once

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>

class CDBAPI;
class CThreadReference;
class ITransferMessageListener;

// The pool of builder threads: on each request it reads which spaces have
// waiting outgoing events and hands them, highest priority first, to idle
// threads, one space per thread and never one space to two threads.
class CMessageBuilderDeamon : public QObject
{
    Q_OBJECT

public:
    CMessageBuilderDeamon(quint32 maxPackageKiB, quint32 maxBlobKiB, ITransferMessageListener* listener, int threadCount,
                          QObject* parent = nullptr);
    ~CMessageBuilderDeamon() override;

    // The order in which a sweep hands out spaces (id to priority): highest
    // priority first, the smaller id among equals; spaces of priority 0 last,
    // in ascending id, so that every sweep ends.
    static QList<quint32> handOutOrder(const QMap<quint32, quint32>& priorities);

    int threadCount() const { return m_Threads.size(); }
    // The spaces the threads are building for (0 for an idle thread), in thread order.
    QList<quint32> busySpaces();

public slots:
    void startCreatingMessages();
    void onBuilderThreadFinished();
    void onTermination();

private:
    QMap<quint32, quint32> readInSpaceOrder();
    CThreadReference* getIdleThread();
    void resetEventsTable();
    void cleanUpThreads();
    CDBAPI* getDBAPI();

    CDBAPI* m_DBAPI = nullptr;
    QMutex m_Mutex;
    QList<CThreadReference*> m_Threads;
    bool m_Terminating = false;
    quint32 m_MaxPackageKiB;
    quint32 m_MaxBlobKiB;
    ITransferMessageListener* m_Listener;
};
