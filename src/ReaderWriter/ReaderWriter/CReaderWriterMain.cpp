#include "ReaderWriter/ReaderWriter/CReaderWriterMain.h"

#include <QElapsedTimer>
#include <QMutexLocker>

#include "ReaderWriter/DownloadTransfer/CDownLoadMessageListener.h"
#include "ReaderWriter/DownloadTransfer/CDownLoadMessageThread.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserJoined.h"
#include "ReaderWriter/ReaderWriter/CJobManager.h"
#include "ReaderWriter/ReaderWriter/CJobManagerThread.h"
#include "ReaderWriter/ReaderWriter/CTransferListThread.h"
#include "ReaderWriter/ReaderWriter/CTransferManager.h"
#include "ReaderWriter/TransferCommands/CTransferCommandDeleteBlob.h"
#include "ReaderWriter/TransferCommands/CTransferCommandUploadBlob.h"
#include "ReaderWriter/UploadTransfer/MessageBuilder/CEventListenerThread.h"
#include "ReaderWriter/UploadTransfer/MessageBuilder/CUploadEventListener.h"
#include "dbapi/CDBSpaceModelAPI.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

namespace {
const QString kTransferList = QStringLiteral("CTransferListThread");
const QString kJobManager = QStringLiteral("CJobManagerThread");
const QString kDownloadListener = QStringLiteral("CDownLoadMessageThread");
const QString kMessageBuilder = QStringLiteral("CEventListenerThread");
// The builder pool: threads, and the sizes (KiB) of the small-blob rule.
constexpr int kBuilderThreads = 3;
constexpr quint32 kMaxEmbeddedBlobKiB = 25;
constexpr quint32 kMaxPackageKiB = 100;

template <class TSender, class TSignal, class TReceiver, class TSlot>
void wire(TSender* sender, TSignal signal, TReceiver* receiver, TSlot slot,
          Qt::ConnectionType type = Qt::AutoConnection)
{
    const bool connectionResult = static_cast<bool>(QObject::connect(sender, signal, receiver, slot, type));
    KL_THROW_ASSERT(connectionResult);
}

// Waits, bounded, until the worker has done its own termination.
template <class TDone>
void awaitTermination(CBasicThread* thread, int pollMs, TDone done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && thread->isThreadRunning()) {
        if (waited.elapsed() > CReaderWriterMain::kTerminationWaitMs) {
            KL_CRITICAL << "worker did not end its termination in time:" << thread->getThreadName();
            return;
        }
        thread->wait(ulong(pollMs));
    }
}
}

CReaderWriterMain::CReaderWriterMain()
{
    qRegisterMetaType<QSharedPointer<CTransferCommandUploadBlob>>("QSharedPointer<CTransferCommandUploadBlob>");
    qRegisterMetaType<QSharedPointer<CTransferCommandDeleteBlob>>("QSharedPointer<CTransferCommandDeleteBlob>");
}

CReaderWriterMain::~CReaderWriterMain()
{
    onTermination();
}

int CReaderWriterMain::componentCount()
{
    return 4;
}

void CReaderWriterMain::onStart()
{
    QMutexLocker lock(&m_StartStopMutex);
    if (m_State.loadAcquire() == 2)
        return;
    m_State.storeRelease(1);
    onProcceedOldEventIns(0);
    onRetryExchanges();
    initTransferListHandler();
    initJobManager();
    initDownLoadListener();
    initMessageBuilder();
}

