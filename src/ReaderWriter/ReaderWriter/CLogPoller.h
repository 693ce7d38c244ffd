#pragma once

#include <QAtomicInt>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <functional>

#include "ReaderWriter/HostServerCom/AProtocol.h"
#include "ReaderWriter/HostServerCom/CTransferUrl2.h"
#include "ReaderWriter/ReaderWriter/CDepotFolderMisses.h"
#include "ReaderWriter/ReaderWriter/CHeldSpaces.h"
#include "ReaderWriter/ReaderWriter/CNetworkState.h"
#include "ReaderWriter/ReaderWriter/CServerList.h"

class CDBConnectionSettings;
class CDBSpaceModelAPI;
class CGetInvitations;
class CPollForMedia;
class CRegistration;
class CWebDAVCompatibilityTestManager;
class ITransfer;

// Asks the servers what is new, in its own thread: reads every polled
// space's log from the stored position and queues each new message file for
// download, fetches the servers' statistics and names, runs the registration
// server's message poll and checks WebDAV depots before their first read.
// The three poll tasks take turns; one of them runs at a time.
class CLogPoller : public QObject
{
    Q_OBJECT

public:
    enum TState
    {
        eCreated = 0,
        eStarted = 1,
        eStartingUp = 2,
        ePolling = 3,
        eTerminating = 4,
        eTerminated = 5
    };

    explicit CLogPoller(QObject* parent = nullptr);
    ~CLogPoller() override;

    int getState();
    // The state without waiting for the poller's lock, which a stuck request
    // may hold: for a shut-down that must not wait without end.
    int peekState() const { return m_State.loadAcquire(); }
    CDBSpaceModelAPI* getDB();

    // Tests point the poller's own connection at their server and replace
    // the registration client and the clock of the late rule, before it runs.
    void setConnectionSettings(const CDBConnectionSettings& settings);
    void setRegistration(CRegistration* registration);
    void setClock(std::function<QDateTime()> clock);
    // How long a space whose read could not be stored waits before it is read again.
    static constexpr qint64 kRetryPauseMs = 60000;
    void setRetryPause(qint64 ms) { m_RetryPauseMs = ms; }
    const CServerList& serverList() const { return m_ServerList; }
    QMap<QString, QString> hostServerNames() const { return m_HostServerNames; }

signals:
    void doLogFinished(quint64 spaceID);
    void doLogFailed(quint64 spaceID);
    void doLogFailedInternal(quint64 spaceID, AProtocol::TInternalErrorType error);
    void doLogTimeOut(quint64 spaceID);
    void doLogProgress(quint64 spaceID, qint64 bytesTransfered, qint64 bytesTotal);
    void doProxyAuthenticationFailed();
    void doNewMessageFile(quint32 msgID, quint32 spaceID, QString fileName, bool isManualBlobFromMessage);
    void doShowInBrowser(QString html);
    void doTestFailed(QString host);
    void doStartPolling(bool start);
    void doSpaceDeleted(quint32 spaceID);
    void doLogCorrectRestoreID(quint64 spaceID, quint64 restoreID, quint64 page, quint64 offset);
    void doGotInvitation(quint32 recordID, quint32 messageID, QString text);
    void doNoNewMessagesOnRegServer();
    void doGotDepotDataChanged(quint32 recordID, quint32 messageID, QString text);
    void doGotDeclination(quint32 recordID, quint32 messageID, QString text);
    void doGotUserKicked(quint32 recordID, quint32 messageID, QString text);
    void doGotSpaceOnServerDeleted(quint32 recordID, quint32 messageID, QString text);
    void doGotFirstServerStatus(quint32 spaceID, quint64 trafficLimit, quint64 trafficUsed, quint64 discLimit,
                                quint64 discUsed);
    void doUpdateServerData(quint32 spaceID, quint64 trafficLimit, quint64 trafficUsed, quint64 discLimit,
                            quint64 discUsed);
    void doSpaceStatusChanged(quint32 spaceID, quint32 status);
    void doEmailChangeSuccess(QString email);
    void doVersionExpired(bool expired, QString text);
    void doDeviceNotFound();
    void doPasswordIncorrect(bool incorrect);
    void doAutomaticDepotFileChanged(bool changed, QString file, QString text);
    void doAccountNotActive(bool notActive);
    void doUpdateAvailable();
    void doDebugLevelChanged(quint32 level);
    void doSyncNowDone();
    void doGetNewBalancedRegServerURL();

public slots:
    // Life cycle and sync control.
    void onStartUp();
    void onTermination();
    void onSyncNow(bool userRequest);
    void onSystemResuming();
    void onSyncSpaceNow(quint32 spaceID);
    void onSyncStateChanged(bool online);
    void onRegserverStateChanged(CNetworkState::ENetworkState state);
    void onSpaceSyncStateChanged(quint32 spaceID, bool active);
    void onRestart();
    void onRemoveSpaceForPolling(quint32 spaceID);

    // The message poll.
    void onInvitationPollNow();
    void onInvitationPollFinished(bool more);
    void onInternalInvitationError(AProtocol::TInternalErrorType error);
    void onPollForMedia();

