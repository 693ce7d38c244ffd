#include "ReaderWriter/ReaderWriter/CReaderWriterMain.h"

#include <QElapsedTimer>
#include <QMutexLocker>

#include "ReaderWriter/DownloadTransfer/CDownLoadMessageListener.h"
#include "ReaderWriter/DownloadTransfer/CDownLoadMessageThread.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/ReaderWriter/CJobManager.h"
#include "ReaderWriter/ReaderWriter/CJobManagerThread.h"
#include "ReaderWriter/ReaderWriter/CTransferListThread.h"
#include "ReaderWriter/ReaderWriter/CTransferManager.h"
#include "ReaderWriter/TransferCommands/CTransferCommandDeleteBlob.h"
#include "ReaderWriter/TransferCommands/CTransferCommandUploadBlob.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

namespace {
const QString kTransferList = QStringLiteral("CTransferListThread");
const QString kJobManager = QStringLiteral("CJobManagerThread");
const QString kDownloadListener = QStringLiteral("CDownLoadMessageThread");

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
    // The message builder joins once the upload pipeline exists.
    return 3;
}

void CReaderWriterMain::onStart()
{
    QMutexLocker lock(&m_StartStopMutex);
    if (m_State.loadAcquire() == 2)
        return;
    m_State.storeRelease(1);
    initTransferListHandler();
    initJobManager();
    initDownLoadListener();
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
    m_JobManagerThread->startThread(jobs, CBasicThread::eInheritPriority);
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
    if (m_JobManagerImpl) {
        wire(m_JobManagerImpl, &CJobManager::doNewMessageFile, listener, &CDownLoadMessageListener::onNewMessageFile);
        wire(m_JobManagerImpl, &CJobManager::newMessageFileUploaded, listener,
             &CDownLoadMessageListener::onMessageFileUploaded);
    }
    wire(listener, &CDownLoadMessageListener::doEventInStarted, this, &AReaderWriterMain::doEventInStarted);
    m_DownloadMsgListenerThread->startThread(listener, CBasicThread::eInheritPriority);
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

void CReaderWriterMain::onTermination()
{
    QMutexLocker lock(&m_StartStopMutex);
    emit doTermination();
    deleteDownLoadListener();
    deleteTransferListHandler();
    deleteJobManager();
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

// ---- events ---------------------------------------------------------------------------------------------

void CReaderWriterMain::emitHeld(void (CReaderWriterMain::*signal)(AEvent*), const char* signature, AEvent* event)
{
    AEvent* copy = event->clone();
    copy->addConnections(receivers(signature));
    emit(this->*signal)(copy);
    IGuardedEmit::releaseConnection(copy);
    IGuardedEmit::releaseConnection(event);
}

void CReaderWriterMain::onLoadedNewEvent(AEvent* event)
{
    if (!event)
        return;
    // Incoming events go to the synchronizer.
    emitHeld(&CReaderWriterMain::newEvent, SIGNAL(newEvent(AEvent*)), event);
}

void CReaderWriterMain::onNewEventForHistory(AEvent* event)
{
    if (!event)
        return;
    AEvent* copy = event->clone();
    copy->addConnections(receivers(SIGNAL(doNewEventForHistory(AEvent*))));
    emit doNewEventForHistory(copy);
    IGuardedEmit::releaseConnection(copy);
    IGuardedEmit::releaseConnection(event);
}

void CReaderWriterMain::onNewEvent(AEvent* event)
{
    if (!event)
        return;
    // Local events ask the message builder to pack the outgoing table.
    emitHeld(&CReaderWriterMain::internalEvent, SIGNAL(internalEvent(AEvent*)), event);
}

void CReaderWriterMain::onReadyToJoinSpace(quint32 spaceID, CRightMap::ERightFlags rights, QString text)
{
    emit doReadyToJoinSpace(spaceID, rights, text);
}

void CReaderWriterMain::onProcceedOldEventIns(quint32 spaceID)
{
    Q_UNUSED(spaceID);
}

void CReaderWriterMain::onActivateSpace(const quint32 spaceID)
{
    emit doActivateSpace(spaceID);
}

void CReaderWriterMain::onDeleteFileFinally(const quint32 spaceID, const QString globalVersionID)
{
    emit doDeleteFileFin(spaceID, globalVersionID);
}

void CReaderWriterMain::onReDownloadBlob(const quint32 spaceID, const QString globalVersionID, const QString fileName)
{
    emit doDownLoadBlob(spaceID, globalVersionID, fileName, -1);
}

void CReaderWriterMain::onUploadPublicVersion(const quint32 spaceID, const quint32 fileID, const QString globalVersionID,
                                              const QString name, const QString text)
{
    Q_UNUSED(fileID);
    Q_UNUSED(text);
    auto command = QSharedPointer<CTransferCommandUploadBlob>::create();
    command->setSpaceID(spaceID);
    command->setGlobalID(globalVersionID);
    command->setBlobFileName(globalVersionID);
    command->setRealFileName(name);
    command->setPublic(true);
    emit doNewBlobForUpload(command);
}

void CReaderWriterMain::onDeletePublicVersion(const quint32 spaceID, const QString globalVersionID)
{
    auto command = QSharedPointer<CTransferCommandDeleteBlob>::create();
    command->setSpaceID(spaceID);
    command->setGlobalID(globalVersionID);
    command->setPublic(true);
    emit doDeletePublicVersion(command);
}
