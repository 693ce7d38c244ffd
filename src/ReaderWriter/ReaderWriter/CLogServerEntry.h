#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QDateTime>

#include "ReaderWriter/HostServerCom/CTransferUrl2.h"
#include "ReaderWriter/ReaderWriter/CLogSpaceEntry.h"

// One server the poller reads, keyed by scheme, host and port, with the
// spaces it carries and the times of its last log and statistics polls.
class CLogServerEntry
{
public:
    CLogServerEntry(const QString& key, quint64 pollIntervalMs, quint16 statisticMultiplier);
    virtual ~CLogServerEntry();
    CLogServerEntry(const CLogServerEntry&) = default;
    CLogServerEntry& operator=(const CLogServerEntry&) = default;

    bool isWebDAV() const;
    // No poll of a server comes sooner after the last one than this, whatever
    // the interval, its factor or a server's answer say.
    static constexpr qint64 kMinIntervalMs = 60000;
    // Both clear nothing but the sync-now mark (the log one only); 0 means due.
    quint64 getMsToNextLogPoll();
    quint64 getMsToNextLogPoll(const QDateTime& now);
    quint64 getMsToNextStatistic();
    quint64 getMsToNextStatistic(const QDateTime& now);
    // Milliseconds from `now` to `last` + `intervalMs` (at least the floor);
    // 0 when due or never polled. A clock set back waits one interval at most.
    static quint64 msUntil(const QDateTime& last, qint64 intervalMs, const QDateTime& now);
    // The clock of the due times.
    static QDateTime now() { return QDateTime::currentDateTimeUtc(); }
    qint64 logIntervalMs() const;
    qint64 statisticIntervalMs() const;

    void syncNow();
    bool setPollAgain(quint32 spaceID, bool pollAgain);
    void setPollAgainForAll();
    bool setSpaceFailed(quint32 spaceID);
    void clearFailedFlags();
    bool setSpaceDisabled(quint32 spaceID);
    void clearDisabledFlags();
    bool setServerStatus(quint32 spaceID, int status);
    bool setLogPosition(quint32 spaceID, const QString& position);
    bool removeSpace(quint32 spaceID);
    void addSpace(const CLogSpaceEntry& entry);
    CLogSpaceEntry getSpaceEntry(quint32 spaceID) const;
    QList<quint32> getSpaceIDs() const;
    QList<quint32> getPollAgainSpaceIDs() const;
    QList<quint32> getFailedSpaceIDs() const;
    QList<CLogSpaceEntry> getSpacesForLog() const;
    bool allSpacesFailed() const;
    bool getNextSpace(CLogSpaceEntry& entry);
    CTransferUrl2 getStatisticURL();
    void print() const;

    QString m_URL;
    quint64 m_PollInterval;
    quint16 m_StatisticMultiplier;
    double m_IntervalFactor = 1.0;
    QList<CLogSpaceEntry> m_Spaces;
    QHash<quint32, QList<quint64>> m_DepotData;
    QDateTime m_LastStatisticPoll;
    QDateTime m_LastLogPoll;
    qint32 m_SpaceCursor = 0;
    bool m_CursorAtStart = true;
    CTransferUrl2 m_StatisticURL;
    bool m_SyncNow = false;
    bool m_Reachable = true;

private:
    CLogSpaceEntry* find(quint32 spaceID);
};
