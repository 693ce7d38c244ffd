#include "ReaderWriter/ReaderWriter/CServerList.h"

#include <algorithm>

#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace {
// The space's id on its server is the user name of its URL.
bool serverSpaceID(const CTransferUrl2& url, quint32& id)
{
    KL_CRITICAL_ASSERT(url.getType() != CTransferUrl2::eDAV);
    bool ok = false;
    id = url.getUserName().toUInt(&ok);
    KL_CRITICAL_ASSERT(ok);
    return ok;
}

quint64 smallest(QList<quint64> values, quint64 none)
{
    if (values.isEmpty())
        return none;
    std::sort(values.begin(), values.end());
    return qMax<quint64>(values.first(), 1000);
}
}

CServerList::~CServerList()
{
    m_Servers.clear();
    m_PrioritySpaceIDs.clear();
}

QString CServerList::serverKey(const CTransferUrl2& url)
{
    return url.asString(CTransferUrl2::TUrlParts(CTransferUrl2::eScheme | CTransferUrl2::eHost | CTransferUrl2::ePort),
                        true);
}

void CServerList::addServer(const QString& key, quint64 pollIntervalMs, quint16 multiplier, const CLogSpaceEntry& entry)
{
    CLogServerEntry server(key, pollIntervalMs, multiplier);
    server.addSpace(entry);
    m_Servers.append(server);
}

bool CServerList::containsServer(const QString& key) const
{
    for (const CLogServerEntry& server : m_Servers) {
        if (server.m_URL == key)
            return true;
    }
    return false;
}

void CServerList::addSpaceToServer(const QString& key, const CLogSpaceEntry& entry)
{
    for (CLogServerEntry& server : m_Servers) {
        if (server.m_URL == key)
            server.addSpace(entry);
    }
}

void CServerList::removeSpace(quint32 spaceID)
{
    for (int i = 0; i < m_Servers.size(); ++i) {
        if (m_Servers[i].removeSpace(spaceID)) {
            if (m_Servers.at(i).m_Spaces.isEmpty())
                m_Servers.removeAt(i);
            return;
        }
    }
}

void CServerList::clear()
{
    m_Servers.clear();
    m_ServerCursor = 0;
    m_PrioritySpaceIDs.clear();
}

void CServerList::print() const
{
    for (const CLogServerEntry& server : m_Servers)
        server.print();
}

quint64 CServerList::getNextLogPollTime()
{
    QList<quint64> values;
    for (CLogServerEntry& server : m_Servers)
        values.append(server.getMsToNextLogPoll());
    return smallest(values, 60000);
}

quint64 CServerList::getNextStatisticTime()
{
    QList<quint64> values;
    for (CLogServerEntry& server : m_Servers) {
        if (!server.isWebDAV())
            values.append(server.getMsToNextStatistic());
    }
    return smallest(values, 300000);
}

void CServerList::setIntervalFactor(double factor)
{
    for (CLogServerEntry& server : m_Servers)
        server.m_IntervalFactor = factor;
}

QList<CLogSpaceEntry> CServerList::getAllSpacesForLog()
{
    QList<CLogSpaceEntry> spaces;
    for (CLogServerEntry& server : m_Servers) {
        const quint64 wait = server.getMsToNextLogPoll();
        if (wait)
            KL_DEBUG << "Not this time. Server: " << ::quoted(server.m_URL) << " has to wait " << wait << " milliseconds";
        else
            spaces.append(server.getSpacesForLog());
    }
    int front = 0;
    for (quint32 id : m_PrioritySpaceIDs) {
        for (int i = front; i < spaces.size(); ++i) {
            if (spaces.at(i).m_SpaceID == id) {
                spaces.swapItemsAt(i, front);
                ++front;
            }
        }
    }
    return spaces;
}

void CServerList::syncNow()
{
    for (CLogServerEntry& server : m_Servers)
        server.syncNow();
}

