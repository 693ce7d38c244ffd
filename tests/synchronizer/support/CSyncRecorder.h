#pragma once

#include <QMutex>
#include <QObject>
#include <QStringList>

class CFSJobSynchronizer;
class CSynchronizer;

// Records, in the order sent and from whatever thread, what the queue and
// its job object report; events received by pointer are released at once.
class CSyncRecorder : public QObject
{
    Q_OBJECT

public:
    void attach(CSynchronizer* queue, CFSJobSynchronizer* job);
    QStringList entries() const;
    // The entries that start with the prefix.
    QStringList entries(const QString& prefix) const;
    void clear();

private:
    void add(const QString& entry);

    mutable QMutex m_Mutex;
    QStringList m_Entries;
};
