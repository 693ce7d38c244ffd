#pragma once

#include <QAtomicInt>
#include <QHash>
#include <QObject>
#include <QRecursiveMutex>
#include <QSharedPointer>
#include <QString>

#include "ReaderWriter/ReaderWriter/CNetworkState.h"
#include "ReaderWriter/ReaderWriter/CSpaceTransferInfo.h"
#include "ReaderWriter/ReaderWriter/ITransferMessageListener.h"
#include "dbapi/CDBConnectionSettings.h"
#include "threading/exceptions/exceptionFrame.h"

#include <optional>

class AEvent;
class ATransferCommand;
class CDBSpaceModelAPI;
class CTransferCommandDeleteBlob;
class CTransferCommandDownloadBlob;
class CTransferCommandSendMessages;
class CTransferCommandUploadBlob;

// Turns pending transfers into queued commands. The database queues are the
// durable form of the work: a request is written to its table before any
// command exists, and the commands are rebuilt from the tables at start, after
// an abort of all transfers and whenever synchronisation is switched on. It
// keeps the number of pending transfers of each kind and publishes them.
class CJobManager : public QObject, public ITransferMessageListener
{
    Q_OBJECT

public:
    // After this many commands of one kind a load tells the transfer manager
    // at once, so that a long queue starts moving before it is loaded whole.
    static constexpr quint64 kEarlyStartCount = 10;

    explicit CJobManager(QObject* parent = nullptr);
    ~CJobManager() override;

    QObject* getQObject() override { return this; }
    CDBSpaceModelAPI* getDBSpaceModelAPI();
    // Read without the mutex: the main object polls it while a slot may hold
    // the mutex and wait for the main object.
    int isTerminated() const { return m_Terminated.loadAcquire(); }

    // The server the job manager's own connection opens, in place of the
    // program's; tests point it at theirs. Before the first query.
    void setConnectionSettings(const CDBConnectionSettings& settings) { m_ConnectionSettings = settings; }

signals:
    void doNewEvent(AEvent* event);
    void doTransferCounts(const quint32 uploads, const quint32 downloads);
    void doNewBlobInProgress(const quint32 transferID, const quint32 spaceID, const QString globalID,
                             const QString name, const qint64 size, const quint32 direction);
    void doNewJobs();
    void doRefreshDBPathInfo(const quint32 spaceID, const QString path);
    void doNewMessageFile(quint32 id, quint32 spaceID, QString file, bool joined);
    void doRestart(quint32 spaceID);
    void doSendNotificationEMail(quint32 spaceID, quint32 type);
    void doRemoveTransferEntry(QString globalID);
    void doEventInStarted(const quint32 eventType);
    void doEventOutFinished(const quint32 eventCount);
    void newMessageFileUploaded(quint32 id, quint32 spaceID, QString file);
    void doProcceedOldEventIns(quint32 spaceID);

public slots:
    void onJobManagerStarted();
    void onTermination();
    void onAddBlobForDownload(quint32 spaceID, QString globalID, QString fileName, qint64 size);
    void onBlobPreparedForUpload(QSharedPointer<CTransferCommandUploadBlob> command) override;
    void onDeletePublicVersion(QSharedPointer<CTransferCommandDeleteBlob> command);
    void onMessagePreparedForUpload(QSharedPointer<CTransferCommandSendMessages> command) override;
    void onAddMessageForDownload(quint32 spaceID, QString globalID, QString fileName);
    void onDeleteFinally(quint32 spaceID, QString globalID);
    void onActivateSpace(quint32 spaceID);
    void onDownloadVersionsBulk(quint32 spaceID, bool allVersions);
    void onSyncStateChanged(CNetworkState::ESyncState state);
    void onSpaceSyncActiv(bool active, quint32 spaceID);
    void onRemoveTransfersForSpace(quint32 spaceID);
    void onNewTransferCount(qint16 kind, bool add, quint64 jobID);
    void onRestart();

public:
    void updateTransferFlags();
    bool getSpaceURL(ATransferCommand* command, CTransferUrl2& url);
    QString retrieveRealFileName(quint32 spaceID, const QByteArray& globalVersionID);
    bool addUpload(CTransferCommandUploadBlob* command, quint64 uploadPosition);
    bool addDownload(CTransferCommandDownloadBlob* command);
    bool addDelete(CTransferCommandDeleteBlob* command);
    bool addMessageUpload(CTransferCommandSendMessages* command);

private:
    void getAllMessageDownloads();
    void getAllUploads();
    void getAllDownloads();
    void getAllDeletes();
    void initSpace(quint32 spaceID);
    void resetCountersFromContainer();
    // Raises a counter; the tenth command of a load starts the transfers.
    void countLoaded(quint64& counter);
    quint64 takeJobNumber() { return m_NextJobID++; }
    // A blob the archive already holds is reported as downloaded at once.
    bool storeDownloadFinished(quint32 spaceID, const QString& spaceGlobalID, const QString& versionID,
                               quint32& eventID);
    void emitHeldEvent(AEvent* event);
    // Reads the space's URL text afresh for a published version.
    bool refreshPublicURL(ATransferCommand* command, CTransferUrl2& url, bool logURL);
    // Whether a published version's command reads its URL afresh, and with
    // the URL logged.
    enum TPublicURL
    {
        eSpaceURLOnly,
        eRefreshPublicURL,
        eRefreshPublicURLLogged
    };
    // Gives the command the URL of its space; false (logged) where the
    // space has none.
    bool assignTransferURL(ATransferCommand* command, TPublicURL publicURL);
    // A command queued on request is counted and wakes the transfers; one
    // the queue refused is released (queuedOrReleased).
    void countRequested(bool added, ATransferCommand* command, quint64& counter, const char* refusal,
                        const CFrameSite& site = CFrameSite());
    // Whether the command was added; one the queue refused is logged with the
    // refusal and released.
    bool queuedOrReleased(bool added, ATransferCommand* command, const char* refusal,
                          const CFrameSite& site = CFrameSite());
    // The container owns the command from here on.
    bool queueJob(ATransferCommand* command);
    // The file name of a version, empty where it is unknown; a failing
    // look-up is logged with the failure text and gives an empty name.
    QString lookUpFileName(quint32 spaceID, const QByteArray& globalVersionID, const char* failureText,
                           const CFrameSite& site = CFrameSite());

    CDBSpaceModelAPI* m_DBSpaceModelAPI = nullptr;
    QRecursiveMutex m_Mutex;
    QAtomicInt m_Terminated{0};
    bool m_SyncOn = false;
    quint64 m_NextJobID = 1;
    quint64 m_DownloadCount = 0;
    quint64 m_LogRead = 0;
    quint64 m_BlobUploadCount = 0;
    quint64 m_MessageUploadCount = 0;
    QHash<quint32, CSpaceTransferInfo> m_SpaceTransferInfos;
    std::optional<CDBConnectionSettings> m_ConnectionSettings;
};