    // Depot checks.
    void onTestFinished();
    void onInternalError(AProtocol::TInternalErrorType error);
    void onProxyAuthenticationFailed();
    void onTimeOut();
    void onDirectoryExists(bool exists);
    void onCorrectRestoreID(quint64 spaceID, quint64 restoreID, quint64 page, quint64 offset);

    // Log reading.
    void onPollLogs(bool successfullPolledWithoutData);
    void onLogFailedInternal(quint64 spaceID, AProtocol::TInternalErrorType error);
    void onNewMessage(quint32 spaceID, QString fileName, quint64 offset, QByteArray globalID);
    void onLogFailed(quint64 spaceID);
    void onTimeOut(quint64 spaceID);
    void onChangeLogPage(quint64 spaceID);

    // Statistics and host-server names.
    void onPollForStatistic();
    void onInternalStatisticError(AProtocol::TInternalErrorType error);
    void onStatisticTimeOut();
    void onStatisticSuccessful(QByteArray reply);
    void onHostnameSuccessful(QByteArray reply);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // Schedule and task arbitration.
    void stopTimer(int& timerID, const char* name);
    void restartTimer(int& timerID, quint64 ms, const char* name, Qt::TimerType type = Qt::CoarseTimer);
    void continueAfterStatistic();
    void stopPolling();
    bool deferLogStep(bool fromCycleStep);

    // Log reading.
    void pollCurrentSpace(bool successfullPolledWithoutData);
    bool startRead(const CLogSpaceEntry& space);
    void clearSpaceError(quint32 spaceID);
    void replaceCycleEntry(quint32 spaceID);
    void refuseRestOfRead(quint32 spaceID);
    bool isCopyOfStoredMessage(quint32 spaceID, const QByteArray& globalID);
    void holdSpace(quint32 spaceID);
    void applyHeldSpaces();
    quint64 nextLogStepMs();

    // Life cycle.
    void buildServerList();
    void startAllPolls();

    // The message poll.
    void startInvitationPoll();

    // Depot checks.
    void checkWebDAVCompatibility();
    void startSpaceChecks();
    void checkNextSpace();
    void recheckMissingFolders();
    AProtocol* depotProtocol(AProtocol*& protocol, int key);

    // Statistics and host-server names.
    bool addStatisticDataToDB(quint32 spaceID, const QByteArray& name, const QString& value);
    void getHostServerName(const CTransferUrl2& url, const QString& key);
    void processStatisticReply(const QByteArray& reply, const QString& key);

    CDBSpaceModelAPI* m_DB = nullptr;
    CDBConnectionSettings* m_ConnectionSettings = nullptr;
    QRecursiveMutex m_Mutex;
    QAtomicInt m_State {eCreated};
    ITransfer* m_GetLog = nullptr;
    quint64 m_BlockSize = 0;
    QDateTime m_LogReadStartTime;
    bool m_SyncNowRunning = false;
    bool m_KeepPollAgainOnce = false;
    bool m_WaitingForSlot = false;
    bool m_Online = false;
    bool m_IntervalShortened = false;
    bool m_IgnoreMessages = false;
    bool m_InvitationPollNow = false;
    bool m_FirstStatistic = true;
    bool m_RepeatCurrentSpace = true;
    CServerList m_ServerList;
    QMap<quint32, CTransferUrl2> m_SpacesToCheck;
    QList<CTransferUrl2> m_StatisticRequests;
    QList<CLogSpaceEntry> m_SpacesToPoll;
    QList<quint32> m_SpacesWithError;
    QList<quint32> m_CheckedSpaces;
    CGetInvitations* m_GetInvitations = nullptr;
    CPollForMedia* m_PollForMedia = nullptr;
    CWebDAVCompatibilityTestManager* m_CompatibilityTestManager = nullptr;
    AProtocol* m_WebDAVProtocol = nullptr;
    AProtocol* m_WebDAVSProtocol = nullptr;
    AProtocol* m_StatisticProtocol = nullptr;
    // One name request per server, so that each answer is kept with the
    // server it answers.
    QHash<AProtocol*, QString> m_HostnameProtocols;
    int m_LogTimer = 0;
    int m_PollCurrentSpaceTimer = 0;
    int m_InvitationTimer = 0;
    int m_StatisticTimer = 0;
    int m_IsServerReachableResetTimer = 0;
    bool m_LogPollActive = false;
    bool m_InvitationPollActive = false;
    bool m_StatisticPollActive = false;
    bool m_LogPollPending = false;
    bool m_InvitationPollPending = false;
    bool m_StatisticPollPending = false;
    QMap<QString, QString> m_HostServerNames;
    CRegistration* m_Registration = nullptr;
    // Spaces whose folder was reported missing, asked again after the retry pause.
    CDepotFolderMisses m_FolderMisses;
    QMap<quint32, CTransferUrl2> m_SpacesToRecheck;
    int m_RecheckTimer = 0;
    std::function<QDateTime()> m_Clock;
    // The space whose current read found a message it could not store.
    quint32 m_UnstoredSpace = 0;
    CHeldSpaces m_HeldSpaces;
    qint64 m_RetryPauseMs = kRetryPauseMs;
};
