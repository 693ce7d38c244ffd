#include "ReaderWriter/ReaderWriter/CLogPoller.h"

#include <QMutexLocker>

#include "IniFile/CGlobalData.h"
#include "ReaderWriter/HostServerCom/CNetworkSettings.h"
#include "ReaderWriter/HostServerCom/CPrototypeFactory.h"
#include "ReaderWriter/HostServerCom/CWebDAVCompatibilityTestManager.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

void CLogPoller::checkWebDAVCompatibility()
{
    QList<CTransferUrl2> toTest;
    QList<QUrl> urls;
    CNetworkSettings* settings = CNetworkSettings::instance();
    CLogSpaceEntry space;
    m_ServerList.resetSpaceIterator();
    while (m_ServerList.getNextWebDAVSpace(space)) {
        const CTransferUrl2 spaceURL = space.getTransferURL();
        const QString host = spaceURL.getHost();
        if (settings->hasWebDAVSettings(host)) {
            KL_DEBUG << "Host is in official White-List." << host;
            continue;
        }
        if (settings->getWebDAVSettings(host, spaceURL.getScheme())) {
            KL_DEBUG << "Host is in User-White-List." << host;
            continue;
        }
        CTransferUrl2 depot = spaceURL;
        depot.setPath(spaceURL.getPath().parentPath());
        if (!depot.isValid())
            KL_CRITICAL_ASSERT(depot.isValid());
        bool known = false;
        for (const CTransferUrl2& other : qAsConst(toTest))
            known = known || (other.getHost() == depot.getHost() && other.getScheme() == depot.getScheme());
        if (!known) {
            toTest.append(depot);
            urls.append(depot.getUrl());
        }
    }
    if (urls.isEmpty()) {
        startSpaceChecks();
        return;
    }
    m_CompatibilityTestManager = new CWebDAVCompatibilityTestManager(CGlobalData::instance()->getDeviceName());
    const bool connectionResult =
        connect(m_CompatibilityTestManager, &CWebDAVCompatibilityTestManager::doTestFinished, this,
                &CLogPoller::onTestFinished)
        && connect(m_CompatibilityTestManager, &CWebDAVCompatibilityTestManager::doTestFailed, this,
                   &CLogPoller::doTestFailed);
    KL_THROW_ASSERT(connectionResult);
    m_CompatibilityTestManager->onStartTests(urls,
                                             CGlobalData::instance()->getDataPath()
                                                 + QStringLiteral("WebDAVUserSettings.xml"));
}

void CLogPoller::onTestFinished()
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "Test finished - startPollingLogs";
    if (m_CompatibilityTestManager) {
        m_CompatibilityTestManager->deleteLater();
        m_CompatibilityTestManager = nullptr;
    }
    CNetworkSettings::instance()->reloadUserSettings();
    startSpaceChecks();
}

void CLogPoller::startSpaceChecks()
{
    m_ServerList.resetSpaceIterator();
    CLogSpaceEntry space;
    while (m_ServerList.getNextWebDAVSpace(space))
        m_SpacesToCheck.insert(space.m_SpaceID, space.getTransferURL());
    checkNextSpace();
}

AProtocol* CLogPoller::depotProtocol(AProtocol*& protocol, int key)
{
    if (protocol)
        return protocol;
    protocol = CPrototypeFactory<AProtocol, false>::instance()->newInstance(key);
    if (!protocol)
        return nullptr;
    const auto queued = Qt::QueuedConnection;
    const bool connectionResult =
        connect(protocol, &AProtocol::doInternalError, this, &CLogPoller::onInternalError, queued)
        && connect(protocol, &AProtocol::doProxyAuthenticationFailed, this, &CLogPoller::onProxyAuthenticationFailed,
                   queued)
        && connect(protocol, &AProtocol::doTimeOut, this, qOverload<>(&CLogPoller::onTimeOut), queued)
        && connect(protocol, &AProtocol::doDirectoryExists, this, &CLogPoller::onDirectoryExists, queued);
    KL_THROW_ASSERT(connectionResult);
    return protocol;
}

