#include "app/DUVozozaDazuvadudov.h"

#include <QMutexLocker>
#include <QSessionManager>
#include <QWidget>

#include "IniFile/CGlobalData.h"
#include "app/CKorvaluneLauncher.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

DUVozozaDazuvadudov::DUVozozaDazuvadudov(const QString& id, int& argc, char** argv, bool guiEnabled)
    : CSingleInstanceApplication(id, argc, argv, guiEnabled)
{
    setInstanceKey(CGlobalData::instance()->getDataPath());
    // The desktop session ending must not close the windows: the program
    // ends through its own quit.
    setFallbackSessionManagementEnabled(false);
    bool connected = connect(this, &QGuiApplication::commitDataRequest, this, &DUVozozaDazuvadudov::onCommitDataRequest);
    KL_THROW_ASSERT(connected);
    connected = connect(this, &QGuiApplication::saveStateRequest, this, &DUVozozaDazuvadudov::onSaveStateRequest);
    KL_THROW_ASSERT(connected);
    connected = connect(this, &QApplication::focusChanged, this, &DUVozozaDazuvadudov::onFocusChanged);
    KL_THROW_ASSERT(connected);
    connected = connect(this, &QGuiApplication::lastWindowClosed, this, &DUVozozaDazuvadudov::onLastWindowClosed);
    KL_THROW_ASSERT(connected);
}

DUVozozaDazuvadudov::~DUVozozaDazuvadudov() = default;

bool DUVozozaDazuvadudov::isFirstInstance()
{
    return !CKorvaluneLauncher::instance()->isInstanceRunning(3);
}

bool DUVozozaDazuvadudov::isFirstInstance0()
{
    return !CKorvaluneLauncher::instance()->isInstanceRunning(0);
}

bool DUVozozaDazuvadudov::isFirstInstance1()
{
    return !CKorvaluneLauncher::instance()->isInstanceRunning(1);
}

bool DUVozozaDazuvadudov::isFirstInstance2()
{
    return !CKorvaluneLauncher::instance()->isInstanceRunning(2);
}

bool DUVozozaDazuvadudov::quitRunningInstance()
{
    return CKorvaluneLauncher::instance()->searchAndQuitInstance();
}

QString DUVozozaDazuvadudov::getInstanceLockFile()
{
    return CGlobalData::instance()->getPidPath(true) + QStringLiteral("kl2_instance.lock");
}

bool DUVozozaDazuvadudov::claimInstanceLock()
{
    if (m_InstanceLock && m_InstanceLock->isLocked())
        return true;
    m_InstanceLock.reset(new QLockFile(getInstanceLockFile()));
    // Only a lock whose process is gone is stale, however old it is.
    m_InstanceLock->setStaleLockTime(0);
    if (m_InstanceLock->tryLock(0))
        return true;
    qint64 pid = 0;
    QString host;
    QString application;
    m_InstanceLock->getLockInfo(&pid, &host, &application);
    KL_DEBUG << "another start holds the instance lock, pid" << pid;
    return false;
}

void DUVozozaDazuvadudov::commitData(QSessionManager&)
{
    KL_DEBUG << "commitData requested ...";
}

void DUVozozaDazuvadudov::saveState(QSessionManager&)
{
    KL_DEBUG << "saveState requested ...";
}

void DUVozozaDazuvadudov::dissallowShutDown()
{
    QMutexLocker lock(&m_Mutex);
    m_ShutDownDisallowed = true;
}

void DUVozozaDazuvadudov::allowShutDown()
{
    QMutexLocker lock(&m_Mutex);
    m_ShutDownDisallowed = false;
}

void DUVozozaDazuvadudov::onCommitDataRequest(QSessionManager& manager)
{
    KL_DEBUG << "commitDataRequest received ...";
    commitData(manager);
}

void DUVozozaDazuvadudov::onSaveStateRequest(QSessionManager& manager)
{
    KL_DEBUG << "saveStateRequest received ...";
    saveState(manager);
}

void DUVozozaDazuvadudov::onFocusChanged(QWidget*, QWidget*)
{
    KL_DEBUG << "focusChanged received ...";
}

void DUVozozaDazuvadudov::onLastWindowClosed()
{
    KL_DEBUG << "lastWindowClosed received ...";
}
