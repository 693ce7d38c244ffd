#pragma once

#include <functional>

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>
#include <QSharedPointer>
#include <QString>
#include <QThread>

#include "IniFile/CBlobConverter.h"
#include "KL2DataModules/CRightMap.h"
#include "KL2Interfaces/IArchiveCacheProgressInfoConsumer.h"
#include "KL2Interfaces/IArchiveManagerStatusConsumer.h"
#include "KL2Interfaces/IDelayedFileEventInfoConsumer.h"
#include "KL2Interfaces/IDelayedFileInfoConsumer.h"
#include "KL2Interfaces/IFSFilterInfoConsumer.h"
#include "KL2Interfaces/IFSFilterInfoProducer.h"
#include "KL2Interfaces/IHistoryEventConsumer.h"
#include "KL2Interfaces/ISpaceObserverNotificationConsumer.h"
#include "KL2Interfaces/IStatusInfoConsumer.h"
#include "ReaderWriter/ReaderWriter/CTransferManager.h"
#include "core/CWatchDogPeer.h"
#include "core/CWatchDogSpace.h"
#include "threading/CSingleton.h"

class AEvent;
class CBasicThread;
class CWatchDogModuleFactory;
class IApiModule;
class IArchiveJobGenerator;
class IArchiveManagerModule;
class IArchiverModule;
class IEventConsumer;
class IEventProducer;
class IFSNotificationConsumer;
class IFileSystemFilterModule;
class IGuiNotificationConsumer;
class AReaderWriterMain;
class IRuleEngineModule;
class IRuleEngineTrigger;
class IScanTrigger;
class IScannerModule;
class ISpaceObserverModule;
class ISpaceQuery;
class ISynchronizerModule;
class IWatcherModule;