void CLogPoller::checkNextSpace()
{
    while (!m_SpacesToCheck.isEmpty() && m_CheckedSpaces.contains(m_SpacesToCheck.firstKey()))
        m_SpacesToCheck.remove(m_SpacesToCheck.firstKey());
    if (m_SpacesToCheck.isEmpty()) {
        // A folder asked about again while polling runs leaves the polls as they are.
        if (m_State.fetchAndStoreOrdered(ePolling) != ePolling)
            startAllPolls();
        return;
    }
    const CTransferUrl2 url = m_SpacesToCheck.first();
    depotProtocol(m_WebDAVProtocol, 1);
    depotProtocol(m_WebDAVSProtocol, 2);
    AProtocol* protocol = url.getScheme() == QLatin1String("http") ? m_WebDAVProtocol : m_WebDAVSProtocol;
    if (!protocol) {
        // Unchecked is no reason to stop polling the others.
        KL_CRITICAL << "No Protocol-Object!";
        m_SpacesToCheck.remove(m_SpacesToCheck.firstKey());
        checkNextSpace();
        return;
    }
    protocol->directoryExists(url);
}

void CLogPoller::onDirectoryExists(bool exists)
{
    if (m_SpacesToCheck.isEmpty()) {
        KL_DEBUG << "Space nicht laenger in der Liste!";
        checkNextSpace();
        return;
    }
    const quint32 spaceID = m_SpacesToCheck.firstKey();
    if (exists) {
        m_FolderMisses.clear(spaceID);
        m_SpacesToCheck.remove(spaceID);
        m_CheckedSpaces.append(spaceID);
        KL_DEBUG << "Space ok!";
        checkNextSpace();
        return;
    }
    // The space is polled meanwhile: a folder that is there after all
    // loses nothing, and one that is gone gives empty reads.
    const int misses = m_FolderMisses.recordMiss(spaceID, CHeldSpaces::now(), m_RetryPauseMs);
    if (misses < CDepotFolderMisses::kMissesForGone) {
        KL_DEBUG << "Space not found. Retry: " << misses << "in" << m_RetryPauseMs << "ms";
        m_SpacesToRecheck.insert(spaceID, m_SpacesToCheck.take(spaceID));
        if (!m_RecheckTimer)
            // A coarse timer may end early, and an answer sooner than the pause would not count.
            restartTimer(m_RecheckTimer, quint64(m_RetryPauseMs), "m_RecheckTimer", Qt::PreciseTimer);
        checkNextSpace();
        return;
    }
    m_FolderMisses.clear(spaceID);
    m_SpacesToCheck.remove(spaceID);
    m_CheckedSpaces.append(spaceID);
    KL_CRITICAL << "Space ist weg!";
    emit doSpaceDeleted(spaceID);
    m_ServerList.removeSpace(spaceID);
    checkNextSpace();
}

void CLogPoller::onTimeOut()
{
    KL_DEBUG << "Timeout!";
    if (!m_SpacesToCheck.isEmpty()) {
        const quint32 spaceID = m_SpacesToCheck.firstKey();
        m_SpacesToCheck.remove(spaceID);
        m_CheckedSpaces.append(spaceID);
        m_ServerList.setServerReachable(spaceID, false);
        m_FolderMisses.clear(spaceID);
    }
    checkNextSpace();
}

void CLogPoller::onProxyAuthenticationFailed()
{
    KL_DEBUG << "Proxy failed!";
    if (!m_SpacesToCheck.isEmpty()) {
        m_FolderMisses.clear(m_SpacesToCheck.firstKey());
        m_SpacesToCheck.remove(m_SpacesToCheck.firstKey());
    }
    checkNextSpace();
}

void CLogPoller::onInternalError(AProtocol::TInternalErrorType)
{
    if (!m_SpacesToCheck.isEmpty()) {
        const quint32 spaceID = m_SpacesToCheck.firstKey();
        m_SpacesToCheck.remove(spaceID);
        m_CheckedSpaces.append(spaceID);
        m_FolderMisses.clear(spaceID);
    }
    checkNextSpace();
}

void CLogPoller::recheckMissingFolders()
{
    stopTimer(m_RecheckTimer, "m_RecheckTimer");
    // The answer of a running check belongs to the smallest id waiting: the
    // folders asked about again wait until that check has ended.
    if (!m_SpacesToCheck.isEmpty()) {
        restartTimer(m_RecheckTimer, 1000, "m_RecheckTimer");
        return;
    }
    if (m_SpacesToRecheck.isEmpty())
        return;
    m_SpacesToCheck = m_SpacesToRecheck;
    m_SpacesToRecheck.clear();
    checkNextSpace();
}

void CLogPoller::onCorrectRestoreID(quint64 spaceID, quint64 restoreID, quint64 page, quint64 offset)
{
    m_ServerList.setSpaceFailed(quint32(spaceID));
    emit doLogCorrectRestoreID(spaceID, restoreID, page, offset);
}
