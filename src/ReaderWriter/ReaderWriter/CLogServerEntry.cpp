#include "ReaderWriter/ReaderWriter/CLogServerEntry.h"

#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace {
bool isServerUrl(const CTransferUrl2& url)
{
    return url.isValid(CTransferUrl2::TUrlParts(CTransferUrl2::eHost | CTransferUrl2::eScheme));
}

}

CLogServerEntry::CLogServerEntry(const QString& key, quint64 pollIntervalMs, quint16 statisticMultiplier)
    : m_URL(key)
    , m_PollInterval(pollIntervalMs)
    , m_StatisticMultiplier(statisticMultiplier)
{
}

CLogServerEntry::~CLogServerEntry() = default;

bool CLogServerEntry::isWebDAV() const
{
    return m_URL.startsWith(QLatin1String("dav://")) || m_URL.startsWith(QLatin1String("davs://"));
}

quint64 CLogServerEntry::msUntil(const QDateTime& last, qint64 intervalMs, const QDateTime& now)
{
    if (last.isNull() || !last.isValid())
        return 0;
    // Full date-times: a due time past midnight is a due time of the next day.
    const qint64 interval = qMax(intervalMs, kMinIntervalMs);
    const qint64 remaining = now.msecsTo(last.addMSecs(interval));
    if (remaining <= 0)
        return 0;
    return quint64(qMin(remaining, interval));
}

qint64 CLogServerEntry::logIntervalMs() const
{
    return qint64(double(m_PollInterval) * m_IntervalFactor);
}

qint64 CLogServerEntry::statisticIntervalMs() const
{
    return qint64(m_StatisticMultiplier) * qint64(m_PollInterval);
}

quint64 CLogServerEntry::getMsToNextLogPoll()
{
    return getMsToNextLogPoll(now());
}

quint64 CLogServerEntry::getMsToNextLogPoll(const QDateTime& now)
{
    m_SyncNow = false;
    return msUntil(m_LastLogPoll, logIntervalMs(), now);
}

quint64 CLogServerEntry::getMsToNextStatistic()
{
    return getMsToNextStatistic(now());
}

quint64 CLogServerEntry::getMsToNextStatistic(const QDateTime& now)
{
    return msUntil(m_LastStatisticPoll, statisticIntervalMs(), now);
}

void CLogServerEntry::syncNow()
{
    m_LastLogPoll = QDateTime();
    m_LastStatisticPoll = QDateTime();
    m_SyncNow = true;
    KL_DEBUG << ::quoted(m_URL) << m_LastLogPoll;
}

CLogSpaceEntry* CLogServerEntry::find(quint32 spaceID)
{
    for (CLogSpaceEntry& entry : m_Spaces) {
        if (entry.m_SpaceID == spaceID)
            return &entry;
    }
    return nullptr;
}

bool CLogServerEntry::setPollAgain(quint32 spaceID, bool pollAgain)
{
    CLogSpaceEntry* entry = find(spaceID);
    if (entry)
        entry->m_PollAgain = pollAgain;
    return entry;
}

void CLogServerEntry::setPollAgainForAll()
{
    for (CLogSpaceEntry& entry : m_Spaces)
        entry.m_PollAgain = true;
}

bool CLogServerEntry::setSpaceFailed(quint32 spaceID)
{
    CLogSpaceEntry* entry = find(spaceID);
    if (entry)
        entry->m_Failed = true;
    return entry;
}

void CLogServerEntry::clearFailedFlags()
{
    for (CLogSpaceEntry& entry : m_Spaces)
        entry.m_Failed = false;
}

bool CLogServerEntry::setSpaceDisabled(quint32 spaceID)
{
    CLogSpaceEntry* entry = find(spaceID);
    if (entry)
        entry->m_Disabled = true;
    return entry;
}

void CLogServerEntry::clearDisabledFlags()
{
    for (CLogSpaceEntry& entry : m_Spaces)
        entry.m_Disabled = false;
}

