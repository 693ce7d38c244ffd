#pragma once

#include <QHash>
#include <QList>
#include <QtGlobal>

#include "ReaderWriter/EventsAndMessages/Events/IGuardedEmit.h"
#include "threading/assertions/assertion.h"

// One list of jobs per space, the spaces served in turn. The queue holds one
// reference to every job in it. Callers hold the queue's mutex.
template <class TJob>
class CArchiverJobQueue
{
public:
    CArchiverJobQueue() = default;
    virtual ~CArchiverJobQueue() { clear(); }
    CArchiverJobQueue(const CArchiverJobQueue&) = delete;
    CArchiverJobQueue& operator=(const CArchiverJobQueue&) = delete;

    // An equal queued job gives way to the new one at its own place; forced
    // jobs go first, then earlier due times; jobs without due time keep their
    // order of arrival.
    bool insertJob(TJob* job)
    {
        if (!job)
            return false;
        auto it = m_Queue.find(job->getSpaceID());
        if (it == m_Queue.end()) {
            m_Queue.insert(job->getSpaceID(), QList<TJob*>() << job);
            return true;
        }
        QList<TJob*>& jobs = it.value();
        const int i = indexOf(job, true);
        if (i >= 0 && i < jobs.size() && (jobs.at(i) == job || *jobs.at(i) == *job)) {
            TJob* old = jobs.takeAt(i);
            if (old != job)
                IGuardedEmit::releaseConnection(old);
        }
        jobs.insert(i, job);
        return true;
    }

    // Unordered: the position of the same or an equal job, else the list's size.
    int indexOf(const TJob* job, bool ordered) const
    {
        const auto it = m_Queue.constFind(job->getSpaceID());
        if (it == m_Queue.constEnd())
            return -1;
        const QList<TJob*>& jobs = it.value();
        for (int i = 0; i < jobs.size(); ++i) {
            const TJob* queued = jobs.at(i);
            if (queued == job || *queued == *job || (ordered && *job < *queued))
                return i;
        }
        return jobs.size();
    }

    TJob* takeNextJob()
    {
        const int n = m_Queue.size();
        if (n == 0)
            return nullptr;
        const int i = int((qMin(m_LastIndex, quint32(n)) + 1) % quint32(n));
        m_LastIndex = quint32(i);
        const quint32 spaceID = m_Queue.keys().at(i);
        QList<TJob*>& jobs = m_Queue[spaceID];
        TJob* job = jobs.takeFirst();
        if (jobs.isEmpty())
            m_Queue.remove(spaceID);
        return job;
    }

    QList<TJob*>& getJobs(quint32 spaceID)
    {
        KL_THROW_ASSERT(m_Queue.contains(spaceID));
        return m_Queue[spaceID];
    }

    bool contains(quint32 spaceID) const { return m_Queue.contains(spaceID); }

    // The jobs of the space leave the queue; the caller gets the queue's hold.
    QList<TJob*> takeJobs(quint32 spaceID) { return m_Queue.take(spaceID); }

    void removeJobs(quint32 spaceID)
    {
        const QList<TJob*> jobs = m_Queue.take(spaceID);
        for (TJob* job : jobs)
            IGuardedEmit::releaseConnection(job);
    }

    void clear()
    {
        const QList<quint32> spaces = m_Queue.keys();
        for (const quint32 spaceID : spaces)
            removeJobs(spaceID);
    }

    int getJobCount() const
    {
        int count = 0;
        for (auto it = m_Queue.constBegin(); it != m_Queue.constEnd(); ++it)
            count += it.value().size();
        return count;
    }

    int getSpaceCount() const { return m_Queue.size(); }
    QList<quint32> spaces() const { return m_Queue.keys(); }

private:
    quint32 m_LastIndex = 0;
    QHash<quint32, QList<TJob*>> m_Queue;
};
