#include "ReaderWriter/ReaderWriter/CLogPoller.h"

#include <QMutexLocker>
#include <QTimerEvent>
#include <limits>

#include "ReaderWriter/HostServerCom/CSlotManager.h"
#include "ReaderWriter/HostServerCom/ITransfer.h"
#include "RegServerCom/CGetInvitations.h"
#include "RegServerCom/CPollForMedia.h"
#include "ReaderWriter/ReaderWriter/logPollerNames.h"
#include "threading/logging/createLogStream.h"

void CLogPoller::stopTimer(int& timerID, const char*)
{
    if (timerID) {
        killTimer(timerID);
        timerID = 0;
    }
}

void CLogPoller::restartTimer(int& timerID, quint64 ms, const char* name, Qt::TimerType type)
{
    stopTimer(timerID, name);
    // The longest intervals a preference allows exceed what a timer takes.
    timerID = startTimer(int(qMin<quint64>(ms, quint64(std::numeric_limits<int>::max()))), type);
}

void CLogPoller::timerEvent(QTimerEvent* event)
{
    QMutexLocker lock(&m_Mutex);
    const int id = event->timerId();
    if (id == m_InvitationTimer) {
        stopTimer(m_InvitationTimer, "m_InvitationTimer");
        startInvitationPoll();
    } else if (id == m_StatisticTimer) {
        stopTimer(m_StatisticTimer, "m_StatisticTimer");
        onPollForStatistic();
    } else if (id == m_LogTimer) {
        stopTimer(m_LogTimer, "m_LogTimer");
        onPollLogs(false);
    } else if (id == m_PollCurrentSpaceTimer) {
        stopTimer(m_PollCurrentSpaceTimer, "m_PollCurrentSpaceTimer");
        pollCurrentSpace(false);
    } else if (id == m_RecheckTimer) {
        recheckMissingFolders();
    } else if (id == m_IsServerReachableResetTimer) {
        m_ServerList.setAllServersReachable();
    } else {
        KL_CRITICAL << "unknown Timer!" << id;
    }
}

bool CLogPoller::deferLogStep(bool fromCycleStep)
{
    if ((!m_StatisticPollActive && !m_InvitationPollActive) || m_RepeatCurrentSpace)
        return false;
    KL_DEBUG << "A task is already active! " << logPollerNames::boolText(m_StatisticPollActive) << logPollerNames::boolText(m_LogPollActive)
             << logPollerNames::boolText(m_InvitationPollActive);
    if (!m_LogPollActive)
        m_LogPollPending = true;
    if (fromCycleStep) {
        if (!m_PollCurrentSpaceTimer)
            restartTimer(m_PollCurrentSpaceTimer, 7000, "m_PollCurrentSpaceTimer");
    } else if (!m_PollCurrentSpaceTimer && !m_LogTimer) {
        restartTimer(m_LogTimer, (m_SyncNowRunning || m_ServerList.isSyncNowPending()) ? 1000 : 7000, "m_LogTimer");
    }
    return true;
}

void CLogPoller::continueAfterStatistic()
{
    if (!m_StatisticRequests.isEmpty()) {
        m_StatisticRequests.removeFirst();
        if (!m_StatisticRequests.isEmpty()) {
            onPollForStatistic();
            return;
        }
    }
    if (!m_StatisticTimer)
        restartTimer(m_StatisticTimer, m_ServerList.getNextStatisticTime(), "m_StatisticTimer");
    if (m_LogPollPending) {
        onPollLogs(false);
        m_LogPollPending = false;
    } else if (m_InvitationPollPending) {
        startInvitationPoll();
        m_InvitationPollPending = false;
    }
}

void CLogPoller::stopPolling()
{
    if (m_GetLog)
        m_GetLog->abort();
    if (m_GetInvitations)
        m_GetInvitations->abort();
    m_PollForMedia->abort();
    for (AProtocol* protocol : {m_WebDAVProtocol, m_WebDAVSProtocol, m_StatisticProtocol}) {
        if (protocol)
            protocol->abort();
    }
    // A folder asked about again while polling has lost its answer: it is asked once more later.
    if (m_State.loadAcquire() == ePolling && !m_SpacesToCheck.isEmpty()) {
        for (auto it = m_SpacesToCheck.constBegin(); it != m_SpacesToCheck.constEnd(); ++it)
            m_SpacesToRecheck.insert(it.key(), it.value());
        m_SpacesToCheck.clear();
        restartTimer(m_RecheckTimer, quint64(m_RetryPauseMs), "m_RecheckTimer", Qt::PreciseTimer);
    }
    stopTimer(m_LogTimer, "m_LogTimer");
    stopTimer(m_PollCurrentSpaceTimer, "m_PollCurrentSpaceTimer");
    stopTimer(m_InvitationTimer, "m_InvitationTimer");
    stopTimer(m_StatisticTimer, "m_StatisticTimer");
    m_KeepPollAgainOnce = m_WaitingForSlot = m_IntervalShortened = m_IgnoreMessages = m_RepeatCurrentSpace = false;
    m_UnstoredSpace = 0;
    m_InvitationPollNow = false;
    m_FirstStatistic = false;
    m_StatisticRequests.clear();
    m_SpacesToPoll.clear();
    m_LogPollActive = false;
    if (m_SyncNowRunning) {
        m_SyncNowRunning = false;
        emit doSyncNowDone();
    }
    m_InvitationPollActive = m_StatisticPollActive = false;
    m_LogPollPending = m_InvitationPollPending = m_StatisticPollPending = false;
    CSlotManager::instance()->releaseSlot(0);
}
