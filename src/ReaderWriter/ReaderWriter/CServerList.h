#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QDateTime>

#include "ReaderWriter/ReaderWriter/CLogServerEntry.h"

// The servers the log poller reads, each with its spaces, and the spaces
// whose reads come first in every cycle. Operations on one space stop at the
// first server that has it; unknown spaces and keys change nothing.
class CServerList
{
public:
    CServerList() = default;
    virtual ~CServerList();

    // The key of a space's server: logical scheme, host and port.
    static QString serverKey(const CTransferUrl2& url);

    void addServer(const QString& key, quint64 pollIntervalMs, quint16 multiplier, const CLogSpaceEntry& entry);
    bool containsServer(const QString& key) const;
    void addSpaceToServer(const QString& key, const CLogSpaceEntry& entry);
    void removeSpace(quint32 spaceID);
    void clear();
    bool isEmpty() const { return m_Servers.isEmpty(); }
    void print() const;

    quint64 getNextLogPollTime();
    quint64 getNextStatisticTime();
    void setIntervalFactor(double factor);
    QList<CLogSpaceEntry> getAllSpacesForLog();
    void syncNow();
    void setPollAgain(quint32 spaceID, bool pollAgain);
    void collectPollAgainSpaces();
    void addPrioritySpace(quint32 spaceID);
    void clearPrioritySpaces() { m_PrioritySpaceIDs.clear(); }
    void setSpaceFailed(quint32 spaceID);
    void setSpaceDisabled(quint32 spaceID);
    void setServerStatus(quint32 spaceID, int status);
    void setLogPosition(quint32 spaceID, const QString& position);
    void clearFailedFlags();
    void clearDisabledFlags();
    QList<quint32> getFailedSpaceIDs() const;
    bool allSpacesFailed() const;
    CLogSpaceEntry getSpaceEntry(quint32 spaceID) const;
    void setLastLogPoll(const QString& key, const QDateTime& time);
    // The space's server counts its interval from `time`, a sync-now mark
    // of the space's own messages included.
    void restartLogInterval(quint32 spaceID, const QDateTime& time);
    bool isServerReachable(quint32 spaceID) const;
    void setServerReachable(quint32 spaceID, bool reachable);
    void setAllServersReachable();
    bool isSyncNowPending() const;
    void resetSpaceIterator() { m_ServerCursor = 0; }
    bool getNextWebDAVSpace(CLogSpaceEntry& entry);

    // What only the statistics use.
    QList<CTransferUrl2> getStatisticURLs();
    void setStatisticMultiplier(const QString& key, quint16 multiplier);
    void setPollInterval(const QString& key, quint64 intervalMs);
    void setLastStatisticTime(const QString& key, const QDateTime& time);
    QList<quint32> getServerSpaceIDs(const QString& key) const;
    QHash<quint32, quint32> getServerSpaceIDMap(const QString& key) const;
    bool updateDepotData(const QString& key, quint32 depotID, quint64 trafficLimit, quint64 trafficUsed,
                         quint64 discLimit, quint64 discUsed, quint32 serverSpaceID);
    QList<quint32> getSpacesOfDepot(const QString& key, quint32 depotID) const;

    const QList<CLogServerEntry>& servers() const { return m_Servers; }
    const QList<quint32>& prioritySpaceIDs() const { return m_PrioritySpaceIDs; }

private:
    CLogServerEntry* serverOf(quint32 spaceID);
    const CLogServerEntry* serverOf(quint32 spaceID) const;
    CLogServerEntry* server(const QString& key);

    QList<CLogServerEntry> m_Servers;
    qint32 m_ServerCursor = 0;
    QList<quint32> m_PrioritySpaceIDs;
};
