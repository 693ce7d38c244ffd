#pragma once

#include <QMutex>
#include <QObject>

#include "KL2Interfaces/IScanJobProducer.h"

class CFileSystemScanJob;
class QTimer;

// One compare job for every active space each time its timer fires. Idle
// until one of the start slots is called.
class CPeriodicScanTrigger : public QObject, public IScanJobProducer
{
    Q_OBJECT

public:
    explicit CPeriodicScanTrigger(QObject* parent = nullptr);
    ~CPeriodicScanTrigger() override;

    QObject* getQObject() override;
    quint32 getTriggerInterval() const { return m_Interval; }
    // The running timer's interval in milliseconds, -1 when none runs.
    int activeInterval() const;

signals:
    void newFileSystemScanJob(CFileSystemScanJob* job);

public slots:
    void startTrigger(quint32 milliseconds);
    void startTrigger();
    void stopTrigger();
    void setTriggerInterval(quint32 milliseconds);
    void onTimeOut();

private:
    void generateScanJobs();

    QTimer* m_Trigger;
    QMutex m_Mutex;
    quint32 m_Interval;
};
