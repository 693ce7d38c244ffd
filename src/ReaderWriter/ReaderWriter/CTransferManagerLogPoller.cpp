// The transfer manager's side towards the log poller: the poller's thread,
// its controls and what its reads report.
#include "ReaderWriter/ReaderWriter/CTransferManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>

#include "ReaderWriter/ReaderWriter/CLogPoller.h"
#include "ReaderWriter/ReaderWriter/CLogPollerThread.h"
#include "core/CSwitchBoard.h"
#include "dbapi/CDBConnectionSettings.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

namespace {
// A poller that does not end its work within this bound is stopped with its
// thread; it stays below the bound the main object gives the transfer list.
constexpr qint64 kPollerStopWaitMs = 5000;

CTransferManager::TTransferMessage logMessageFor(AProtocol::TInternalErrorType type)
{
    using M = CTransferManager;
    switch (type) {
    case AProtocol::eDisabledForMaintenance:
        return M::eDisabledForMaintenance;
    case AProtocol::eDisabledByOwner:
        return M::eDisabledByOwner;
    case AProtocol::eSpaceDeleted:
        return M::eSpaceDeleted;
    case AProtocol::ePhysicalDiskLimitReached:
        return M::ePhysicalDiskLimit;
    case AProtocol::eSpaceReadOnly:
        return M::eSpaceReadOnly;
    case AProtocol::eDisabledByProvider:
        return M::eDisabledByProvider;
    case AProtocol::eDisabledToRestore:
        return M::eRestoreNecessary;
    case AProtocol::eAuthenticationFailed:
        return M::eAuthenticationFailed;
    case AProtocol::eProxyNotReachable:
        return M::eProxyNotReachable;
    case AProtocol::eHostNotReachable:
        return M::eHostNotReachable;
    case AProtocol::eRedirectedToUnknownWebsite:
        return M::eRedirectedToUnknownWebsite;
    case AProtocol::eWebDAVRedirect:
        return M::eWebDAVRedirect;
    case AProtocol::eRepositoryDiskLimitReached:
        return M::eDepotLimit;
    case AProtocol::eRepositoryTrafficLimitReached:
        return M::eTrafficLimit;
    case AProtocol::eWritingDestination:
        return M::eUnableToWrite;
    case AProtocol::eCriticalLogErrorFileNotFound:
        return M::eCriticalLogError;
    case AProtocol::eDepotNotFound:
        return M::eDepotFileNotFound;
    case AProtocol::eServerPanic:
        return M::eServerLoadTooHigh;
    case AProtocol::eS3AccessFailed:
        return M::eS3AccessFailed;
    default:
        return M::eUnknownNetworkError;
    }
}
}

void CTransferManager::initLogPoller()
{
    if (!m_LogPollerThread)
        m_LogPollerThread = new CLogPollerThread(this);
    if (m_LogPollerThread->isThreadRunning() || m_LogPollerThread->isStarting())
        return;
    if (m_LogPoller) {
        delete m_LogPoller;
        m_LogPoller = nullptr;
        KL_CRITICAL << "Impl already exists!";
    }
    auto* poller = new CLogPoller;
    m_LogPoller = poller;
    if (m_ConnectionSettings)
        poller->setConnectionSettings(*m_ConnectionSettings);
    using P = CLogPoller;
    using T = CTransferManager;
    CLogPollerThread* thread = m_LogPollerThread;
    // The thread outlives a poller: what joins it to the manager is made once.
    static const char* const kThreadWired = "klLogPollerWired";
    if (!thread->property(kThreadWired).toBool()) {
        const bool connect_result = connect(CSwitchBoard::instance(), &CSwitchBoard::doSyncNow, this, &T::onSyncNow);
        KL_THROW_ASSERT(connect_result);
        const bool connectionResult = connect(thread, &CBasicThread::threadFinished, this, &T::onLogPollerEnded);
        KL_THROW_ASSERT(connectionResult);
        thread->setProperty(kThreadWired, true);
    }
    const bool connectionResult =
        connect(thread, &CBasicThread::threadStarted, poller, &P::onStartUp)
        && connect(this, &T::doTermination, poller, &P::onTermination)
        && connect(this, &T::doSyncSpaceNow, poller, &P::onSyncSpaceNow)
        && connect(this, &T::doSyncStateChanged, poller, &P::onSyncStateChanged)
        && connect(this, &T::doSpaceSyncStateChanged, poller, &P::onSpaceSyncStateChanged)
        && connect(this, &T::doRemoveSpaceForPolling, poller, &P::onRemoveSpaceForPolling)
        && connect(poller, &P::doLogFinished, this, &T::onLogFinished)
        && connect(poller, &P::doLogCorrectRestoreID, this, &T::onLogCorrectRestoreID)
        && connect(poller, &P::doLogFailed, this, &T::onLogFailed)
        && connect(poller, &P::doLogFailedInternal, this, &T::onLogFailedInternal)
        && connect(poller, &P::doLogTimeOut, this, &T::onLogTimeOut)
        && connect(poller, &P::doLogProgress, this, &T::onLogProgress)
        && connect(poller, &P::doProxyAuthenticationFailed, this, &T::onProxyAuthenticationFailed)
        && connect(this, &T::doRestart, poller, &P::onRestart)
        && connect(poller, &P::doNewMessageFile, this, &T::newMessageFile)
        && connect(poller, &P::doShowInBrowser, this, &T::onShowInBrowser)
        && connect(poller, &P::doTestFailed, this, &T::doTestFailed)
        && connect(poller, &P::doStartPolling, this, &T::onLogPollerChanged)
        && connect(poller, &P::doSpaceDeleted, this, &T::onSpaceDeleted)
        && connect(poller, &P::doGotInvitation, this, &T::doGotInvitation)
        && connect(poller, &P::doNoNewMessagesOnRegServer, this, &T::doNoNewMessagesOnRegServer)
        && connect(this, &T::doInvitationPollNow, poller, &P::onInvitationPollNow)
        && connect(poller, &P::doGotDeclination, this, &T::doGotDeclination)
        && connect(poller, &P::doGotSpaceOnServerDeleted, this, &T::doGotSpaceOnServerDeleted)
        && connect(poller, &P::doEmailChangeSuccess, this, &T::doEmailChangeSuccess)
        && connect(poller, &P::doGotFirstServerStatus, this, &T::doGotFirstServerStatus)
        && connect(poller, &P::doVersionExpired, this, &T::doVersionExpired)
        && connect(poller, &P::doGotDepotDataChanged, this, &T::doGotDepotDataChanged)
        && connect(poller, &P::doUpdateServerData, this, &T::doUpdateServerData)
        && connect(poller, &P::doSpaceStatusChanged, this, &T::doSpaceStatusChanged)
        && connect(poller, &P::doPasswordIncorrect, this, &T::doPasswordIncorrect)
        && connect(poller, &P::doUpdateAvailable, this, &T::doUpdateAvailable)
        && connect(poller, &P::doDebugLevelChanged, this, &T::doDebugLevelChanged)
        && connect(poller, &P::doGotUserKicked, this, &T::doGotUserKicked)
        && connect(poller, &P::doDeviceNotFound, this, &T::doDeviceNotFound)
        && connect(poller, &P::doAutomaticDepotFileChanged, this, &T::doAutomaticDepotFileChanged)
        && connect(poller, &P::doAccountNotActive, this, &T::doAccountNotActive);
    KL_THROW_ASSERT(connectionResult);
    thread->startThread(poller, CBasicThread::eInheritPriority);
}