void CReaderWriterMain::initTransferListHandler()
{
    if (m_TransferListThread) {
        delete m_TransferListThread;
        KL_CRITICAL << "Thread already exists!";
    }
    m_TransferListThread = new CTransferListThread(this);
    if (m_TransferListThread->isThreadRunning())
        return;
    if (m_TransferListImpl) {
        delete m_TransferListImpl;
        KL_CRITICAL << "Impl already exists!";
    }
    auto* manager = new CTransferManager;
    m_TransferListImpl = manager;
    CTransferListThread* thread = m_TransferListThread;
    wire(thread, &CBasicThread::threadStarted, manager, &CTransferManager::onListHandlerStarted);
    wire(thread, &CBasicThread::threadStarted, this, &CReaderWriterMain::onListHandlerStarted);
    wire(thread, &CBasicThread::threadFinished, this, &CReaderWriterMain::onListHandlerEnded);
    wire(manager, &CTransferManager::doNewEventForHistory, this, &CReaderWriterMain::onNewEventForHistory);
    wire(manager, &CTransferManager::doNewEvent, this, &CReaderWriterMain::onLoadedNewEvent);
    wire(manager, &CTransferManager::doNewBlobInProgress, this, &AReaderWriterMain::doNewBlobInProgress);
    wire(this, &CReaderWriterMain::doTermination, manager, &CTransferManager::onTermination);
    wire(manager, &CTransferManager::refreshDBPathInfo, this, &AReaderWriterMain::doRefreshDBPathInfo);
    wire(manager, &CTransferManager::doTransferMessage, this, &AReaderWriterMain::doTransferMessage);
    wire(manager, &CTransferManager::doShowInBrowser, this, &AReaderWriterMain::doShowInBrowser);
    wire(this, &AReaderWriterMain::doAbortTransfers, manager, &CTransferManager::onAbortAll);
    wire(this, &AReaderWriterMain::spaceSyncActiv, manager, &CTransferManager::onSpaceSyncActiv);
    wire(manager, &CTransferManager::doProxyAuthenticationFailed, this, &AReaderWriterMain::doProxyAuthenticationFailed);
    wire(manager, &CTransferManager::doSetTransferProgress, this, &AReaderWriterMain::doSetTransferProgress);
    wire(this, &AReaderWriterMain::doNewSpaceForPolling, manager, &CTransferManager::doRestart);
    wire(this, &CReaderWriterMain::doNewJobs, manager, &CTransferManager::onNewJobs);
    wire(this, &CReaderWriterMain::doRestart, manager, &CTransferManager::doRestart);
    wire(this, &AReaderWriterMain::doRemoveSpaceForPolling, manager, &CTransferManager::doRemoveSpaceForPolling);
    wire(manager, &CTransferManager::doNewTransferCount, this, &CReaderWriterMain::doNewTransferCount);
    wire(manager, &CTransferManager::doSendTransferManagerInitialized, this,
         &AReaderWriterMain::doSendTransferManagerInitialized);
    wire(this, &AReaderWriterMain::doRemoveTransfersForSpace, manager, &CTransferManager::onRemoveTransfersForSpace);
    wire(manager, &CTransferManager::doTestFailed, this, &AReaderWriterMain::doTestFailed);
    wire(manager, &CTransferManager::doServerUnsafe, this, &AReaderWriterMain::doServerUnsafe);
    wire(manager, &CTransferManager::doServerIncompatible, this, &AReaderWriterMain::doServerIncompatible);
    wire(manager, &CTransferManager::doStartPolling, this, &AReaderWriterMain::doStartPolling);
    wire(manager, &CTransferManager::doSpaceDeleted, this, &AReaderWriterMain::doSpaceDeleted);
    wire(manager, &CTransferManager::doReInit, this, &CReaderWriterMain::doReInit);
    wire(manager, &CTransferManager::doRemoveTransferEntry, this, &AReaderWriterMain::doRemoveTransferEntry);
    wire(manager, &CTransferManager::doEventOutFinished, this, &AReaderWriterMain::doEventOutFinished);
    wire(manager, &CTransferManager::doEventInStarted, this, &AReaderWriterMain::doEventInStarted);
    wire(manager, &CTransferManager::doCorrectRestoreID, this, &AReaderWriterMain::doCorrectRestoreID);
    // What the log poller hears from the registration and host servers.
    wire(manager, &CTransferManager::doGotInvitation, this, &AReaderWriterMain::doGotInvitation);
    wire(manager, &CTransferManager::doNoNewMessagesOnRegServer, this, &AReaderWriterMain::doNoNewMessagesOnRegServer);
    wire(this, &AReaderWriterMain::doInvitationPollNow, manager, &CTransferManager::doInvitationPollNow);
    wire(manager, &CTransferManager::doGotDeclination, this, &AReaderWriterMain::doGotDeclination);
    wire(manager, &CTransferManager::doGotSpaceOnServerDeleted, this, &AReaderWriterMain::doGotSpaceOnServerDeleted);
    wire(manager, &CTransferManager::doEmailChangeSuccess, this, &AReaderWriterMain::doEmailChangeSuccess);
    wire(manager, &CTransferManager::doGotFirstServerStatus, this, &AReaderWriterMain::doGotFirstServerStatus);
    wire(manager, &CTransferManager::doVersionExpired, this, &AReaderWriterMain::doVersionExpired);
    wire(manager, &CTransferManager::doGotDepotDataChanged, this, &AReaderWriterMain::doGotDepotDataChanged);
    wire(manager, &CTransferManager::doUpdateServerData, this, &AReaderWriterMain::doUpdateServerData);
    wire(manager, &CTransferManager::doSpaceStatusChanged, this, &AReaderWriterMain::doSpaceStatusChanged);
    wire(manager, &CTransferManager::doPasswordIncorrect, this, &AReaderWriterMain::doPasswordIncorrect);
    wire(manager, &CTransferManager::doUpdateAvailable, this, &AReaderWriterMain::doUpdateAvailable);
    wire(manager, &CTransferManager::doDebugLevelChanged, this, &AReaderWriterMain::doDebugLevelChanged);
    wire(manager, &CTransferManager::doGotUserKicked, this, &AReaderWriterMain::doGotUserKicked);
    wire(manager, &CTransferManager::doDeviceNotFound, this, &AReaderWriterMain::doDeviceNotFound);
    wire(manager, &CTransferManager::doAutomaticDepotFileChanged, this, &AReaderWriterMain::doAutomaticDepotFileChanged);
    wire(manager, &CTransferManager::doAccountNotActive, this, &AReaderWriterMain::doAccountNotActive);
    m_TransferListThread->startThread(manager, CBasicThread::eInheritPriority);
}

