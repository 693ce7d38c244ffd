#include "ReaderWriter/ReaderWriter/CLogPoller.h"

#include <QMutexLocker>

#include "IniFile/CIniFileSettings.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/HostServerCom/ITransfer.h"
#include "ReaderWriter/HostServerCom/CSlotManager.h"
#include "ReaderWriter/HostServerCom/CWebDAVCompatibilityTestManager.h"
#include "RegServerCom/CGetInvitations.h"
#include "RegServerCom/CPollForMedia.h"
#include "RegServerCom/CRegistration.h"
#include "core/CSwitchBoard.h"
#include "dbapi/CDBConnectionSettings.h"
#include "dbapi/CDBSpaceModelAPI.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/exceptionFrame.h"
#include "ReaderWriter/ReaderWriter/logPollerNames.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"
#include "threading/threads/CBasicThread.h"

using logPollerNames::boolText;

namespace {
// The failure lines of a database step of the start-up: the step's words,
// the exception's text below them.
CFailureLog startUpStep(const char* message)
{
    return CFailureLog(message).describedBelow();
}
}

CLogPoller::CLogPoller(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<AProtocol::TInternalErrorType>("AProtocol::TInternalErrorType");
    m_BlockSize = CIniFileSettings::instance()->getBlockSize();
    KL_DEBUG << "Blocksize: " << m_BlockSize;
    m_Online = CIniFileSettings::instance()->isOnline();
    KL_DEBUG << "Online: " << boolText(m_Online);
    m_IsServerReachableResetTimer = startTimer(300000);
    m_Registration = new CRegistration();
    // A child, so that it moves into the poller's thread with the poller.
    m_PollForMedia = new CPollForMedia(this);
    bool connectionResult = connect(CNetworkState::instance(), &CNetworkState::doRegserverStateChanged, this,
                                    &CLogPoller::onRegserverStateChanged);
    KL_THROW_ASSERT(connectionResult);
    connectionResult = connect(CSwitchBoard::instance(), &CSwitchBoard::doSyncNow, this, &CLogPoller::onSyncNow);
    KL_THROW_ASSERT(connectionResult);
    connectionResult = connect(this, &CLogPoller::doSyncNowDone, CSwitchBoard::instance(), &CSwitchBoard::doSyncNowDone);
    KL_THROW_ASSERT(connectionResult);
    connectionResult = connect(this, &CLogPoller::doGetNewBalancedRegServerURL, CSwitchBoard::instance(),
                               &CSwitchBoard::doGetNewBalancedRegServerURL);
    KL_THROW_ASSERT(connectionResult);
}

CLogPoller::~CLogPoller()
{
    delete m_DB;
    m_DB = nullptr;
    if (m_GetLog)
        m_GetLog->deleteLater();
    m_GetLog = nullptr;
    m_ServerList.clear();
    m_SpacesToCheck.clear();
    m_HostServerNames.clear();
    m_StatisticRequests.clear();
    m_SpacesToPoll.clear();
    m_SpacesWithError.clear();
    m_PollForMedia->abort();
    for (QObject* object : std::initializer_list<QObject*> {m_CompatibilityTestManager, m_WebDAVProtocol,
                                                            m_WebDAVSProtocol, m_StatisticProtocol}) {
        if (object)
            object->deleteLater();
    }
    for (AProtocol* protocol : m_HostnameProtocols.keys())
        protocol->deleteLater();
    if (m_GetInvitations) {
        m_GetInvitations->abort();
        delete m_GetInvitations;
    }
    delete m_Registration;
    for (int* timer : {&m_LogTimer, &m_PollCurrentSpaceTimer, &m_InvitationTimer, &m_StatisticTimer,
                       &m_IsServerReachableResetTimer, &m_RecheckTimer})
        stopTimer(*timer, "timer");
    delete m_ConnectionSettings;
}

void CLogPoller::setConnectionSettings(const CDBConnectionSettings& settings)
{
    delete m_ConnectionSettings;
    m_ConnectionSettings = new CDBConnectionSettings(settings);
}

void CLogPoller::setRegistration(CRegistration* registration)
{
    delete m_Registration;
    m_Registration = registration;
}