void CTransferManager::terminateLogPoller()
{
    if (m_LogPollerThread && (m_LogPollerThread->isThreadRunning() || m_LogPollerThread->isStarting())) {
        KL_THROW_ASSERT(m_LogPoller);
        // The poller ends its work in its own thread; the wait is bounded, so
        // that a stuck request cannot hold the shut-down.
        QElapsedTimer waited;
        waited.start();
        while (m_LogPoller->peekState() != CLogPoller::eTerminated && m_LogPollerThread->isThreadRunning()
               && waited.elapsed() < kPollerStopWaitMs) {
            KL_DEBUG << "waiting";
            m_LogPollerThread->wait(100);
        }
        if (m_LogPoller->peekState() != CLogPoller::eTerminated)
            KL_CRITICAL << "Log Poller did not terminate within" << kPollerStopWaitMs << "ms";
        KL_DEBUG << "m_LogPollerThread running. Closing... ";
        m_LogPollerThread->exitThread(0, 1000, true);
    }
    if (m_LogPoller) {
        disconnect(this, nullptr, m_LogPoller, nullptr);
        delete m_LogPoller;
        m_LogPoller = nullptr;
    }
    KL_DEBUG << "Ending Log Poller";
}

void CTransferManager::onLogPollerEnded()
{
    KL_DEBUG << "Log Poller beendet!";
}

void CTransferManager::reportLogRow(quint64 spaceID, TTransferMessage message)
{
    const QString id = QString::number(spaceID);
    emit doNewBlobInProgress(quint32(spaceID), quint32(spaceID), id, tr("Meta-Daten"), 0, 2);
    emit doTransferMessage(message, id, quint32(spaceID), 0, 0);
}

void CTransferManager::onLogFinished(quint64 spaceID)
{
    QMutexLocker lock(&m_Mutex);
    emit doNewTransferCount(8, false, 0);
    emit doTransferMessage(eLogReadFinished, QString::number(spaceID), quint32(spaceID), 0, 0);
}

void CTransferManager::onLogProgress(quint64 spaceID, qint64 done, qint64 total)
{
    QMutexLocker lock(&m_Mutex);
    const QString id = QString::number(spaceID);
    emit doNewTransferCount(8, true, 0);
    emit doNewBlobInProgress(quint32(spaceID), quint32(spaceID), id, tr("Meta-Daten"), total, 2);
    emit doSetTransferProgress(id, 0, total, done);
}

void CTransferManager::onLogTimeOut(quint64 spaceID)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "TimeOut " << spaceID;
    reportLogRow(spaceID, eTimeout);
}

void CTransferManager::onLogFailed(quint64 spaceID)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "Log failed " << spaceID;
    reportLogRow(spaceID, eUnknownNetworkError);
}

void CTransferManager::onLogFailedInternal(quint64 spaceID, AProtocol::TInternalErrorType type)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "Log failed internal " << spaceID;
    if (type == AProtocol::eMessageWaitForSlot)
        return;
    reportLogRow(spaceID, logMessageFor(type));
}

void CTransferManager::onLogCorrectRestoreID(quint64 spaceID, quint64 restoreID, quint64 page, quint64 offset)
{
    if (!isRestoreNecessary(spaceID, restoreID, page, offset))
        return;
    const QString id = QString::number(spaceID);
    emit doNewBlobInProgress(quint32(spaceID), quint32(spaceID), id, tr("Meta-Daten"), 0, 2);
    emit doTransferMessage(eRestoreNecessary, id, quint32(spaceID), 0, 0);
}

void CTransferManager::onSpaceDeleted(quint32 spaceID)
{
    QMutexLocker lock(&m_Mutex);
    emit doSpaceDeleted(spaceID);
    emit doTransferMessage(eSpaceDeleted, QString::number(spaceID), spaceID, 0, 0);
}