void CReaderWriterMain::initJobManager()
{
    if (m_JobManagerThread) {
        delete m_JobManagerThread;
        KL_CRITICAL << "Thread already exists!";
    }
    m_JobManagerThread = new CJobManagerThread(this);
    if (m_JobManagerThread->isThreadRunning())
        return;
    if (m_JobManagerImpl) {
        delete m_JobManagerImpl;
        KL_CRITICAL << "Impl already exists!";
    }
    auto* jobs = new CJobManager;
    m_JobManagerImpl = jobs;
    CJobManagerThread* thread = m_JobManagerThread;
    wire(thread, &CBasicThread::threadStarted, jobs, &CJobManager::onJobManagerStarted);
    wire(thread, &CBasicThread::threadStarted, this, &CReaderWriterMain::onJobManagerStarted);
    wire(thread, &CBasicThread::threadFinished, this, &CReaderWriterMain::onJobManagerEnded);
    wire(jobs, &CJobManager::doNewEvent, this, &CReaderWriterMain::onLoadedNewEvent);
    wire(jobs, &CJobManager::doTransferCounts, this, &AReaderWriterMain::doTransferCounts);
    wire(jobs, &CJobManager::doNewBlobInProgress, this, &AReaderWriterMain::doNewBlobInProgress);
    wire(jobs, &CJobManager::doNewJobs, this, &CReaderWriterMain::doNewJobs);
    wire(jobs, &CJobManager::doRefreshDBPathInfo, this, &AReaderWriterMain::doRefreshDBPathInfo);
    wire(jobs, &CJobManager::doRestart, this, &CReaderWriterMain::doRestart);
    wire(this, &CReaderWriterMain::doDownLoadBlob, jobs, &CJobManager::onAddBlobForDownload);
    wire(this, &CReaderWriterMain::doDownLoadMessage, jobs, &CJobManager::onAddMessageForDownload);
    wire(this, &CReaderWriterMain::doDeleteFileFin, jobs, &CJobManager::onDeleteFinally);
    wire(this, &AReaderWriterMain::doActivateSpace, jobs, &CJobManager::onActivateSpace);
    wire(this, &AReaderWriterMain::doDownloadVersionsBulk, jobs, &CJobManager::onDownloadVersionsBulk);
    wire(this, &AReaderWriterMain::doRemoveTransfersForSpace, jobs, &CJobManager::onRemoveTransfersForSpace);
    wire(this, &CReaderWriterMain::doTermination, jobs, &CJobManager::onTermination);
    wire(this, &CReaderWriterMain::doNewTransferCount, jobs, &CJobManager::onNewTransferCount);
    wire(this, &CReaderWriterMain::doReInit, jobs, &CJobManager::onRestart);
    wire(this, &AReaderWriterMain::spaceSyncActiv, jobs, &CJobManager::onSpaceSyncActiv);
    wire(this, &CReaderWriterMain::doNewBlobForUpload, jobs, &CJobManager::onBlobPreparedForUpload);
    wire(this, &CReaderWriterMain::doDeletePublicVersion, jobs, &CJobManager::onDeletePublicVersion);
    wire(jobs, &CJobManager::doRemoveTransferEntry, this, &AReaderWriterMain::doRemoveTransferEntry);
    wire(jobs, &CJobManager::doEventInStarted, this, &AReaderWriterMain::doEventInStarted);
    wire(jobs, &CJobManager::doEventOutFinished, this, &AReaderWriterMain::doEventOutFinished);
    wire(jobs, &CJobManager::doProcceedOldEventIns, this, &CReaderWriterMain::onProcceedOldEventIns,
         Qt::BlockingQueuedConnection);
    wire(jobs, &CJobManager::doNewMessageFile, this, &CReaderWriterMain::doJobsNewMessageFile, Qt::QueuedConnection);
    wire(jobs, &CJobManager::newMessageFileUploaded, this, &CReaderWriterMain::doJobsMessageFileUploaded,
         Qt::QueuedConnection);
    // Started by initDownLoadListener once the listener is wired: the first
    // load announces stored packages to it.
}

