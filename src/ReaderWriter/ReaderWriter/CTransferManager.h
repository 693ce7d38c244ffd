#pragma once

#include <QAtomicInt>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QRecursiveMutex>
#include <QSharedPointer>
#include <QStringList>
#include <QtGlobal>

#include <memory>

#include "ReaderWriter/HostServerCom/AProtocol.h"
#include "ReaderWriter/ReaderWriter/CNetworkState.h"

class AEvent;
class ATransferCommand;
class ATransferObject;
class CTransferCommandSendMessages;
class CLogPoller;
class CLogPollerThread;
class CDBSpaceModelAPI;
class CDBConnectionSettings;
class CTransferUrl2;
class ITransfer;

// Runs the queued transfer commands: takes the next one of each kind from
// the job store while connection slots are free, builds its operation once,
// and turns what the operations report into rows, files and events. It lives
// in the transfer list thread; the operations it makes live there too, so
// their signals reach it directly.
class CTransferManager : public QObject
{
    Q_OBJECT

public:
    enum TTransferMessage : qint32
    {
        eLogReadFinished = -3,
        eUnknownNetworkError = -1,
        eTransferRetry = 0,
        eUploadError = 1,
        eDisabledForMaintenance = 2,
        eDisabledByOwner = 3,
        eSpaceDeleted = 4,
        ePhysicalDiskLimit = 5,
        eDepotLimit = 6,
        eTrafficLimit = 7,
        eSpaceReadOnly = 9,
        eDisabledByProvider = 10,
        eRestoreNecessary = 11,
        eUnableToWrite = 12,
        eUnableToRead = 13,
        eHostNotReachable = 14,
        eProxyNotReachable = 15,
        eTimeout = 16,
        eAuthenticationFailed = 17,
        eRemoveTransfer = 18,
        eTransferIgnored = 19,
        eInternalServerError = 20,
        eNoProgressAvailable = 21,
        eServerIncompatible = 22,
        eRedirectedToUnknownWebsite = 23,
        eCriticalLogError = 24,
        eWebDAVRedirect = 25,
        eDepotFileNotFound = 26,
        eFailedToPrepare = 27,
        eServerLoadTooHigh = 28,
        eS3AccessFailed = 29,
        eBlobTooSmall = 31,
        eTransferStarting = 32
    };

    // Attempts a failed transfer gets before it waits for the user.
    static constexpr int kMaxRetries = 10;
    static constexpr int kReleaseIntervalMs = 300000;
    static constexpr int kRetryIntervalMs = 60000;
    static constexpr int kLongRetryIntervalMs = 900000;
    // The rest of a transfer after a failed attempt, doubled with each
    // failure in a row up to the limit: a depot that refuses at once is then
    // asked a few times a minute, not a thousand times a second.
    static constexpr int kFirstRetryPauseMs = 1000;
    static constexpr int kRetryPauseLimitMs = 60000;

    explicit CTransferManager(QObject* parent = nullptr);
    ~CTransferManager() override;

    CDBSpaceModelAPI* getDBAPI();
    // Tests point the manager's own connection at their server, and shorten
    // the long timers; both before the manager runs.
    void setConnectionSettings(const CDBConnectionSettings& settings);
    void setTimerIntervals(int releaseMs, int retryMs, int longRetryMs);
    void setRetryPauses(int firstMs, int limitMs);

    static void setBlobPath(CTransferUrl2& transferURL, const QString& globalID);
    bool prepareBlobUpload(const QSharedPointer<ATransferCommand>& command);
    bool preparePublicUpload(const QSharedPointer<ATransferCommand>& command);
    bool prepareMessageUpload(const QSharedPointer<ATransferCommand>& command);
    bool prepareBlobDownload(const QSharedPointer<ATransferCommand>& command);
    bool prepareBlobDelete(const QSharedPointer<ATransferCommand>& command);
    bool isRestoreNecessary(quint64 spaceID, quint64 restoreID, quint64 page, quint64 offset);

