#pragma once

#include <QAtomicInt>
#include <QDateTime>
#include <QFlags>
#include <QMetaType>
#include <QObject>
#include <QRecursiveMutex>

#include <functional>
#include <memory>

#include "threading/CSingleton.h"

class QNetworkConfigurationManager;

// What many threads ask about the network side: whether the user has
// switched synchronisation on, whether the registration server answered
// lately and which kinds of transfer are waiting or running. Each change is
// announced once. A single failed registration-server request is not
// believed: flaky networks would otherwise make the views flicker.
class CNetworkState : public QObject, public CSingleton<CNetworkState>
{
    Q_OBJECT
    friend class CSingleton<CNetworkState>;

public:
    enum ETransferFlag
    {
        eNoTransfer = 0,
        eBlobUpload = 1,
        eDownload = 2,
        eMessageUpload = 4,
        eLogRead = 8
    };
    Q_DECLARE_FLAGS(ETransferFlags, ETransferFlag)
    Q_FLAG(ETransferFlags)

    enum ESyncState
    {
        eSyncOff = 0,
        eSyncOn = 1
    };
    Q_ENUM(ESyncState)

    enum ENetworkState
    {
        eNotReachable = 0,
        eReachable = 1
    };
    Q_ENUM(ENetworkState)

    // Failures are believed from the fourth in a row on, and only once this
    // long has passed since the last report that took effect.
    static constexpr int kFailuresIgnored = 3;
    static constexpr qint64 kFailureHoldOffSecs = 60;
    // At most one probe per this many seconds of configuration changes.
    static constexpr qint64 kProbeIntervalSecs = 10;

    ~CNetworkState() override;

    ESyncState getSyncState() const;
    void setSyncState(ESyncState state);
    ENetworkState getRegserverState() const;
    void setRegserverState(ENetworkState state);
    ETransferFlags getTransferFlags() const;
    void setTransferFlags(const ETransferFlags& flags);

    // Seams for tests: the clock the time rules read, and the registration
    // server probe run after a configuration change.
    using TClock = std::function<QDateTime()>;
    using TProbe = std::function<void()>;
    void setClock(TClock clock);
    void setProbe(TProbe probe);

signals:
    void doTransferFlagsChanged(CNetworkState::ETransferFlags flags);
    void doSyncStateChanged(CNetworkState::ESyncState state);
    void doRegserverStateChanged(CNetworkState::ENetworkState state);

public slots:
    void onChange();

private:
    CNetworkState();
    QDateTime now() const;

    QAtomicInt m_TransferFlags{0};
    QAtomicInt m_SyncState{eSyncOn};
    ENetworkState m_RegserverState = eReachable;
    int m_FailureCount = kFailuresIgnored;
    QDateTime m_LastRegserverContact;
    std::unique_ptr<QNetworkConfigurationManager> m_NetworkConfigurationManager;
    QDateTime m_LastChange;
    mutable QRecursiveMutex m_Mutex;
    TClock m_Clock;
    TProbe m_Probe;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CNetworkState::ETransferFlags)
Q_DECLARE_METATYPE(CNetworkState::ETransferFlags)
Q_DECLARE_METATYPE(CNetworkState::ESyncState)
Q_DECLARE_METATYPE(CNetworkState::ENetworkState)