void CReaderWriterMain::initDownLoadListener()
{
    if (m_DownloadMsgListenerThread) {
        delete m_DownloadMsgListenerThread;
        KL_CRITICAL << "Thread already exists!";
    }
    m_DownloadMsgListenerThread = new CDownLoadMessageThread(this);
    if (m_DownloadMsgListenerThread->isThreadRunning())
        return;
    if (m_DownloadMsgListenerImpl) {
        delete m_DownloadMsgListenerImpl;
        KL_CRITICAL << "Impl already exists!";
    }
    auto* listener = new CDownLoadMessageListener;
    m_DownloadMsgListenerImpl = listener;
    CDownLoadMessageThread* thread = m_DownloadMsgListenerThread;
    wire(thread, &CBasicThread::threadStarted, this, &CReaderWriterMain::onDownLoadListenerStarted);
    wire(thread, &CBasicThread::threadFinished, this, &CReaderWriterMain::onDownLoadListenerEnded);
    wire(listener, &CDownLoadMessageListener::doNewEvent, this, &CReaderWriterMain::onLoadedNewEvent);
    wire(listener, &CDownLoadMessageListener::doNewBlobInProgress, this, &AReaderWriterMain::doNewBlobInProgress);
    wire(listener, &CDownLoadMessageListener::doReadyToJoinSpace, this, &CReaderWriterMain::onReadyToJoinSpace);
    wire(listener, &CDownLoadMessageListener::doSpaceNotAllowedToJoin, this,
         &AReaderWriterMain::doNotAllowedToJoinSpace);
    wire(listener, &CDownLoadMessageListener::doNewEventForHistory, this, &CReaderWriterMain::onNewEventForHistory);
    wire(listener, &CDownLoadMessageListener::fatalParserVersion, this, &AReaderWriterMain::fatalParserError);
    wire(this, &CReaderWriterMain::initExcludeList, listener, &CDownLoadMessageListener::onInitExcludeList);
    wire(this, &CReaderWriterMain::doTermination, listener, &CDownLoadMessageListener::onTermination);
    wire(listener, &CDownLoadMessageListener::doDownLoadBlob, this, &CReaderWriterMain::doDownLoadBlob);
    if (m_TransferListImpl) {
        wire(m_TransferListImpl, &CTransferManager::newMessageFile, listener, &CDownLoadMessageListener::onNewMessageFile);
        wire(m_TransferListImpl, &CTransferManager::newMessageFileUploaded, listener,
             &CDownLoadMessageListener::onMessageFileUploaded);
    }
    wire(this, &CReaderWriterMain::doJobsNewMessageFile, listener, &CDownLoadMessageListener::onNewMessageFile);
    wire(this, &CReaderWriterMain::doJobsMessageFileUploaded, listener,
         &CDownLoadMessageListener::onMessageFileUploaded);
    wire(listener, &CDownLoadMessageListener::doEventInStarted, this, &AReaderWriterMain::doEventInStarted);
    if (m_JobManagerThread && m_JobManagerImpl && m_JobManagerThread->isThreadCreated())
        m_JobManagerThread->startThread(m_JobManagerImpl, CBasicThread::eInheritPriority);
    m_DownloadMsgListenerThread->startThread(listener, CBasicThread::eInheritPriority);
}

