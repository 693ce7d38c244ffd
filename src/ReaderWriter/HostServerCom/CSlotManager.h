#pragma once

#include <QObject>
#include <QRecursiveMutex>
#include <QSet>

#include "threading/CSingleton.h"

// The process-wide limit of concurrent server connections. A transfer holds
// a slot under its job id from start to end; the log poller works under the
// reserved id 0 and may hold its slot beyond the capacity.
class CSlotManager : public QObject, public CSingleton<CSlotManager>
{
    Q_OBJECT
    friend class CSingleton<CSlotManager>;

public:
    ~CSlotManager() override;

    // The capacity becomes the number of connections minus one.
    void setMaxSlots(uint connections);
    // Capacity minus every held id (0 included); may be negative.
    int getFreeSlotCount() const;
    // Held ids, not counting 0.
    int getActiveSlotCount() const;
    QSet<quint64> getActiveIDs() const;
    void clear();
    // Takes a slot whether or not one is free.
    void getSlot(quint64 id);
    bool getSlotIfFree(quint64 id);
    void releaseSlot(quint64 id);

signals:
    void activeSlotCountChanged();

private:
    CSlotManager();

    qint32 m_Capacity = 0;
    QSet<quint64> m_ActiveIDs;
    mutable QRecursiveMutex m_Mutex;
};
