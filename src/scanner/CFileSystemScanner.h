#pragma once

#include <QMutex>
#include <QObject>

#include "core/IScannerModule.h"
#include "scanner/CScanner.h"
#include "scanner/CScannerDeamonThread.h"
#include "threading/CSingleton.h"

// The scanner module: the module supervisor's one entry to the scan-job queue,
// which runs in the module's deamon thread. Every operation is one locked,
// synchronous call in the caller's thread.
class CFileSystemScanner : public QObject, public IScannerModule, public CSingleton<CFileSystemScanner>
{
    Q_OBJECT
    friend class CSingleton<CFileSystemScanner>;

public:
    ~CFileSystemScanner() override;

    QObject* getQObject() override;
    void activateSpace(quint32 spaceID) override;
    void deactivateSpace(quint32 spaceID) override;
    bool registerStatusInfoConsumer(IStatusInfoConsumer* consumer) override;
    bool unregisterStatusInfoConsumer(IStatusInfoConsumer* consumer) override;
    bool registerArchiveJobConsumer(IArchiveJobConsumer* consumer) override;
    bool unregisterArchiveJobConsumer(IArchiveJobConsumer* consumer) override;
    bool registerScanJobProducer(IScanJobProducer* producer) override;
    bool unregisterScanJobProducer(IScanJobProducer* producer) override;
    IScanJobConsumer* getScanJobConsumer() override;

    CScanner& scanner() { return m_Scanner; }

public slots:
    bool startUp();
    bool shutDown();

protected:
    CFileSystemScanner();

private:
    bool startDeamon();
    bool stopDeamon();

    QMutex m_Mutex;
    CScanner m_Scanner;
    CScannerDeamonThread m_DeamonThread;
    bool m_DeamonConnected;
};