    // One scheduling pass; called with the mutex held.
    void start();
    int getRunState() const { return m_RunState.loadAcquire(); }

signals:
    void refreshDBPathInfo(quint32 spaceID, QString path);
    void doNewEventForHistory(AEvent* event);
    void doTransferMessage(CTransferManager::TTransferMessage message, QString text, quint32 spaceID, quint32 retry,
                           quint32 maxRetries);
    void doSendTransferManagerInitialized();
    void doNewEvent(AEvent* event);
    void doNewBlobInProgress(const quint32 spaceID, const quint32 fileID, const QString globalID, const QString name,
                             const qint64 size, const quint32 direction);
    void doProxyAuthenticationFailed();
    void doSetTransferProgress(QString globalID, qint64 done, qint64 total, qint64 speed);
    void newMessageFile(quint32 id, quint32 spaceID, QString file, bool joined);
    void doTermination();
    void doSyncSpaceNow(quint32 spaceID);
    void doSyncStateChanged(bool online);
    void doSpaceSyncStateChanged(quint32 spaceID, bool active);
    void doRestart();
    void newMessageFileUploaded(quint32 id, quint32 spaceID, QString file);
    void doShowInBrowser(QString url);
    void doNewTransferCount(qint16 kind, bool add, quint64 jobID);
    void doTestFailed(QString text);
    void doServerUnsafe(QString text);
    void doServerIncompatible(QString text);
    void doStartPolling(bool start);
    void doReInit();
    void doSpaceDeleted(quint32 spaceID);
    void doRemoveTransferEntry(QString globalID);
    void doRemoveSpaceForPolling(quint32 spaceID);
    void doEventOutFinished(const quint32 eventCount);
    void doEventInStarted(const quint32 eventType);
    void doCorrectRestoreID(quint32 spaceID, quint64 restoreID);

    // ---- the log poller's controls and notices --------------------------------------------------
    void doInvitationPollNow();
    void doGotInvitation(quint32 recordID, quint32 messageID, QString text);
    void doNoNewMessagesOnRegServer();
    void doGotDeclination(quint32 recordID, quint32 messageID, QString text);
    void doGotSpaceOnServerDeleted(quint32 recordID, quint32 messageID, QString text);
    void doEmailChangeSuccess(QString email);
    void doGotFirstServerStatus(quint32 spaceID, quint64 trafficLimit, quint64 trafficUsed, quint64 discLimit,
                                quint64 discUsed);
    void doVersionExpired(bool expired, QString text);
    void doGotDepotDataChanged(quint32 recordID, quint32 messageID, QString text);
    void doUpdateServerData(quint32 spaceID, quint64 trafficLimit, quint64 trafficUsed, quint64 discLimit,
                            quint64 discUsed);
    void doSpaceStatusChanged(quint32 spaceID, quint32 status);
    void doPasswordIncorrect(bool incorrect);
    void doUpdateAvailable();
    void doDebugLevelChanged(quint32 level);
    void doGotUserKicked(quint32 recordID, quint32 messageID, QString text);
    void doDeviceNotFound();
    void doAutomaticDepotFileChanged(bool changed, QString file, QString text);
    void doAccountNotActive(bool notActive);

public slots:
    void onNewJobs();
    void onLogPollerChanged(bool polling);
    void onSyncNow(bool userRequest);
    void onAbortAll();
    void onSyncStateChanged(CNetworkState::ESyncState state);
    void onSpaceSyncActiv(bool active, quint32 spaceID);
    void onListHandlerStarted();
    void onTermination();
    void onRemoveTransfersForSpace(quint32 spaceID);
    void onUploadFinished(quint64 jobID);
    void onDownloadFinished(quint64 jobID);
    void onDeleteFinished(quint64 jobID);
    void onUploadProgress(quint64 jobID, qint64 done, qint64 total);
    void onDownloadProgress(quint64 jobID, qint64 done, qint64 total);
    void onUploadFailed(quint64 jobID);
    void onDownloadFailed(quint64 jobID);
    void onUploadFailedInternal(quint64 jobID, AProtocol::TInternalErrorType type);
    void onDownloadFailedInternal(quint64 jobID, AProtocol::TInternalErrorType type);
    void onDeleteFailedInternal(quint64 jobID, AProtocol::TInternalErrorType type);
    void onTimeOut(quint64 jobID);
    void onProxyAuthenticationFailed();
    void onShowInBrowser(QString url);
    void onCorrectRestoreID(quint64 jobID, quint64 restoreID, quint64 page, quint64 offset);