void CReaderWriterMain::initMessageBuilder()
{
    if (m_MessageBuilderThread) {
        delete m_MessageBuilderThread;
        KL_CRITICAL << "Thread already exists!";
    }
    m_MessageBuilderThread = new CEventListenerThread(this);
    if (m_MessageBuilderImpl) {
        delete m_MessageBuilderImpl;
        KL_CRITICAL << "Impl already exists!";
    }
    auto* listener = new CLocalEventListener(kBuilderThreads, kMaxEmbeddedBlobKiB, kMaxPackageKiB, m_JobManagerImpl);
    m_MessageBuilderImpl = listener;
    CEventListenerThread* thread = m_MessageBuilderThread;
    wire(this, &CReaderWriterMain::internalEvent, listener, &CLocalEventListener::onNewEvent);
    wire(this, &CReaderWriterMain::doTermination, listener, &CLocalEventListener::onTermination);
    wire(thread, &CBasicThread::threadStarted, listener, &CLocalEventListener::startListening);
    wire(thread, &CBasicThread::threadStarted, this, &CReaderWriterMain::onMessageBuilderStarted);
    wire(thread, &CBasicThread::threadFinished, this, &CReaderWriterMain::onMessageBuilderEnded);
    m_MessageBuilderThread->startThread(listener, CBasicThread::eInheritPriority);
}

void CReaderWriterMain::deleteMessageBuilder()
{
    if (m_State.loadAcquire() == 1)
        KL_CRITICAL << "Closed in startup";
    CEventListenerThread* thread = m_MessageBuilderThread;
    if (thread && (thread->isThreadRunning() || thread->isStarting())) {
        KL_THROW_ASSERT(m_MessageBuilderImpl);
        CLocalEventListener* listener = m_MessageBuilderImpl;
        awaitTermination(thread, 100, [listener] { return listener->isStopped() == 1; });
        KL_DEBUG << "MessageBuilder running. Closing... ";
        thread->exitThread(0, 3000, true);
    }
    if (m_MessageBuilderImpl) {
        disconnect(this, nullptr, m_MessageBuilderImpl, nullptr);
        delete m_MessageBuilderImpl;
        m_MessageBuilderImpl = nullptr;
    }
    if (thread) {
        m_MessageBuilderThread = nullptr;
        removeInitializedComponent(kMessageBuilder);
        disconnect(this, nullptr, thread, nullptr);
        disconnect(thread, nullptr, this, nullptr);
        delete thread;
    }
    KL_DEBUG << "Ended Messagebuilder";
}

void CReaderWriterMain::addInitializedComponent(const QString& name)
{
    QMutexLocker lock(&m_ComponentMutex);
    m_Components.insert(name);
    KL_DEBUG << "RW-Component started" << m_Components << m_Components.size();
    if (m_Components.size() == componentCount()) {
        KL_DEBUG << "all threads ready!";
        m_State.storeRelease(2);
        emit doReady();
        // Any event asks the message builder to pack what waits in the
        // outgoing table: what the last run left goes out now.
        emitHeld(&CReaderWriterMain::internalEvent, SIGNAL(internalEvent(AEvent*)), new CEventUserJoined());
    }
}

void CReaderWriterMain::removeInitializedComponent(const QString& name)
{
    QMutexLocker lock(&m_ComponentMutex);
    if (!m_Components.remove(name))
        return;
    KL_DEBUG << "Removed RW-Component. Missing Threads:" << m_Components;
    if (m_Components.isEmpty()) {
        KL_DEBUG << "All threads finished";
        m_State.storeRelease(3);
        emit RWEnded();
    }
}

void CReaderWriterMain::onListHandlerStarted() { addInitializedComponent(kTransferList); }
void CReaderWriterMain::onJobManagerStarted() { addInitializedComponent(kJobManager); }
void CReaderWriterMain::onDownLoadListenerStarted() { addInitializedComponent(kDownloadListener); }
void CReaderWriterMain::onListHandlerEnded() { deleteTransferListHandler(); }
void CReaderWriterMain::onJobManagerEnded() { deleteJobManager(); }
void CReaderWriterMain::onDownLoadListenerEnded() { deleteDownLoadListener(); }
void CReaderWriterMain::onMessageBuilderStarted() { addInitializedComponent(kMessageBuilder); }
void CReaderWriterMain::onMessageBuilderEnded() { deleteMessageBuilder(); }

