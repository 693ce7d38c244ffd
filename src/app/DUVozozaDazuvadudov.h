#pragma once

#include <QLockFile>
#include <QMutex>
#include <QString>
#include <memory>

#include "app/CSingleInstanceApplication.h"

class QSessionManager;
class QWidget;

// The process's application object: one running instance per user, which a
// later start wakes up or stops. Session-management requests are only logged.
class DUVozozaDazuvadudov : public CSingleInstanceApplication
{
    Q_OBJECT

public:
    DUVozozaDazuvadudov(const QString& id, int& argc, char** argv, bool guiEnabled);
    ~DUVozozaDazuvadudov() override;

    static bool isFirstInstance();
    static bool isFirstInstance0();
    static bool isFirstInstance1();
    static bool isFirstInstance2();
    static bool quitRunningInstance();

    // Two starts at the same moment both find no pid file; the lock in the
    // data folder lets only one of them run. Held until the process ends.
    bool claimInstanceLock();
    static QString getInstanceLockFile();

    void commitData(QSessionManager& manager);
    void saveState(QSessionManager& manager);

signals:
    void systemShutDownRequest(uint reason);
    void systemShuttingDown(uint reason);
    void systemSuspending();
    void systemResuming();

public slots:
    void dissallowShutDown();
    void allowShutDown();
    void onCommitDataRequest(QSessionManager& manager);
    void onSaveStateRequest(QSessionManager& manager);
    void onFocusChanged(QWidget* old, QWidget* now);
    void onLastWindowClosed();

private:
    QMutex m_Mutex;
    bool m_ShutDownDisallowed = false;
    std::unique_ptr<QLockFile> m_InstanceLock;
};
