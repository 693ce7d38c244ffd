#pragma once

#include <QtGlobal>

#include "ReaderWriter/EventsAndMessages/Events/IGuardedEmit.h"

// A request for one run of the rule engine, passed from a trigger to the
// engine by pointer under holder counting.
class CFSRuleEngineJob : public IGuardedEmit
{
public:
    enum TOrigin : quint32
    {
        ePeriodicTrigger = 0,
        eOnRequestTrigger = 1
    };

    // runLimit: the most rule firings of the run, -1 for no limit.
    CFSRuleEngineJob(qint32 runLimit, quint32 origin);
    ~CFSRuleEngineJob() override;

    CFSRuleEngineJob* clone() const override;

    // The jobs alive in the process.
    static int liveJobCount();

    // A trigger's request: a new job without a run limit, whose copy is
    // emitted through emitSignal counted for the signal's receivers.
    template <class TEmit>
    static void emitNewJob(quint32 origin, int receivers, TEmit&& emitSignal)
    {
        auto* job = new CFSRuleEngineJob(-1, origin);
        CFSRuleEngineJob* copy = job->clone();
        copy->addConnections(receivers);
        emitSignal(copy);
        releaseConnection(copy);
        releaseConnection(job);
    }

    qint32 m_RunLimit;
    quint32 m_Origin;

protected:
    CFSRuleEngineJob(const CFSRuleEngineJob& other);

private:
    static QAtomicInt s_LiveJobs;
};