    // ---- the log poller -------------------------------------------------------------------------
    void onLogFinished(quint64 spaceID);
    void onLogProgress(quint64 spaceID, qint64 done, qint64 total);
    void onLogFailed(quint64 spaceID);
    void onLogFailedInternal(quint64 spaceID, AProtocol::TInternalErrorType type);
    void onLogTimeOut(quint64 spaceID);
    void onLogCorrectRestoreID(quint64 spaceID, quint64 restoreID, quint64 page, quint64 offset);
    void onSpaceDeleted(quint32 spaceID);
    void onLogPollerEnded();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void initialize();
    void terminate();
    void wireOperation(ITransfer* operation, int kind);
    bool startCommand(const QSharedPointer<ATransferCommand>& command, bool upload);
    // The attempt failed: the command rests before it may be tried again.
    void markFailed(ATransferCommand* command);
    void renewRetriesOnNewGround(ATransferCommand* command, qint64 done);
    // The attempt a failure reports, out of kMaxRetries.
    static quint32 retryNumber(const ATransferCommand& command);
    void retryUnfinished(const QSharedPointer<ATransferCommand>& command);
    // Ends a failed attempt: the slot goes back and the pass runs again.
    void finishAttempt(quint64 jobID);
    void armRetryTimer();
    // Wakes the pass when the earliest resting transfer may start again.
    void armPauseTimer(qint64 retryAt);

    // ---- depot layouts ----
    bool davLogPageSize(quint32 spaceID, quint64& pageSize);
    bool prepareDAVMessageUpload(CTransferCommandSendMessages* package, const QString& path, qint64 size,
                                 CTransferUrl2 url, AProtocol* physical);
    static bool prepareKL2MessageSource(const QString& position, CTransferUrl2& url,
                                        std::unique_ptr<ATransferObject>& object, qint64& start);

    // ---- failures and held spaces ----
    // Holds the space's queued transfers but those kept active, and tells
    // the held ones why.
    void handleErrorAndInformOtherTransfer(bool upload, quint32 spaceID, TTransferMessage message, bool keepActive,
                                           const QString& globalID);
    void addHeldSpace(quint32 spaceID);
    bool removeHeldSpace(quint32 spaceID);
    bool releaseHeldSpaces(QList<quint32>& released);
    void reportQueuedTransfers(quint32 spaceID);
    void releaseAndReportHeldSpaces();
    // The answer of a blob upload that the depot will never take.
    void dropEmptyBlobUpload(const QSharedPointer<ATransferCommand>& command, quint64 jobID);
    void reportBlobError(quint32 spaceID, const QString& globalID, const QString& path, const QString& name,
                         const QString& text);
    void handleMissingDownload(const QSharedPointer<ATransferCommand>& command, quint64 jobID, bool& requeue);

    // ---- the log poller -------------------------------------------------------------------------
    void initLogPoller();
    void terminateLogPoller();
    void reportLogRow(quint64 spaceID, TTransferMessage message);
    CLogPollerThread* m_LogPollerThread = nullptr;
    CLogPoller* m_LogPoller = nullptr;

    CDBSpaceModelAPI* m_DBAPI = nullptr;
    QRecursiveMutex m_Mutex;
    CNetworkState::ESyncState m_SyncState = CNetworkState::eSyncOff;
    QAtomicInt m_RunState{0};
    int m_RetryTimerID = 0;
    int m_ReleaseTimerID = 0;
    QHash<quint32, QStringList> m_UploadKeepActive;
    QHash<quint32, QStringList> m_DownloadKeepActive;
    QList<quint32> m_HeldSpaces;
    CDBConnectionSettings* m_ConnectionSettings = nullptr;
    int m_ReleaseIntervalMs = kReleaseIntervalMs;
    int m_RetryIntervalMs = kRetryIntervalMs;
    int m_LongRetryIntervalMs = kLongRetryIntervalMs;
    int m_FirstRetryPauseMs = kFirstRetryPauseMs;
    int m_RetryPauseLimitMs = kRetryPauseLimitMs;
    int m_PauseTimerID = 0;
    qint64 m_PauseDueAt = 0;
};

Q_DECLARE_METATYPE(CTransferManager::TTransferMessage)