void CServerList::setPollAgain(quint32 spaceID, bool pollAgain)
{
    CLogServerEntry* server = serverOf(spaceID);
    if (!server)
        return;
    server->setPollAgain(spaceID, pollAgain);
    if (pollAgain)
        server->syncNow();
}

void CServerList::collectPollAgainSpaces()
{
    for (CLogServerEntry& server : m_Servers) {
        for (quint32 id : server.getPollAgainSpaceIDs())
            addPrioritySpace(id);
        server.setPollAgainForAll();
    }
}

void CServerList::addPrioritySpace(quint32 spaceID)
{
    if (!m_PrioritySpaceIDs.contains(spaceID))
        m_PrioritySpaceIDs.append(spaceID);
}

void CServerList::setSpaceFailed(quint32 spaceID)
{
    if (CLogServerEntry* server = serverOf(spaceID))
        server->setSpaceFailed(spaceID);
}

void CServerList::setSpaceDisabled(quint32 spaceID)
{
    if (CLogServerEntry* server = serverOf(spaceID))
        server->setSpaceDisabled(spaceID);
}

void CServerList::setServerStatus(quint32 spaceID, int status)
{
    if (CLogServerEntry* server = serverOf(spaceID))
        server->setServerStatus(spaceID, status);
}

void CServerList::setLogPosition(quint32 spaceID, const QString& position)
{
    if (CLogServerEntry* server = serverOf(spaceID))
        server->setLogPosition(spaceID, position);
}

void CServerList::clearFailedFlags()
{
    for (CLogServerEntry& server : m_Servers)
        server.clearFailedFlags();
}

void CServerList::clearDisabledFlags()
{
    for (CLogServerEntry& server : m_Servers)
        server.clearDisabledFlags();
}

QList<quint32> CServerList::getFailedSpaceIDs() const
{
    QList<quint32> ids;
    for (const CLogServerEntry& server : m_Servers)
        ids.append(server.getFailedSpaceIDs());
    return ids;
}

bool CServerList::allSpacesFailed() const
{
    for (const CLogServerEntry& server : m_Servers) {
        if (!server.allSpacesFailed())
            return false;
    }
    return true;
}

CLogSpaceEntry CServerList::getSpaceEntry(quint32 spaceID) const
{
    const CLogServerEntry* server = serverOf(spaceID);
    return server ? server->getSpaceEntry(spaceID) : CLogSpaceEntry();
}

void CServerList::setLastLogPoll(const QString& key, const QDateTime& time)
{
    CLogServerEntry* entry = server(key);
    if (entry && !entry->m_SyncNow)
        entry->m_LastLogPoll = time;
}

void CServerList::restartLogInterval(quint32 spaceID, const QDateTime& time)
{
    if (CLogServerEntry* server = serverOf(spaceID)) {
        server->m_SyncNow = false;
        server->m_LastLogPoll = time;
    }
}

bool CServerList::isServerReachable(quint32 spaceID) const
{
    const CLogServerEntry* server = serverOf(spaceID);
    return server && server->m_Reachable;
}

void CServerList::setServerReachable(quint32 spaceID, bool reachable)
{
    if (CLogServerEntry* server = serverOf(spaceID))
        server->m_Reachable = reachable;
}

void CServerList::setAllServersReachable()
{
    for (CLogServerEntry& server : m_Servers)
        server.m_Reachable = true;
}

bool CServerList::isSyncNowPending() const
{
    for (const CLogServerEntry& server : m_Servers) {
        if (server.m_SyncNow)
            return true;
    }
    return false;
}

bool CServerList::getNextWebDAVSpace(CLogSpaceEntry& entry)
{
    for (int i = m_ServerCursor; i < m_Servers.size(); ++i) {
        if (!m_Servers.at(i).isWebDAV())
            continue;
        if (m_Servers[i].getNextSpace(entry)) {
            m_ServerCursor = i;
            return true;
        }
    }
    return false;
}

QList<CTransferUrl2> CServerList::getStatisticURLs()
{
    QList<CTransferUrl2> urls;
    for (CLogServerEntry& server : m_Servers) {
        if (!server.isWebDAV() && server.getMsToNextStatistic() == 0)
            urls.append(server.getStatisticURL());
    }
    return urls;
}

