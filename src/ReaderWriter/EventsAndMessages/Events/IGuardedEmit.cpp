#include "ReaderWriter/EventsAndMessages/Events/IGuardedEmit.h"

#include "threading/assertions/assertion.h"

IGuardedEmit::IGuardedEmit(const IGuardedEmit& /*other*/)
    : m_connectionCount(1)
{
}

IGuardedEmit::~IGuardedEmit()
{
    // A destructor must not throw: a holder that deleted the object directly is
    // reported, and the process goes on.
    if (m_connectionCount.loadAcquire() != 0)
        criticalAssert("!m_connectionCount", "src/ReaderWriter/EventsAndMessages/Events/IGuardedEmit", __LINE__);
}

IGuardedEmit* IGuardedEmit::addConnections(int count)
{
    m_connectionCount.fetchAndAddOrdered(count);
    return this;
}

void IGuardedEmit::releaseConnection(IGuardedEmit* object)
{
    if (!object)
        return;
    if (!object->m_connectionCount.deref())
        delete object;
}