void CReaderWriterMain::onTermination()
{
    QMutexLocker lock(&m_StartStopMutex);
    emit doTermination();
    deleteMessageBuilder();
    deleteDownLoadListener();
    deleteTransferListHandler();
    deleteJobManager();
    delete m_SpaceModelAPI;
    m_SpaceModelAPI = nullptr;
}

void CReaderWriterMain::deleteDownLoadListener()
{
    if (m_State.loadAcquire() == 1)
        KL_CRITICAL << "Closed in startup";
    CDownLoadMessageThread* thread = m_DownloadMsgListenerThread;
    if (thread && (thread->isThreadRunning() || thread->isStarting())) {
        KL_DEBUG << "m_DownloadMsgListenerThread running. Closing... ";
        thread->exitThread(0, 1000, true);
    }
    if (m_DownloadMsgListenerImpl) {
        disconnect(this, nullptr, m_DownloadMsgListenerImpl, nullptr);
        delete m_DownloadMsgListenerImpl;
        m_DownloadMsgListenerImpl = nullptr;
    }
    if (thread) {
        m_DownloadMsgListenerThread = nullptr;
        removeInitializedComponent(kDownloadListener);
        disconnect(this, nullptr, thread, nullptr);
        disconnect(thread, nullptr, this, nullptr);
        delete thread;
    }
    KL_DEBUG << "Ending download listener";
}

void CReaderWriterMain::deleteTransferListHandler()
{
    KL_DEBUG << "";
    if (m_State.loadAcquire() == 1)
        KL_CRITICAL << "Closed in startup";
    CTransferListThread* thread = m_TransferListThread;
    if (thread && (thread->isThreadRunning() || thread->isStarting())) {
        KL_THROW_ASSERT(m_TransferListImpl);
        CTransferManager* manager = m_TransferListImpl;
        awaitTermination(thread, 500, [manager] { return manager->getRunState() == 2; });
        KL_DEBUG << "m_TransferListThread running. Closing... ";
        thread->exitThread(0, 1000, true);
    }
    if (m_TransferListImpl) {
        disconnect(this, nullptr, m_TransferListImpl, nullptr);
        delete m_TransferListImpl;
        m_TransferListImpl = nullptr;
    }
    if (thread) {
        m_TransferListThread = nullptr;
        removeInitializedComponent(kTransferList);
        disconnect(this, nullptr, thread, nullptr);
        disconnect(thread, nullptr, this, nullptr);
        delete thread;
    }
    KL_DEBUG << "Ending Transfer list handler";
}

void CReaderWriterMain::deleteJobManager()
{
    KL_DEBUG << "";
    if (m_State.loadAcquire() == 1)
        KL_CRITICAL << "Closed in startup";
    CJobManagerThread* thread = m_JobManagerThread;
    if (thread && (thread->isThreadRunning() || thread->isStarting())) {
        KL_THROW_ASSERT(m_JobManagerImpl);
        CJobManager* jobs = m_JobManagerImpl;
        awaitTermination(thread, 500, [jobs] { return jobs->isTerminated() == 1; });
        KL_DEBUG << "m_JobManagerThread running. Closing... ";
        thread->exitThread(0, 1000, true);
    }
    if (m_JobManagerImpl) {
        disconnect(this, nullptr, m_JobManagerImpl, nullptr);
        delete m_JobManagerImpl;
        m_JobManagerImpl = nullptr;
    }
    if (thread) {
        m_JobManagerThread = nullptr;
        removeInitializedComponent(kJobManager);
        disconnect(this, nullptr, thread, nullptr);
        disconnect(thread, nullptr, this, nullptr);
        delete thread;
    }
    KL_DEBUG << "Ending Job Manager";
}

// ---- events (the rest in CReaderWriterMainEvents.cpp) ------------------------------------------------

void CReaderWriterMain::onNewEvent(AEvent* event)
{
    if (!event)
        return;
    QMutexLocker lock(&m_StartStopMutex);
    int started = 0;
    {
        QMutexLocker components(&m_ComponentMutex);
        started = m_Components.size();
    }
    if (started != componentCount()) {
        // The outgoing table keeps the change; the builder packs it once it runs.
        KL_DEBUG << "RW not ready" << started;
        IGuardedEmit::releaseConnection(event);
        return;
    }
    // Local events ask the message builder to pack the outgoing table.
    emitHeld(&CReaderWriterMain::internalEvent, SIGNAL(internalEvent(AEvent*)), event);
}
