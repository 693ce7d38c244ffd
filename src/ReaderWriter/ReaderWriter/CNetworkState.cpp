#include "ReaderWriter/ReaderWriter/CNetworkState.h"

#include <QMutexLocker>
#include <QtGlobal>

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
#include <QNetworkConfigurationManager>

#include "IniFile/CIniFileSettings.h"
#include "RegServerCom/CRegistration.h"
#include "threading/assertions/assertion.h"

CNetworkState::CNetworkState()
    : m_SyncState(CIniFileSettings::instance()->isOnline() ? eSyncOn : eSyncOff),
      m_NetworkConfigurationManager(std::make_unique<QNetworkConfigurationManager>()),
      m_Probe([] {
          CRegistration registration;
          registration.checkInternetConnection();
      })
{
    const QDateTime start = now();
    m_LastRegserverContact = start.addSecs(-(kFailureHoldOffSecs + 1));
    m_LastChange = start;

    qRegisterMetaType<CNetworkState::ETransferFlags>("CNetworkState::ETransferFlags");
    qRegisterMetaType<CNetworkState::ESyncState>("CNetworkState::ESyncState");
    qRegisterMetaType<CNetworkState::ENetworkState>("CNetworkState::ENetworkState");

    // Every registration-server request tells us whether it got through.
    CRegistration::setOutcomeListener(
        [this](bool reachable) { setRegserverState(reachable ? eReachable : eNotReachable); });

    m_NetworkConfigurationManager->updateConfigurations();
    QNetworkConfigurationManager* manager = m_NetworkConfigurationManager.get();
    bool connRes = connect(manager, &QNetworkConfigurationManager::configurationAdded, this,
                           &CNetworkState::onChange, Qt::QueuedConnection);
    KL_THROW_ASSERT(connRes);
    connRes = connect(manager, &QNetworkConfigurationManager::configurationRemoved, this, &CNetworkState::onChange,
                      Qt::QueuedConnection);
    KL_THROW_ASSERT(connRes);
    connRes = connect(manager, &QNetworkConfigurationManager::configurationChanged, this, &CNetworkState::onChange,
                      Qt::QueuedConnection);
    KL_THROW_ASSERT(connRes);
    connRes = connect(manager, &QNetworkConfigurationManager::updateCompleted, this, &CNetworkState::onChange,
                      Qt::QueuedConnection);
    KL_THROW_ASSERT(connRes);
}

CNetworkState::~CNetworkState()
{
    CRegistration::setOutcomeListener({});
}

QT_WARNING_POP

QDateTime CNetworkState::now() const
{
    return m_Clock ? m_Clock() : QDateTime::currentDateTimeUtc();
}

void CNetworkState::setClock(TClock clock)
{
    QMutexLocker lock(&m_Mutex);
    m_Clock = std::move(clock);
}

void CNetworkState::setProbe(TProbe probe)
{
    QMutexLocker lock(&m_Mutex);
    m_Probe = std::move(probe);
}

CNetworkState::ESyncState CNetworkState::getSyncState() const
{
    return ESyncState(m_SyncState.loadAcquire());
}

void CNetworkState::setSyncState(ESyncState state)
{
    const int previous = m_SyncState.fetchAndStoreOrdered(state);
    if (previous != state)
        emit doSyncStateChanged(state);
    CIniFileSettings::instance()->setOnline(state == eSyncOn);
}

CNetworkState::ENetworkState CNetworkState::getRegserverState() const
{
    QMutexLocker lock(&m_Mutex);
    return m_RegserverState;
}

void CNetworkState::setRegserverState(ENetworkState state)
{
    QMutexLocker lock(&m_Mutex);
    const QDateTime current = now();
    if (state != eReachable) {
        const int count = m_FailureCount++;
        if (count < kFailuresIgnored)
            return;
        if (current < m_LastRegserverContact.addSecs(kFailureHoldOffSecs))
            return;
    }
    m_FailureCount = 0;
    m_LastRegserverContact = current;
    if (state != m_RegserverState) {
        m_RegserverState = state;
        emit doRegserverStateChanged(state);
    }
}

CNetworkState::ETransferFlags CNetworkState::getTransferFlags() const
{
    return ETransferFlags(m_TransferFlags.loadAcquire());
}

void CNetworkState::setTransferFlags(const ETransferFlags& flags)
{
    const int value = int(flags);
    const int previous = m_TransferFlags.fetchAndStoreOrdered(value);
    if (previous != value)
        emit doTransferFlagsChanged(flags);
}

void CNetworkState::onChange()
{
    if (now() < m_LastChange.addSecs(kProbeIntervalSecs))
        return;
    TProbe probe;
    {
        QMutexLocker lock(&m_Mutex);
        m_FailureCount = kFailuresIgnored;
        m_LastRegserverContact = now().addSecs(-(kFailureHoldOffSecs + 1));
        probe = m_Probe;
    }
    if (probe)
        probe();
    m_LastChange = now();
}