void CLogPoller::setClock(std::function<QDateTime()> clock)
{
    m_Clock = std::move(clock);
}

int CLogPoller::getState()
{
    QMutexLocker lock(&m_Mutex);
    return m_State.loadAcquire();
}

CDBSpaceModelAPI* CLogPoller::getDB()
{
    if (!m_DB) {
        CBasicThread* thread = CBasicThread::currentBasicThread();
        const QString name = QStringLiteral("%1_%2")
                                 .arg(thread ? thread->getThreadName() : QStringLiteral("MainThread"))
                                 .arg(thread ? thread->getThreadID() : -1);
        m_DB = m_ConnectionSettings ? new CDBSpaceModelAPI(name, *m_ConnectionSettings) : new CDBSpaceModelAPI(name);
    }
    return m_DB;
}

void CLogPoller::onStartUp()
{
    QMutexLocker lock(&m_Mutex);
    m_State.fetchAndStoreOrdered(eStarted);
    if (!m_Online)
        return;
    m_State.fetchAndStoreOrdered(eStartingUp);
    buildServerList();
    m_ServerList.print();
    m_SyncNowRunning = true;
    checkWebDAVCompatibility();
}

void CLogPoller::buildServerList()
{
    QList<quint32> databaseIDs;
    const bool idsRead = catchAndLog(startUpStep("getSpaceIDs failed."), [&] { getDB()->getSpaceIDs(databaseIDs); });
    KL_DEBUG << "visible: " << databaseIDs;

    // The spaces whose log is read: transfers on, not deleted, no blocking error.
    CExternalSpaceController* spaces = CExternalSpaceController::instance();
    QList<quint32> activeIDs;
    QStringList rootPaths;
    QStringList globalIDs;
    spaces->getActiveSpaces(activeIDs, rootPaths, globalIDs);
    QMap<quint32, QString> spacesToPoll;
    for (quint32 id : activeIDs) {
        bool transferEnabled = false;
        QString url;
        if (spaces->getTransferEnabledForSpace(id, transferEnabled) && transferEnabled
            && spaces->getSpaceURLForSpace(id, url))
            spacesToPoll.insert(id, url);
    }
    KL_DEBUG << spacesToPoll.keys();

    m_ServerList.clear();
    const quint64 pollInterval = quint64(CIniFileSettings::instance()->getPollInterval()) * 1000;
    for (auto it = spacesToPoll.constBegin(); it != spacesToPoll.constEnd(); ++it) {
        const quint32 spaceID = it.key();
        // Without the database's ids nothing can be told missing: a failed
        // read must not delete the spaces it did not see.
        if (idsRead && !databaseIDs.contains(spaceID)) {
            catchAndLog(startUpStep("deleteSpace failed."), [&] { getDB()->deleteSpace(spaceID); });
            continue;
        }
        QString position;
        // Without its stored position a space would be read from the start
        // of its log and its old messages applied again: it waits for the
        // next start-up.
        if (!catchAndLog(startUpStep("getLogPositionForSpace failed."),
                         [&] { getDB()->getLogPosition(spaceID, position); }))
            continue;
        CTransferUrl2 url;
        url.setUrl(it.value());
        if (!url.isValidSpaceUrl())
            KL_CRITICAL_ASSERT(url.isValidSpaceUrl());
        if (!url.isValid(CTransferUrl2::TUrlParts(CTransferUrl2::eHost | CTransferUrl2::eScheme))) {
            KL_CRITICAL << "invalid Url for Space:" << spaceID << ::quoted(url.toString(QUrl::RemoveUserInfo));
            continue;
        }
        if (position.isEmpty())
            position = url.getType() == CTransferUrl2::eDAV ? QStringLiteral("0") : QStringLiteral("0:0");
        if (url.getType() == CTransferUrl2::eKL2 || url.getType() == CTransferUrl2::eKLP) {
            quint64 restoreID = 0;
            if (!spaces->getRestoreIDForSpace(spaceID, restoreID) || restoreID == 0) {
                KL_CRITICAL << "getRestoreIDForSpace failed." << spaceID;
                continue;
            }
            url.setRestoreID(qint64(restoreID));
        }
        const CLogSpaceEntry entry(spaceID, position, url);
        const QString key = CServerList::serverKey(url);
        if (m_ServerList.containsServer(key))
            m_ServerList.addSpaceToServer(key, entry);
        else
            m_ServerList.addServer(key, pollInterval, 5, entry);
    }
}

