#include "ruleEngine/CFSRuleEngineJob.h"

QAtomicInt CFSRuleEngineJob::s_LiveJobs(0);

CFSRuleEngineJob::CFSRuleEngineJob(qint32 runLimit, quint32 origin)
    : m_RunLimit(runLimit)
    , m_Origin(origin)
{
    s_LiveJobs.fetchAndAddOrdered(1);
}

CFSRuleEngineJob::CFSRuleEngineJob(const CFSRuleEngineJob& other)
    : IGuardedEmit(other)
    , m_RunLimit(other.m_RunLimit)
    , m_Origin(other.m_Origin)
{
    s_LiveJobs.fetchAndAddOrdered(1);
}

CFSRuleEngineJob::~CFSRuleEngineJob()
{
    s_LiveJobs.fetchAndSubOrdered(1);
}

CFSRuleEngineJob* CFSRuleEngineJob::clone() const
{
    return new CFSRuleEngineJob(*this);
}

int CFSRuleEngineJob::liveJobCount()
{
    return s_LiveJobs.loadAcquire();
}