// The module supervisor: creates and wires the worker modules, starts and stops
// them, follows their status reports per space, hands out the per-space locks,
// switches spaces on and off in the modules, stops everything around archive
// maintenance and relays the reader/writer's signals to and from the core.
//
// It lives in the main thread. The modules come from the module factory
// (setModuleFactory); a module the factory does not have is skipped, and the
// spaces then wait only for the modules that exist.
class CWatchDog : public QObject,
                  public ISpaceObserverNotificationConsumer,
                  public IFSFilterInfoConsumer,
                  public IFSFilterInfoProducer,
                  public IDelayedFileInfoConsumer,
                  public IDelayedFileEventInfoConsumer,
                  public IHistoryEventConsumer,
                  public IStatusInfoConsumer,
                  public IArchiveManagerStatusConsumer,
                  public IArchiveCacheProgressInfoConsumer,
                  public CSingleton<CWatchDog>
{
    Q_OBJECT
    friend class CSingleton<CWatchDog>;

public:
    // The waits of the shut-down and of the archive-access stop.
    struct TWaitTimes
    {
        int readerWriterPolls = 20;
        unsigned long readerWriterPollMs = 100;
        unsigned long readerWriterExitMs = 8000;
        unsigned long readerWriterFinishMs = 1000;
        int eventProcessingMs = 1000;
        unsigned long passPauseMs = 100;
    };

    ~CWatchDog() override;

    QObject* getQObject() override;

    // Set before onStartUp runs; not owned. Without one no module exists.
    void setModuleFactory(CWatchDogModuleFactory* factory);
    CWatchDogModuleFactory* getModuleFactory() const { return m_ModuleFactory; }
    void setWaitTimes(const TWaitTimes& times);
    void setSplashFlag(quint32 showSplash);
    // The GUI file-event buffer; its object has the slots onRefreshDBPathInfo(const quint32, const QString),
    // onEventInStarted(const quint32) and onEventOutFinishedTotally(quint32).
    void setGuiFileEventBuffer(IGuiNotificationConsumer* buffer);
    // The GUI's event generator, a further event producer of the synchronizer.
    void setGenerateEvent(IEventProducer* generator);

    // Per-space locks. timeout in ms, negative waits without limit. The lock
    // is released by the thread that took it.
    bool lock(quint32 moduleType, quint32 spaceID, int timeout);
    bool unlock(quint32 moduleType, quint32 spaceID);

    // Joins to the reader/writer, callable from any thread.
    bool registerEventConsumer(IEventConsumer* consumer);
    bool unregisterEventConsumer(IEventConsumer* consumer);
    bool registerUserEventConsumer(IEventConsumer* consumer);
    bool unregisterUserEventConsumer(IEventConsumer* consumer);
    // Joins to the watcher of every space the space model lists now.
    bool registerNotificationConsumer(IFSNotificationConsumer* consumer);
    bool unregisterNotificationConsumer(IFSNotificationConsumer* consumer);

    void loadFSSpaceFilters();
    void startWatchers();
    // Empty globalID or rootPath are looked up in the space model.
    bool createWatcherForSpace(quint32 spaceID, QString globalID, QString rootPath, bool restart);
    void stopWatcherForSpace(quint32 spaceID);

    // The supervision table, for the core and for checks.
    QList<quint32> getSpaceIDs() const;
    bool getSpaceState(quint32 spaceID, int& state) const;
    bool getSpaceModules(quint32 spaceID, quint32& modules) const;
    bool getPeerState(quint32 peerID, int& state) const;
    bool isArchiveAccessStopping() const;

public slots:
    void onStartUp();
    void onShutdown();
    void onReaderWriterReady();
    void onApiConfigsRefreshed(QList<quint32> peerIDs);

    // IFSFilterInfoConsumer
    void onPathFiltered(const quint32 spaceID, const QString path, const QString name, const quint32 type) override;
    void onPathInvalid(const quint32 spaceID, const QString path, const QString name) override;
    // IHistoryEventConsumer
    void onNewHistoryEvent(AEvent* event) override;
    // IDelayedFileEventInfoConsumer
    void onFileEventDelayed(const quint32 spaceID, const quint32 eventID, const quint8 eventType, const QString path,
                            const QString name, const CBlobConverter::TConvertError error) override;
    void onBlobExchangeDelayed(const quint32 spaceID, const quint32 eventID, const quint8 eventType,
                               const QString path, const QString name,
                               const CBlobConverter::TConvertError error) override;
    void onFileEventSkipped(const quint32 spaceID, const quint32 eventID, const quint8 eventType, const QString path,
                            const QString name, const CBlobConverter::TConvertError error) override;
    // IArchiveManagerStatusConsumer
    void onStopArchiveAccess() override;
    void onStartArchiveAccess() override;
    void onStopArchiveAccessAborted() override;
    // IStatusInfoConsumer
    void onStartingUp(const quint32 type, const quint32 spaceID = 0) override;
    void onStarted(const quint32 type, const quint32 spaceID = 0) override;
    void onShuttingDown(const quint32 type, const quint32 spaceID = 0) override;
    void onShutDown(const quint32 type, const quint32 spaceID = 0) override;
    void onReady(const quint32 type, const quint32 spaceID = 0) override;
    void onBusy(const quint32 type, const quint32 spaceID = 0) override;
    void onAbort(const quint32 type, const quint32 spaceID = 0) override;
    void onOverload(const quint32 type, const quint32 spaceID = 0) override;
    // ISpaceObserverNotificationConsumer
    void onSpaceRootPathChanged(const quint32 spaceID, const QString newSpaceRootPath,
                                const QString oldSpaceRootPath) override;
    void onSpaceRootPathLost(const quint32 spaceID, const QString lostSpaceRootPath) override;
    void onInvalidSpaceRootPath(const quint32 spaceID, const QString spaceRootPath) override;
    // IDelayedFileInfoConsumer
    void onFileDelayed(const quint32 spaceID, const QString path, const QString name, const quint32 fileID) override;
    void onFileUnDelayed(const quint32 spaceID, const QString path, const QString name,
                         const quint32 fileID) override;
    // IArchiveCacheProgressInfoConsumer
    void onArchiveProcessingStarted() override;
    void onArchiveProcessingFinished() override;
    void onCheckArchiveStarted() override;
    void onCheckArchiveFinished() override;
    void onCleanUpFragmentsStarted() override;
    void onCleanUpFragmentsFinished() override;
    void onCheckArchiveProgress(quint32 total, quint32 actual, qint64 bytes) override;
    void onCleanUpArchiveCacheStarted(qint64 archiveSize) override;
    void onCleanUpArchiveCacheFinished(qint64 archiveSize) override;
    void onCleanUpArchiveCacheProgress(quint32 total, quint32 actual, qint64 bytes) override;
    void onScanArchiveStarted(quint32 type) override;
    void onScanArchiveFinished(quint32 type) override;
    void onMoveArchiveStarted(quint32 type, qint64 size) override;
    void onMoveArchiveFinished(quint32 type, qint64 size) override;
    void onMoveArchiveProgress(quint32 type, quint32 total, quint32 actual, qint64 bytes) override;
    void onSafeMoveArchiveStarted(quint32 type, qint64 size) override;
    void onSafeMoveArchiveFinished(quint32 type, qint64 size) override;
    void onSafeMoveArchiveProgress(quint32 type, quint32 total, quint32 actual, qint64 bytes) override;
    void onExportArchiveStarted(quint32 type, qint64 size) override;
    void onExportArchiveFinished(quint32 type, qint64 size) override;
    void onExportArchiveProgress(quint32 type, quint32 total, quint32 actual, qint64 bytes) override;
    void onImportArchiveStarted(quint32 type, qint64 size) override;
    void onImportArchiveFinished(quint32 type, qint64 size) override;
    void onImportArchiveProgress(quint32 type, quint32 total, quint32 actual, qint64 bytes) override;
    void onDeleteArchiveStarted(quint32 type, qint64 size) override;
    void onDeleteArchiveFinished(quint32 type, qint64 size) override;
    void onDeleteArchiveProgress(quint32 type, quint32 total, quint32 actual, qint64 bytes) override;

    // Spaces switched on and off in the modules.
    void onActivateSpace(const quint32 spaceID);
    void onTryJoinSpace(const quint32 spaceID);
    void onAddIgnoreSpace(const quint32 spaceID);
    void onRemoveIgnoreSpace(const quint32 spaceID);
    void onSetReadOnlySpace(const quint32 spaceID);
    void onUnSetReadOnlySpace(const quint32 spaceID);
    void onStartObservingSpace(const quint32 spaceID, const QString rootPath);
    void onSpaceDeleted(const quint32 spaceID);
    void onSpaceForScann(const quint32 spaceID);
    void scanOnStartUp(const quint32 spaceID);
    void onReactiveDelaySyncSpace(const quint32 spaceID);

signals:
    void start();
    void end();
    void endRW();
    void doSpaceReady(quint32 spaceID);
    void doSpaceStateChanged(quint32 spaceID, quint32 state);
    void doActivateBrokenSpace(quint32 spaceID, qint32 error);
    void doExecuteScanJob(const quint32 spaceID, const QString rootPath, const QString globalID);
    void doSpaceRootPathChanged(quint32 spaceID, QString newRootPath, QString previousRootPath);
    void doInvalidSpaceRootPath(quint32 spaceID, QString rootPath);
    void doNewSpaceForPolling(const quint32 spaceID);
    void doResetSpaces();
    void doStoppedArchiveAccess();

    // Re-emitted consumer reports.
    void pathFiltered(const quint32 spaceID, const QString path, const QString name, const quint32 type);
    void pathInvalid(const quint32 spaceID, const QString path, const QString name);
    void doFileDelayed(quint32 spaceID, QString path, QString name, quint32 fileID);
    void doFileUnDelayed(quint32 spaceID, QString path, QString name, quint32 fileID);
    void doFileEventDelayed(quint32 spaceID, quint8 eventType, QString path, QString name,
                            CBlobConverter::TConvertError error);
    void doBlobExchangeDelayed(quint32 spaceID, quint8 eventType, QString path, QString name,
                               CBlobConverter::TConvertError error);
    void doFileEventSkipped(quint32 spaceID, QString path, QString name, CBlobConverter::TConvertError error);
    void doNewHistoryEvent(AEvent* event);

    // Relayed from the reader/writer main object.
    void doTransferCounts(const quint32 uploads, const quint32 downloads);
    void doSetTransferProgress(QString globalID, qint64 done, qint64 total, qint64 speed);
    void doRefreshDBPathInfo(const quint32 spaceID, const QString path);
    void doReadyToJoinSpace(const quint32 spaceID, const CRightMap::ERightFlags rights, const QString text);
    void doNotAllowedToJoinSpace(const quint32 spaceID);
    void doNewEventForHistory(AEvent* event);
    void doSendTransferManagerInitialized();
    void doActivateSpace(const quint32 spaceID);
    void doShowInBrowser(QString url);
    void doProxyAuthenticationFailed();
    void doTestFailed(QString text);
    void doServerUnsafe(QString text);
    void doServerIncompatible(QString text);
    void doStartPolling(bool start);
    void doSpaceDeleted(quint32 spaceID);
    void doRemoveTransferEntry(const QString globalID);
    void doCorrectRestoreID(quint32 spaceID, quint64 restoreID);
    void doGotInvitation(const quint32 messageID, const quint32 type, const QString text);
    void doNoNewMessagesOnRegServer();
    void doGotDeclination(quint32 messageID, quint32 type, QString text);
    void doGotSpaceOnServerDeleted(quint32 messageID, quint32 type, QString text);
    void doEmailChangeSuccess(const QString email);
    void doGotFirstServerStatus(const quint32 spaceID, const quint64 trafficLimit, const quint64 trafficUsed,
                                const quint64 discLimit, const quint64 discUsed);
    void doVersionExpired(const bool expired, const QString url);
    void doUpdateServerData(const quint32 spaceID, const quint64 trafficLimit, const quint64 trafficUsed,
                            const quint64 discLimit, const quint64 discUsed);
    void doSpaceStatusChanged(const quint32 spaceID, const quint32 status);
    void doPasswordIncorrect(const bool incorrect);
    void doUpdateAvailable();
    void doDebugLevelChanged(const quint32 level);
    void doGotUserKicked(const quint32 messageID, const quint32 type, const QString text);
    void doDeviceNotFound();
    void doAutomaticDepotFileChanged(const bool changed, const QString path, const QString text);
    void doAccountNotActive(const bool notActive);
    void doTransferMessage(CTransferManager::TTransferMessage message, QString text, quint32 spaceID,
                           quint32 retry, quint32 maxRetries);
    void doNewBlobInProgress(const quint32 spaceID, const quint32 fileID, const QString globalID,
                             const QString name, const qint64 size, const quint32 direction);
    void doFatalParserError(const quint32 spaceID);
    void doNewUserEvent(AEvent* event);
    void doActivateDelayedSyncSpaceGUI(const quint32 spaceID);
    void doGotDepotDataChanged(const quint32 messageID, const quint32 type, const QString text);

    // Relayed to the reader/writer main object.
    void doNewEvent(AEvent* event);
    void doRemoveTransfersForSpace(quint32 spaceID);
    void doAbortTransfers();
    void spaceSyncActiv(bool active, const quint32 spaceID);
    void doAddBlobForDownload(quint32 spaceID, QString globalVersionID, QString fileName);
    void doUploadPublicVersion(const quint32 spaceID, const quint32 fileID, const QString globalVersionID,
                               const QString name, const QString text);
    void doDownloadVersionsBulk(const quint32 spaceID, const bool allVersions);
    void doDeletePublicVersion(const quint32 spaceID, const QString globalVersionID);
    void doRemoveSpaceForPolling(const quint32 spaceID);
    void doInvitationPollNow();

private:
    CWatchDog();

    typedef QSharedPointer<CWatchDogSpace> TSpacePointer;

    ISpaceQuery* spaceQuery() const;
    // Module types (as bits) of the modules that exist, after onStartUp.
    quint32 presentModules() const;
    TSpacePointer findSpace(quint32 spaceID) const;
    // Emits doSpaceReady for the space when every module it needs is up.
    void readyCheck(quint32 spaceID);
    // Under the table lock: a space whose modules are all up starts afresh
    // (state 0); true then.
    bool markReadyIfActive(CWatchDogSpace& space) const;
    void addModuleToAllSpaces(quint32 moduleType, bool check);
    void removeModuleFromAllSpaces(quint32 moduleType);
    void setPeerState(quint32 peerID, int state);
    // Lets change alter the space's state under the table lock; when change
    // reports a change, emits doSpaceStateChanged with the new state. False
    // for a space the table does not hold (change is not called then).
    bool changeSpaceState(quint32 spaceID, const std::function<bool(int& state)>& change);
    void logSpaceRecords() const;
    bool lookUpRootPath(quint32 spaceID, QString& rootPath) const;
    bool lookUpGlobalID(quint32 spaceID, QString& globalID) const;
    bool lookUpRights(quint32 spaceID, CRightMap::ERightFlags& rights) const;
    // The active spaces with their root paths and global ids, one list entry
    // per space; false when the space model cannot answer or the lists differ in length.
    bool lookUpActiveSpaces(QList<quint32>& ids, QStringList& roots, QStringList& globalIDs) const;
    void processEventsFor(int milliseconds);
    // Ends the reader/writer and its thread; processes events while it waits.
    void stopReaderWriter(const char* waitText, bool logThreadEnd);
    // Ends the reader/writer, takes it off every space and lets the reports
    // its end causes come in.
    void takeDownReaderWriter(const char* waitText, bool logThreadEnd);
    void connectOrThrow(QObject* sender, const char* signal, QObject* receiver, const char* slot,
                        Qt::ConnectionType type = Qt::AutoConnection);
    // The same by member: a signature that does not match fails to compile.
    template <class TSender, class TSignal, class TReceiver, class TSlot>
    void connectMember(const TSender* sender, TSignal signal, const TReceiver* receiver, TSlot slot)
    {
        assertConnected(static_cast<bool>(connect(sender, signal, receiver, slot)));
    }
    static void assertConnected(bool connected);
    void obtainModules();
    void registerStatusConsumers();
    void connectStartAndEnd();
    void connectReaderWriter();
    void connectRelays();
    void joinProducersAndConsumers();
    void connectGui();
    void fillSpaceTable();
    void observeActiveSpaces();
    void detachConsumers();
    void unregisterStatusConsumers();

    QRecursiveMutex m_Mutex;
    // The table lock: guards m_Spaces, m_HeldSpaces, m_Peers and the records'
    // m_LockedBy, m_State and m_Modules. Held only for a look-up or change.
    mutable QMutex m_SpacesMutex;
    // Ordered by space id, so that every walk over the spaces has one order.
    QMap<quint32, TSpacePointer> m_Spaces;
    // The records each thread has locked, so that a thread unlocks the record
    // it locked even when the table has dropped or replaced it meanwhile.
    QHash<Qt::HANDLE, QList<TSpacePointer>> m_HeldSpaces;

    CWatchDogModuleFactory* m_ModuleFactory;
    IScannerModule* m_Fsscanner;
    IArchiverModule* m_Fsarchiver;
    ISynchronizerModule* m_Fssynchronizer;
    IRuleEngineModule* m_RuleEngine;
    IRuleEngineTrigger* m_RuleEngineTrigger;
    IScanTrigger* m_ScanTrigger;
    ISpaceObserverModule* m_SpaceObserver;
    IWatcherModule* m_FsWatcher;
    IFileSystemFilterModule* m_FileSystemFilter;
    AReaderWriterMain* m_ReaderWriterMain;
    CBasicThread* m_ReaderWriterThread;
    IApiModule* m_ApiModule;
    QHash<quint32, CWatchDogPeer> m_Peers;
    IEventProducer* m_GenerateEvent;
    IArchiveJobGenerator* m_ArchiveJobGenerator;
    IGuiNotificationConsumer* m_GuiRefresher;
    IArchiveManagerModule* m_ArchiveManager;
    quint32 m_ShowSplash;
    bool m_ArchiveAccessStopAborted;
    bool m_ArchiveAccessStopping;
    bool m_ArchiveAccessStartPending;
    bool m_ArchiveAccessStarting;
    TWaitTimes m_WaitTimes;
};