void CLogPoller::onRestart()
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "onRestart";
    if (m_GetLog)
        m_GetLog->abort();
    m_ServerList.clear();
    m_SpacesToCheck.clear();
    // The start-up asks about every space not checked yet, these included.
    m_SpacesToRecheck.clear();
    stopTimer(m_RecheckTimer, "m_RecheckTimer");
    m_StatisticRequests.clear();
    if (m_GetInvitations)
        m_GetInvitations->abort();
    m_PollForMedia->abort();
    for (AProtocol* protocol : {m_WebDAVProtocol, m_WebDAVSProtocol, m_StatisticProtocol}) {
        if (protocol)
            protocol->abort();
    }
    for (AProtocol* protocol : m_HostnameProtocols.keys())
        protocol->abort();
    stopTimer(m_LogTimer, "m_LogTimer");
    stopTimer(m_PollCurrentSpaceTimer, "m_PollCurrentSpaceTimer");
    stopTimer(m_InvitationTimer, "m_InvitationTimer");
    stopTimer(m_StatisticTimer, "m_StatisticTimer");
    m_Online = CIniFileSettings::instance()->isOnline();
    KL_DEBUG << "Online: " << boolText(m_Online);
    m_BlockSize = CIniFileSettings::instance()->getBlockSize();
    KL_DEBUG << "Blocksize: " << m_BlockSize;
    m_RepeatCurrentSpace = true;
    m_FirstStatistic = true;
    m_KeepPollAgainOnce = m_WaitingForSlot = m_IntervalShortened = m_IgnoreMessages = m_InvitationPollNow = false;
    m_UnstoredSpace = 0;
    m_HeldSpaces.clear();
    m_LogPollActive = m_InvitationPollActive = m_StatisticPollActive = false;
    m_LogPollPending = m_InvitationPollPending = m_StatisticPollPending = false;
    CSlotManager::instance()->releaseSlot(0);
    onStartUp();
}

void CLogPoller::startAllPolls()
{
    startInvitationPoll();
    onPollLogs(false);
    onPollForStatistic();
}

void CLogPoller::onSyncNow(bool userRequest)
{
    QMutexLocker lock(&m_Mutex);
    if (getState() != ePolling) {
        KL_WARNING << "LogPoller not ready!";
        if (userRequest)
            emit doSyncNowDone();
        return;
    }
    if (!m_Online) {
        KL_WARNING << "KL is offline!";
        if (userRequest)
            emit doSyncNowDone();
        return;
    }
    for (quint32 id : m_ServerList.getFailedSpaceIDs())
        emit doLogFinished(id);
    m_ServerList.clearFailedFlags();
    m_ServerList.clearDisabledFlags();
    m_ServerList.syncNow();
    m_ServerList.setAllServersReachable();
    if (m_SyncNowRunning)
        return;
    stopTimer(m_LogTimer, "m_LogTimer");
    // A cycle waiting for its servers' due time would keep the sync-now
    // waiting as long: every server is due now.
    stopTimer(m_PollCurrentSpaceTimer, "m_PollCurrentSpaceTimer");
    if (userRequest) {
        // Asked for by the user: a space waiting after a failed store is tried again too.
        m_HeldSpaces.clear();
        m_SyncNowRunning = true;
        if (m_GetLog)
            m_GetLog->abort();
        m_SpacesToPoll.clear();
    } else {
        const quint32 now = quint32((m_Clock ? m_Clock() : QDateTime::currentDateTime()).toSecsSinceEpoch());
        const quint32 started = m_LogReadStartTime.isNull() ? 0u : quint32(m_LogReadStartTime.toSecsSinceEpoch());
        const bool late = m_LogReadStartTime.isNull() || quint32(now - started) > 600;
        if (m_WaitingForSlot && !late)
            return;
        if (m_LogPollActive && !late)
            return;
        if (late && m_GetLog) {
            KL_DEBUG << "Aborting sleeping Request!";
            m_GetLog->abort();
        }
    }
    startAllPolls();
}

