#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QTime>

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
    // Both clear nothing but the sync-now mark (the log one only) and may move
    // the last poll to now under the midnight rule; 0 means due.
    quint64 getMsToNextLogPoll();
    quint64 getMsToNextLogPoll(const QTime& now);
    quint64 getMsToNextStatistic();
    quint64 getMsToNextStatistic(const QTime& now);
    // Milliseconds from `now` to `last` + `intervalMs` by time of day; sets
    // `last` to now when the two lie on either side of midnight.
    static quint64 msUntil(QTime& last, qint64 intervalMs, const QTime& now);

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
    QTime m_LastStatisticPoll;
    QTime m_LastLogPoll;
    qint32 m_SpaceCursor = 0;
    bool m_CursorAtStart = true;
    CTransferUrl2 m_StatisticURL;
    bool m_SyncNow = false;
    bool m_Reachable = true;

private:
    CLogSpaceEntry* find(quint32 spaceID);
};
