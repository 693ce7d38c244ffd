#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>

#include "KL2Interfaces/IScanJobProducer.h"
#include "core/IScanTrigger.h"

class CFileSystemScanJob;

// Turns the module supervisor's request to scan one space into one compare job.
class CScanTrigger : public QObject, public IScanJobProducer, public IScanTrigger
{
    Q_OBJECT

public:
    explicit CScanTrigger(QObject* parent = nullptr);

    QObject* getQObject() override;
    IScanJobProducer* getScanJobProducer() override;

signals:
    void newFileSystemScanJob(CFileSystemScanJob* job);

public slots:
    void onDoSyncJob(const quint32 spaceID, const QString rootPath, const QString globalID);

private:
    void generateScanJob(quint32 spaceID, const QString& folder, const QByteArray& globalID);

    QMutex m_Mutex;
};
