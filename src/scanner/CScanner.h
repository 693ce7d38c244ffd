#pragma once

#include <QList>
#include <QMutex>
#include <QObject>

#include "KL2Interfaces/IScanJobConsumer.h"
#include "KL2Interfaces/IStatusInfoProducer.h"
#include "archiver/CLockedSpaceSet.h"
#include "scanner/CScanThreadManagement.h"

class CFileSystemScanJob;
class IArchiveJobConsumer;

// The scanner's queue of scan jobs, oldest first, and the spaces it must leave
// alone. Lives in the scanner's deamon thread; the worker thread takes jobs
// from it directly.
class CScanner : public QObject, public IScanJobConsumer, public IStatusInfoProducer
{
    Q_OBJECT

public:
    CScanner();
    ~CScanner() override;

    QObject* getQObject() override;

    bool getNextScanJob(CFileSystemScanJob** job);
    quint32 getScanJobCount();
    bool scanJobsExists();
    bool isSpaceExcluded(quint32 spaceID);

    // The worker reports its locked work on a space through the scanner's status signals.
    void reportBusy(quint32 spaceID);
    void reportReady(quint32 spaceID);

    CScanThreadManagement& threadManagement() { return m_ThreadManagement; }

signals:
    void startingUp(quint32 type, quint32 id = 0);
    void started(quint32 type, quint32 id = 0);
    void shuttingDown(quint32 type, quint32 id = 0);
    void shutDown(quint32 type, quint32 id = 0);
    void ready(quint32 type, quint32 id = 0);
    void busy(quint32 type, quint32 id = 0);
    void abort(quint32 type, quint32 id = 0);
    void overload(quint32 type, quint32 id = 0);

public slots:
    void onNewFileSystemScanJob(CFileSystemScanJob* job) override;
    void startUp();
    void shutDown();
    bool registerArchiveJobConsumer(IArchiveJobConsumer* consumer);
    bool unregisterArchiveJobConsumer(IArchiveJobConsumer* consumer);
    void activateSpace(quint32 spaceID);
    void deactivateSpace(quint32 spaceID);

private:
    void insertNewScanJob(CFileSystemScanJob* job);
    void initialize();
    void finalize();

    QMutex m_QueueMutex;
    QList<CFileSystemScanJob*> m_Jobs;
    CScanThreadManagement m_ThreadManagement;
    CLockedSpaceSet m_DeactivatedSpaces;
};