bool CLogServerEntry::setServerStatus(quint32 spaceID, int status)
{
    CLogSpaceEntry* entry = find(spaceID);
    if (entry)
        entry->m_ServerStatus = status;
    return entry;
}

bool CLogServerEntry::setLogPosition(quint32 spaceID, const QString& position)
{
    CLogSpaceEntry* entry = find(spaceID);
    if (entry)
        entry->m_LogPosition = position;
    return entry;
}

bool CLogServerEntry::removeSpace(quint32 spaceID)
{
    for (int i = 0; i < m_Spaces.size(); ++i) {
        if (m_Spaces.at(i).m_SpaceID == spaceID) {
            m_Spaces.removeAt(i);
            return true;
        }
    }
    return false;
}

void CLogServerEntry::addSpace(const CLogSpaceEntry& entry)
{
    m_Spaces.append(entry);
}

CLogSpaceEntry CLogServerEntry::getSpaceEntry(quint32 spaceID) const
{
    for (const CLogSpaceEntry& entry : m_Spaces) {
        if (entry.m_SpaceID == spaceID)
            return entry;
    }
    return CLogSpaceEntry();
}

QList<quint32> CLogServerEntry::getSpaceIDs() const
{
    QList<quint32> ids;
    for (const CLogSpaceEntry& entry : m_Spaces)
        ids.append(entry.m_SpaceID);
    return ids;
}

QList<quint32> CLogServerEntry::getPollAgainSpaceIDs() const
{
    QList<quint32> ids;
    for (const CLogSpaceEntry& entry : m_Spaces) {
        if (entry.m_PollAgain)
            ids.append(entry.m_SpaceID);
    }
    return ids;
}

QList<quint32> CLogServerEntry::getFailedSpaceIDs() const
{
    QList<quint32> ids;
    for (const CLogSpaceEntry& entry : m_Spaces) {
        if (entry.m_Failed)
            ids.append(entry.m_SpaceID);
    }
    return ids;
}

QList<CLogSpaceEntry> CLogServerEntry::getSpacesForLog() const
{
    QList<CLogSpaceEntry> spaces;
    if (!m_Reachable)
        return spaces;
    for (const CLogSpaceEntry& entry : m_Spaces) {
        if (entry.m_PollAgain)
            spaces.append(entry);
    }
    return spaces;
}

bool CLogServerEntry::allSpacesFailed() const
{
    for (const CLogSpaceEntry& entry : m_Spaces) {
        if (!entry.m_Failed)
            return false;
    }
    return true;
}

bool CLogServerEntry::getNextSpace(CLogSpaceEntry& entry)
{
    if (m_CursorAtStart)
        m_CursorAtStart = false;
    else
        ++m_SpaceCursor;
    if (m_SpaceCursor >= m_Spaces.size()) {
        m_SpaceCursor = 0;
        m_CursorAtStart = true;
        return false;
    }
    entry = m_Spaces.at(m_SpaceCursor);
    return true;
}

CTransferUrl2 CLogServerEntry::getStatisticURL()
{
    if (isServerUrl(m_StatisticURL))
        return m_StatisticURL;
    CTransferUrl2 url;
    url.setUrl(m_URL);
    url.setPath(QStringLiteral("/vxas/y3_as/y3a/service.htm"));
    KL_DEBUG << url.toString(QUrl::RemoveUserInfo);
    if (isServerUrl(url))
        m_StatisticURL = url;
    if (!isServerUrl(m_StatisticURL)) {
        KL_CRITICAL_ASSERT(m_StatisticURL.isValidUrl());
        return CTransferUrl2();
    }
    return m_StatisticURL;
}

void CLogServerEntry::print() const
{
    KL_DEBUG << "---------------------";
    KL_DEBUG << ::quoted(m_URL);
    KL_DEBUG << m_PollInterval;
    for (const CLogSpaceEntry& entry : m_Spaces)
        KL_DEBUG << "Space-ID:" << entry.m_SpaceID << " Log-Position: " << ::quoted(entry.m_LogPosition);
    KL_DEBUG << "---------------------";
}