void CLogPoller::onSystemResuming()
{
    KL_DEBUG << "Recieved onSystemResuming !!!";
    onSyncNow(false);
}

void CLogPoller::onRegserverStateChanged(CNetworkState::ENetworkState state)
{
    if (int(state) == 1)
        onSyncNow(false);
}

void CLogPoller::onSyncSpaceNow(quint32 spaceID)
{
    QMutexLocker lock(&m_Mutex);
    if (getState() != ePolling) {
        KL_WARNING << "LogPoller not ready!";
        return;
    }
    KL_DEBUG << "onSyncSpaceNow" << spaceID;
    m_HeldSpaces.release(spaceID);
    m_ServerList.addPrioritySpace(spaceID);
    m_ServerList.syncNow();
    bool inCycle = false;
    for (const CLogSpaceEntry& entry : qAsConst(m_SpacesToPoll))
        inCycle = inCycle || entry.m_SpaceID == spaceID;
    if (!inCycle) {
        m_SpacesToPoll.append(m_ServerList.getSpaceEntry(spaceID));
        if (m_SpacesToPoll.size() > 1)
            m_SpacesToPoll.swapItemsAt(0, m_SpacesToPoll.size() - 1);
    }
    m_RepeatCurrentSpace = true;
    if (!m_LogPollActive)
        onPollLogs(false);
}

void CLogPoller::onSyncStateChanged(bool online)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "onSyncStateChanged " << boolText(online);
    m_Online = online;
    const int state = getState();
    if (state != ePolling && state != eStartingUp && online) {
        if (state == eStarted)
            onStartUp();
        else
            KL_WARNING << "LogPoller not ready, initializing!";
    } else if (!online) {
        stopPolling();
    } else if (state == ePolling) {
        onPollLogs(false);
        startInvitationPoll();
        onPollForStatistic();
    } else {
        onStartUp();
    }
}

void CLogPoller::onSpaceSyncStateChanged(quint32 spaceID, bool active)
{
    KL_DEBUG << "onSpaceSyncStateChanged " << spaceID << boolText(active);
    onRestart();
}

void CLogPoller::onRemoveSpaceForPolling(quint32 spaceID)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "onRemoveSpaceForPolling" << spaceID;
    stopPolling();
    m_ServerList.removeSpace(spaceID);
    if (getState() == ePolling) {
        onPollLogs(false);
        startInvitationPoll();
        onPollForStatistic();
    } else {
        onStartUp();
    }
}

void CLogPoller::onTermination()
{
    QMutexLocker lock(&m_Mutex);
    m_State.fetchAndStoreOrdered(eTerminating);
    KL_DEBUG << "Terminate ...";
    if (m_GetLog) {
        m_GetLog->deleteLater();
        m_GetLog = nullptr;
    }
    if (m_GetInvitations)
        m_GetInvitations->abort();
    m_PollForMedia->abort();
    if (m_CompatibilityTestManager) {
        m_CompatibilityTestManager->deleteLater();
        m_CompatibilityTestManager = nullptr;
    }
    for (AProtocol** protocol : {&m_WebDAVProtocol, &m_WebDAVSProtocol, &m_StatisticProtocol}) {
        if (*protocol) {
            (*protocol)->deleteLater();
            *protocol = nullptr;
        }
    }
    for (AProtocol* protocol : m_HostnameProtocols.keys())
        protocol->deleteLater();
    m_HostnameProtocols.clear();
    for (int* timer : {&m_LogTimer, &m_PollCurrentSpaceTimer, &m_InvitationTimer, &m_StatisticTimer,
                       &m_IsServerReachableResetTimer, &m_RecheckTimer})
        stopTimer(*timer, "timer");
    // The connection belongs to this thread, which ends next.
    delete m_DB;
    m_DB = nullptr;
    m_State.fetchAndStoreOrdered(eTerminated);
}