void CServerList::setStatisticMultiplier(const QString& key, quint16 multiplier)
{
    for (CLogServerEntry& server : m_Servers) {
        if (server.m_URL == key)
            server.m_StatisticMultiplier = multiplier;
    }
}

void CServerList::setPollInterval(const QString& key, quint64 intervalMs)
{
    for (CLogServerEntry& server : m_Servers) {
        if (server.m_URL == key)
            server.m_PollInterval = intervalMs;
    }
}

void CServerList::setLastStatisticTime(const QString& key, const QDateTime& time)
{
    if (CLogServerEntry* entry = server(key))
        entry->m_LastStatisticPoll = time;
}

QList<quint32> CServerList::getServerSpaceIDs(const QString& key) const
{
    QList<quint32> ids;
    for (const CLogServerEntry& server : m_Servers) {
        if (server.m_URL != key)
            continue;
        for (const CLogSpaceEntry& space : server.m_Spaces) {
            quint32 id = 0;
            serverSpaceID(space.m_TransferURL, id);
            ids.append(id);
        }
        break;
    }
    return ids;
}

QHash<quint32, quint32> CServerList::getServerSpaceIDMap(const QString& key) const
{
    QHash<quint32, quint32> map;
    for (const CLogServerEntry& server : m_Servers) {
        if (server.m_URL != key)
            continue;
        for (const CLogSpaceEntry& space : server.m_Spaces) {
            quint32 id = 0;
            serverSpaceID(space.m_TransferURL, id);
            map.insert(id, space.m_SpaceID);
        }
        break;
    }
    return map;
}

bool CServerList::updateDepotData(const QString& key, quint32 depotID, quint64 trafficLimit, quint64 trafficUsed,
                                  quint64 discLimit, quint64 discUsed, quint32 serverSpaceIDValue)
{
    CLogServerEntry* entry = server(key);
    if (!entry)
        return false;
    bool changed = false;
    for (CLogSpaceEntry& space : entry->m_Spaces) {
        quint32 id = 0;
        if (!serverSpaceID(space.m_TransferURL, id) || id != serverSpaceIDValue)
            continue;
        if (space.m_DepotID == 0)
            changed = true;
        space.m_DepotID = depotID;
    }
    const QList<quint64> values {trafficLimit, trafficUsed, discLimit, discUsed};
    auto stored = entry->m_DepotData.find(depotID);
    if (stored == entry->m_DepotData.end()) {
        entry->m_DepotData.insert(depotID, values);
        return true;
    }
    for (int i = 0; i < values.size(); ++i) {
        if ((*stored)[i] != values.at(i)) {
            (*stored)[i] = values.at(i);
            changed = true;
        }
    }
    return changed;
}

QList<quint32> CServerList::getSpacesOfDepot(const QString& key, quint32 depotID) const
{
    QList<quint32> ids;
    for (const CLogServerEntry& server : m_Servers) {
        if (server.m_URL != key)
            continue;
        if (!server.m_DepotData.contains(depotID))
            return ids;
        for (const CLogSpaceEntry& space : server.m_Spaces) {
            if (space.m_DepotID == depotID)
                ids.append(space.m_SpaceID);
        }
        break;
    }
    return ids;
}

CLogServerEntry* CServerList::serverOf(quint32 spaceID)
{
    for (CLogServerEntry& server : m_Servers) {
        if (server.getSpaceIDs().contains(spaceID))
            return &server;
    }
    return nullptr;
}

const CLogServerEntry* CServerList::serverOf(quint32 spaceID) const
{
    for (const CLogServerEntry& server : m_Servers) {
        if (server.getSpaceIDs().contains(spaceID))
            return &server;
    }
    return nullptr;
}

CLogServerEntry* CServerList::server(const QString& key)
{
    for (CLogServerEntry& server : m_Servers) {
        if (server.m_URL == key)
            return &server;
    }
    return nullptr;
}
