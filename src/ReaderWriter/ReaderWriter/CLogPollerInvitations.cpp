#include "ReaderWriter/ReaderWriter/CLogPoller.h"

#include <QMutexLocker>

#include "IniFile/CIniFileSettings.h"
#include "RegServerCom/CGetInvitations.h"
#include "RegServerCom/CPollForMedia.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

void CLogPoller::startInvitationPoll()
{
    stopTimer(m_InvitationTimer, "m_InvitationTimer");
    if (!m_InvitationPollNow)
        m_InvitationPollActive = true;
    if (!m_GetInvitations) {
        m_GetInvitations = new CGetInvitations(getDB(), this);
        using G = CGetInvitations;
        const bool connectionResult =
            connect(m_GetInvitations, &G::doTimeOut, this, &CLogPoller::onInvitationPollFinished)
            && connect(m_GetInvitations, &G::doInternalError, this, &CLogPoller::onInternalInvitationError)
            && connect(m_GetInvitations, &G::doProxyAuthenticationFailed, this, &CLogPoller::doProxyAuthenticationFailed,
                       Qt::QueuedConnection)
            && connect(m_GetInvitations, &G::doInvitationPollFinished, this, &CLogPoller::onInvitationPollFinished)
            && connect(m_GetInvitations, &G::doGotInvitation, this, &CLogPoller::doGotInvitation)
            && connect(m_GetInvitations, &G::doNoNewMessagesOnRegServer, this, &CLogPoller::doNoNewMessagesOnRegServer)
            && connect(m_GetInvitations, &G::doGotDeclination, this, &CLogPoller::doGotDeclination)
            && connect(m_GetInvitations, &G::doGotSpaceOnServerDeleted, this, &CLogPoller::doGotSpaceOnServerDeleted)
            && connect(m_GetInvitations, &G::doEmailChangeSuccess, this, &CLogPoller::doEmailChangeSuccess)
            && connect(m_GetInvitations, &G::doVersionExpired, this, &CLogPoller::doVersionExpired)
            && connect(m_GetInvitations, &G::doGotDepotDataChanged, this, &CLogPoller::doGotDepotDataChanged)
            && connect(m_GetInvitations, &G::doPasswordIncorrect, this, &CLogPoller::doPasswordIncorrect)
            && connect(m_GetInvitations, &G::doUpdateAvailable, this, &CLogPoller::doUpdateAvailable)
            && connect(m_GetInvitations, &G::doDebugLevelChanged, this, &CLogPoller::doDebugLevelChanged)
            && connect(m_GetInvitations, &G::doGotUserKicked, this, &CLogPoller::doGotUserKicked)
            && connect(m_GetInvitations, &G::doDeviceNotFound, this, &CLogPoller::doDeviceNotFound)
            && connect(m_GetInvitations, &G::doAccountNotActive, this, &CLogPoller::doAccountNotActive)
            && connect(m_GetInvitations, &G::doAutomaticDepotFileChanged, this,
                       &CLogPoller::doAutomaticDepotFileChanged)
            && connect(m_GetInvitations, &G::doPollForStatistic, this, &CLogPoller::onPollForStatistic)
            && connect(m_GetInvitations, &G::doPollForMedia, this, &CLogPoller::onPollForMedia);
        KL_THROW_ASSERT(connectionResult);
    }
    m_GetInvitations->getInvitations(m_InvitationPollNow);
}

void CLogPoller::onInvitationPollNow()
{
    QMutexLocker lock(&m_Mutex);
    if (getState() != ePolling) {
        KL_WARNING << "LogPoller not ready!";
        return;
    }
    KL_DEBUG << "onInvitationPollNow";
    stopTimer(m_InvitationTimer, "m_InvitationTimer");
    const bool wasActive = m_InvitationPollActive;
    m_InvitationPollNow = true;
    if (!wasActive)
        m_InvitationPollPending = true;
    startInvitationPoll();
    onPollForStatistic();
}

void CLogPoller::onInvitationPollFinished(bool more)
{
    if (more) {
        m_InvitationPollNow = true;
        startInvitationPoll();
        return;
    }
    m_InvitationPollActive = false;
    restartTimer(m_InvitationTimer, quint64(CIniFileSettings::instance()->getPollInterval()) * 1000,
                 "m_InvitationTimer");
    if (!m_InvitationPollNow) {
        if (m_StatisticPollPending) {
            onPollForStatistic();
            m_StatisticPollPending = false;
        } else if (m_LogPollPending) {
            onPollLogs(false);
            m_LogPollPending = false;
        }
    }
    m_InvitationPollNow = false;
}

void CLogPoller::onInternalInvitationError(AProtocol::TInternalErrorType error)
{
    KL_CRITICAL << "Error while getting invitations " << int(error);
    if (error == AProtocol::eServiceUnavailable)
        emit doGetNewBalancedRegServerURL();
    onInvitationPollFinished(false);
}

void CLogPoller::onPollForMedia()
{
    m_PollForMedia->update();
}
